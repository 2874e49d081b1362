// Every window but the main one, as a user sees it in each shipped language: no control outside
// its window or its panel, none over another, no caption cut off or drawn in a smaller font than
// its window's, no window larger than the screen. The preview runs at each capture size the
// configuration accepts, showing a loaded animation in an area at least the capture size.
// The screen is 1024 x 768, the smallest a user of the program is expected to have.
#include "AboutBox.h"
#include "AnimatedView.h"
#include "ApplicationSetup.h"
#include "ConfigDialog.h"
#include "ErrorReport.h"
#include "ExceptionDialog.h"
#include "GIFBitmap.h"
#include "GIFImage.h"
#include "LangStr.h"
#include "MailEditor.h"
#include "MessageDialog.h"
#include "PreviewWindow.h"
#include "SelectCameraDialog.h"
#include "SendToDialog.h"
#include "SplashWindow.h"
#include "TextAndFileHelpers.h"
#include "VideoSettingsWindow.h"
#include "WindowChecks.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStyleOptionSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// One window in one state: made, filled and shown by Show, which returns it. Check holds what
// is particular to that window beyond the shared layout rules ("" when all is well).
struct TWindowCase {
    QString Name;
    std::function<std::unique_ptr<QWidget>(QWidget* owner, QSize capture)> Show;
    QList<QSize> CaptureSizes{QSize(640, 480)};
    std::function<QString(QWidget&, QSize capture)> Check;
};

// A window with one state, checked by the shared rules alone.
TWindowCase Plain(const QString& name, std::function<std::unique_ptr<QWidget>(QWidget*, QSize)> show)
{
    return {name, std::move(show), {QSize(640, 480)}, {}};
}

// The main window's skin, carried by the program's resources.
QString SkinStyleSheet()
{
    QFile file(":/pictova/skin/wispblue.qss");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString WriteAnimation(const QString& path, QSize size)
{
    TGIFImage image;
    for (TColor colour : {TColor(0x0000FF), TColor(0x00FF00)}) {
        TBitmap frame(size.width(), size.height(), pf24bit);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                frame.SetPixel(x, y, colour);
        image.Add(frame);
    }
    image.SaveToFile(QFile::encodeName(path).toStdString());
    return path;
}

template <class T>
std::unique_ptr<QWidget> Shown(std::unique_ptr<T> window)
{
    window->show();
    QCoreApplication::processEvents();
    return window;
}

// Whether a spin box draws its up arrow: dark pixels in the middle of its up button (the
// button's own edges left aside).
bool ArrowsShown(QAbstractSpinBox& box)
{
    QStyleOptionSpinBox option;
    option.initFrom(&box);
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
    option.frame = true;
    const QRect up = box.style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, &box);
    const QImage image = box.grab().toImage();
    int dark = 0;
    for (int y = up.top() + 2; y <= up.bottom() - 2; ++y)
        for (int x = up.left() + 3; x <= up.right() - 3; ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    return dark >= 3;
}

std::unique_ptr<QWidget> ConfigOnPage(QWidget* owner, int page)
{
    auto dialog = std::make_unique<TConfigDialog>(owner);
    dialog->show();
    dialog->pgcCfg->setCurrentIndex(page);
    QCoreApplication::processEvents();
    return dialog;
}

std::unique_ptr<QWidget> ExceptionReport(QWidget* owner, bool details)
{
    auto dialog = std::make_unique<TExceptionDialog>(owner);
    try {
        throw std::runtime_error("'abc' is not a valid floating point value");
    } catch (...) {
        dialog->SetError(DescribeError(std::current_exception()), nullptr);
    }
    dialog->show();
    QCoreApplication::sendPostedEvents(dialog.get(), QEvent::MetaCall);
    if (details)
        dialog->SetDetailsVisible(true);
    QCoreApplication::processEvents();
    return dialog;
}

QString LongMessage()
{
    return StrFormat(TStrId::CopyError, {QStringLiteral("/home/someone/Pictures/Gallery/ANIMATION_12.GIF"),
                                         QStringLiteral("/media/someone/PORTABLE DRIVE/Animations for the "
                                                        "holiday/ANIMATION_12.GIF")})
           + u' ' + Str(TStrId::ConfDelete) + u' ' + Str(TStrId::ConfDelete);
}

std::unique_ptr<QWidget> MessageBox(QWidget* owner, const QString& text, TMsgButtons buttons)
{
    TDialogRequest request;
    request.Owner = owner;
    request.Caption = Str(TStrId::ConfCap);
    request.Text = text;
    request.Icon = TMsgIcon::Warning;
    request.Buttons = buttons;
    return Shown(std::make_unique<TMessageDialog>(request));
}

QList<TWindowCase> WindowCases(const QString& folder)
{
    QList<TWindowCase> cases;
    cases << Plain("camera choice", [](QWidget* owner, QSize) {
        auto dialog = std::make_unique<TSelectCameraDialog>(owner);
        dialog->SetCamNamesSource([] { return QStringList{"Integrated Camera", "USB Webcam C270"}; });
        return Shown(std::move(dialog));
    });
    cases << Plain("video settings", [](QWidget* owner, QSize) {
        return Shown(std::make_unique<TVideoSettingsWindow>(owner));
    });
    for (int page = 0; page < 3; ++page) {
        cases << Plain(QString("configuration page %1").arg(page),
                       [page](QWidget* owner, QSize) { return ConfigOnPage(owner, page); });
        if (page == 1)
            cases.back().Check = [](QWidget& window, QSize) {
                auto& dialog = static_cast<TConfigDialog&>(window);
                dialog.cbxOptimize->setChecked(true);
                return ArrowsShown(*dialog.spTolerance) ? QString() : QString("spTolerance has no arrows");
            };
    }
    cases << Plain("about", [](QWidget* owner, QSize) { return Shown(std::make_unique<TAboutBox>(owner)); });
    cases << Plain("about with credits", [](QWidget* owner, QSize) {
        auto about = std::make_unique<TAboutBox>(owner);
        about->show();
        about->btnCreditsClick();
        return std::unique_ptr<QWidget>(std::move(about));
    });
    cases << Plain("splash", [](QWidget*, QSize) {
        auto splash = std::make_unique<TSplashWindow>();
        splash->ShowSplash(0);
        return std::unique_ptr<QWidget>(std::move(splash));
    });
    cases << TWindowCase{"preview",
                         [folder](QWidget* owner, QSize capture) {
                             auto preview = std::make_unique<TPreviewWindow>(owner);
                             preview->SetCaptureSize(capture);
                             preview->LoadResult(WriteAnimation(folder + "/result.gif", capture / 2));
                             return Shown(std::move(preview));
                         },
                         {QSize(160, 120), QSize(320, 240), QSize(640, 480), QSize(800, 600)},
                         [](QWidget& window, QSize capture) {
                             auto& preview = static_cast<TPreviewWindow&>(window);
                             const QRect area = preview.picturePanel->contentsRect();
                             if (area.width() < capture.width() || area.height() < capture.height())
                                 return QString("picture area %1x%2").arg(area.width()).arg(area.height());
                             if (!preview.pictureView->isVisible()
                                 || !area.contains(preview.pictureView->geometry())
                                 || preview.pictureView->size() != capture / 2)
                                 return QString("the animation is not shown whole");
                             return QString();
                         }};
    cases << Plain("send to",
                   [](QWidget* owner, QSize) { return Shown(std::make_unique<TSendToDialog>(owner)); });
    cases << Plain("mail editor", [](QWidget* owner, QSize) {
        auto editor = std::make_unique<TMailEditor>(owner);
        editor->SetMailFolder(qEnvironmentVariable("PICTOVA_BIN_DIR"));
        return Shown(std::move(editor));
    });
    cases << Plain("exception report", [](QWidget* owner, QSize) { return ExceptionReport(owner, false); });
    cases << Plain("exception report with details",
                   [](QWidget* owner, QSize) { return ExceptionReport(owner, true); });
    const std::pair<const char*, TMsgButtons> buttonSets[] = {{"OK", TMsgButtons::Ok},
                                                              {"OK Cancel", TMsgButtons::OkCancel},
                                                              {"Yes No", TMsgButtons::YesNo},
                                                              {"Yes No Cancel", TMsgButtons::YesNoCancel}};
    for (const auto& [buttonsName, buttons] : buttonSets) {
        cases << Plain(QString("short message, %1").arg(buttonsName),
                       [buttons = buttons](QWidget* owner, QSize) {
                           return MessageBox(owner, Str(TStrId::ConfDelete), buttons);
                       });
        cases << Plain(
            QString("long message, %1").arg(buttonsName),
            [buttons = buttons](QWidget* owner, QSize) { return MessageBox(owner, LongMessage(), buttons); });
    }
    return cases;
}

}  // namespace

class TestWindowLayouts : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;

private slots:
    void initTestCase()
    {
        SetUpApplication();
        QVERIFY(FDir.isValid());
        QVERIFY(!SkinStyleSheet().isEmpty());
    }
    void cleanup() { ResetStrings(); }

    void noLayoutFaults_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("index");
        QTest::addColumn<QSize>("capture");
        const QList<TWindowCase> cases = WindowCases(FDir.path());
        for (const QString language : {"English", "Indonesia"})
            for (int i = 0; i < cases.size(); ++i)
                for (QSize capture : cases[i].CaptureSizes)
                    QTest::addRow("%s, %s %dx%d", qPrintable(language), qPrintable(cases[i].Name),
                                  capture.width(), capture.height())
                        << language << i << capture;
    }

    void noLayoutFaults()
    {
        QFETCH(QString, language);
        QFETCH(int, index);
        QFETCH(QSize, capture);
        QVERIFY(LoadShippedLanguage(language));
        const TWindowCase windowCase = WindowCases(FDir.path()).at(index);
        // Every window but the splash belongs to the main window, whose skin it takes on.
        QWidget mainWindow;
        mainWindow.setObjectName("frmMain");
        mainWindow.setStyleSheet(SkinStyleSheet());
        std::unique_ptr<QWidget> window = windowCase.Show(&mainWindow, capture);
        QVERIFY(window->isVisible());
        const QStringList faults = LayoutFaults(*window);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
        // PICTOVA_SCREENSHOTS=<folder>: each window as drawn, to look at (under Xvfb for real frames).
        if (const QString shots = qEnvironmentVariable("PICTOVA_SCREENSHOTS"); !shots.isEmpty())
            window->grab().save(
                QString("%1/%2.png").arg(shots, QString(QTest::currentDataTag()).replace(' ', '_')));
        if (windowCase.Check) {
            const QString fault = windowCase.Check(*window, capture);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
    }
};

// A screen of 1024 x 768 instead of the offscreen platform's 800 x 600.
int main(int argc, char** argv)
{
    QTemporaryDir screens;
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen") && screens.isValid()) {
        QFile config(screens.filePath("screens.json"));
        if (config.open(QIODevice::WriteOnly))
            config.write(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1024, "height": 768,
                             "logicalDpi": 96, "logicalBpi": 96, "dpr": 1}]})");
        config.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    }
    QApplication app(argc, argv);
    TestWindowLayouts test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_layouts.moc"
