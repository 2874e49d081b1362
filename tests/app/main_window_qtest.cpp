// The main window, headless, recording from the test pattern: enabled states, texts,
// status panels, start errors, naming and closing while recording.
#include "AboutBox.h"
#include "AnimatedView.h"
#include "AppVersion.h"
#include "ApplicationSetup.h"
#include "CameraPipeline.h"
#include "Colors.h"
#include "Config.h"
#include "ConfigDialog.h"
#include "ElidedLabel.h"
#include "GIFImage.h"
#include "GifProbe.h"
#include "GradientButton.h"
#include "LangStr.h"
#include "Language.h"
#include "MainWindow.h"
#include "MessageService.h"
#include "PreviewWindow.h"
#include "SelectCameraDialog.h"
#include "SmpteBars.h"
#include "SpinEdit.h"
#include "SystemBeep.h"
#include "TextAndFileHelpers.h"
#include "VideoSettingsWindow.h"
#include "VideoWindow.h"
#include "WindowChecks.h"

#include <QComboBox>
#include <QStyleOptionButton>

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Upper bound for a short recording to be written; tests never rely on it being fast.
constexpr int kSaveWaitMs = 60000;

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
double Luminance(QRgb c)
{
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// Contrast of a caption in `area` of `image`: its darkest pixel (the strokes of the letters)
// against the median pixel (the background, since letters cover little of the area).
double CaptionContrast(const QImage& image, const QRect& area)
{
    std::vector<QRgb> pixels;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            pixels.push_back(image.pixel(x, y));
    if (pixels.empty())
        return 0;
    std::sort(pixels.begin(), pixels.end(), [](QRgb a, QRgb b) { return Luminance(a) < Luminance(b); });
    return Contrast(pixels.front(), pixels[pixels.size() / 2]);
}
}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FDir;
    QString Gallery() const { return FDir.path() + "/Gallery/"; }

    // The program folder of the test: its configuration names the test pattern as the
    // only camera.
    void WriteConfig(const QString& extra = {}, const QString& moreSources = {})
    {
        QFile ini(FDir.path() + "/pictova.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QTextStream out(&ini);
        out << "[Sources]\nTest pattern=videotestsrc pattern=smpte is-live=true\n"
            << moreSources << "[Video]\nShowVideoConfigurationOnStartup=0\n"
            << extra;
    }

    // Recording starts once the test pattern has delivered its first picture, so the
    // frames are pictures and not the black of a camera still starting.
    void WaitForCamera(TMainWindow& w)
    {
        QVERIFY(w.videoWindow->Pipeline());
        QTRY_VERIFY_WITH_TIMEOUT(w.videoWindow->Pipeline()->PictureCount() > 0, kSaveWaitMs);
    }

    // Ends a recording a failed check leaves running, so the window can be destroyed.
    struct TStopAtEnd {
        TMainWindow& Window;
        ~TStopAtEnd()
        {
            if (!Window.Recording())
                return;
            Window.actStopExecute();
            (void)QTest::qWaitFor([this] { return !Window.Recording(); }, kSaveWaitMs);
        }
    };

    void CheckIdle(TMainWindow& w)
    {
        QCOMPARE(w.State(), TRecState::Idle);
        QVERIFY(w.actRec->isEnabled());
        QVERIFY(!w.actPause->isEnabled());
        QVERIFY(!w.actStop->isEnabled());
        QVERIFY(w.grpSet->isEnabled());
        QVERIFY(w.grpPth->isEnabled());
        QVERIFY(w.actCamSrc->isEnabled());
        QVERIFY(w.btnPref->isEnabled());
        QVERIFY(w.btnExit->isEnabled());
        QCOMPARE(w.statusPanel->text(), QString("Ready"));
    }

    void CheckCapturing(TMainWindow& w, TRecState state, const QString& panel, const QString& pauseHint)
    {
        QCOMPARE(w.State(), state);
        QVERIFY(!w.actRec->isEnabled());
        QVERIFY(w.actPause->isEnabled());
        QVERIFY(w.actStop->isEnabled());
        QVERIFY(!w.grpSet->isEnabled());
        QVERIFY(!w.grpPth->isEnabled());
        QVERIFY(!w.edtPath->isEnabled());
        QVERIFY(!w.actCamSrc->isEnabled());  // another camera would cut the recording short
        QVERIFY(w.btnPref->isEnabled());
        QVERIFY(w.btnExit->isEnabled());
        QCOMPARE(w.statusPanel->text(), panel);
        QCOMPARE(w.actPause->toolTip(), pauseHint);
    }

    // The shipped language files in the test's program folder.
    void CopyShippedLanguages()
    {
        QDir().mkpath(FDir.path() + "/Lang");
        for (const char* name : {"English", "Indonesia"}) {
            const QString target = FDir.path() + "/Lang/" + name + ".ini";
            QFile::remove(target);
            QVERIFY(QFile::copy(qEnvironmentVariable("PICTOVA_BIN_DIR") + "/Lang/" + name + ".ini", target));
        }
    }

    // Runs `step` on the modal window that is up, again and again while the test's scope
    // lasts. The step runs outside the timer's own call, so that a modal window it opens
    // (one modal over another) is polled too.
    struct TModalPoll {
        QTimer Timer;
        explicit TModalPoll(std::function<void(QWidget*)> step)
        {
            QObject::connect(&Timer, &QTimer::timeout, [step] {
                if (QWidget* modal = QApplication::activeModalWidget())
                    QTimer::singleShot(0, modal, [step, modal] { step(modal); });
            });
            Timer.start(20);
        }
    };

private slots:
    void initTestCase()
    {
        SetUpApplication();
        QVERIFY(FDir.isValid());
        SetExeFileName(FDir.path() + "/pictova");
        QDir(FDir.path()).mkdir("Lang");  // a portable program folder, whatever init() removes
    }

    void cleanup() { ResetStrings(); }

    void init()
    {
        QDir(Gallery()).removeRecursively();
        QFile::remove(FDir.path() + "/pictova.ini");
        WriteConfig();
    }

    void layoutAndDefaults()
    {
        TMainWindow w;
        QVERIFY(w.Created());
        w.show();
        QCOMPARE(w.size(), QSize(640, 640));
        QCOMPARE(w.videoWindow->geometry(), QRect(0, 0, 640, 480));
        QCOMPARE(w.bottomPanel->geometry(), QRect(0, 480, 640, 141));
        QCOMPARE(w.statusBar->geometry(), QRect(0, 621, 640, 19));
        QCOMPARE(w.btnRec->geometry(), QRect(8, 8, 32, 25));
        QCOMPARE(w.grpSet->geometry(), QRect(8, 40, 321, 89));
        QCOMPARE(w.grpPth->geometry(), QRect(336, 40, 185, 89));
        QCOMPARE(w.cbxCmprs->geometry(), QRect(168, 16, 145, 16));
        QCOMPARE(w.btnBrsSv->geometry(), QRect(8, 56, 73, 25));
        QCOMPARE(w.btnExit->geometry(), QRect(533, 104, 100, 23));
        QCOMPARE(w.edtFPS->text(), QString("5"));
        QVERIFY(!w.cbxFrm->isChecked());
        QCOMPARE(w.spFrm->value(), 15);
        QVERIFY(!w.spFrm->isEnabled());
        QCOMPARE(w.edtSetW->text(), QString("128"));
        QVERIFY(!w.edtSetW->isEnabled());
        QVERIFY(w.cbxCmprs->isChecked());
        QVERIFY(w.cbxLoop->isChecked());
        QVERIFY(!w.cbxQa->isChecked());
        QVERIFY(!w.cbxRev->isChecked());
        QCOMPARE(w.cbxCmprs->text(), QString("Use LZW Compression"));
        QCOMPARE(w.btnExit->text(), QString("E&xit"));
        QCOMPARE(w.actRec->toolTip(), QString("Record"));
        QCOMPARE(w.lblStatr->text(), QString("Ready"));
        QCOMPARE(w.edtPath->text(), Gallery() + "ANIMATION_0.GIF");
        CheckIdle(w);
        QVERIFY(w.actAppSet->isEnabled());
        QVERIFY(w.actSetVd->isEnabled());
        QVERIFY(w.btnAbt->isEnabled());
        QVERIFY(w.actCamSrc->isEnabled());

        // The toggles.
        w.cbxResz->click();
        QVERIFY(w.edtSetW->isEnabled() && w.edtSetH->isEnabled());
        w.edtSetW->setText("77");
        w.cbxResz->click();
        QVERIFY(!w.edtSetW->isEnabled() && !w.edtSetH->isEnabled());
        QCOMPARE(w.edtSetW->text(), QString("77"));
        w.cbxFrm->click();
        QVERIFY(w.spFrm->isEnabled());
        // The first choice of a camera is stored.
        QCOMPARE(TIniFile(ConfigFileName()).ReadInteger("Camera", "Index", -99), 0);
    }

    // The window follows the capture size; the right-hand buttons keep to the right edge.
    // Without a camera and without configured sources the window says so and is not created,
    // so the program ends instead of showing a dead preview.
    void noSourceAtAllShowsErrNoWebcam()
    {
        QFile ini(FDir.path() + "/pictova.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[Video]\nShowVideoConfigurationOnStartup=0\n");
        ini.close();
        TDialogAnswerer answers;
        TMainWindow w;
        if (w.Created())
            QSKIP("this machine has a camera");
        const auto requests = answers.Requests();
        QCOMPARE(int(requests.size()), 1);
        QCOMPARE(requests[0].Caption, Str(TStrId::ErrCap));
        QCOMPARE(requests[0].Text, Str(TStrId::ErrNoWebcam));
        QCOMPARE(requests[0].Icon, TMsgIcon::Error);
    }

    // A configuration file that cannot be read is named with the reason, and the program ends
    // before anything could be written over it.
    void unreadableConfigurationIsNamedAndKept()
    {
        const QByteArray utf16 = QByteArray("[\0V\0i\0d\0e\0o\0]\0\r\0\n\0", 18);
        QFile ini(FDir.path() + "/pictova.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(utf16);
        ini.close();
        {
            TDialogAnswerer answers;
            TMainWindow w;
            QVERIFY(!w.Created());
            const auto requests = answers.Requests();
            QCOMPARE(int(requests.size()), 1);
            QCOMPARE(requests[0].Icon, TMsgIcon::Error);
            QVERIFY2(requests[0].Text.contains(ini.fileName())
                         && requests[0].Text.contains("byte-order mark"),
                     qPrintable(requests[0].Text));
        }
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QCOMPARE(ini.readAll(), utf16);
        ini.close();
        QVERIFY(ini.remove());
    }

    // At a small capture size the window stays as wide as its controls need: the output group
    // keeps its width, Browse and "Preview after" lie inside it, Preferences, About and Exit
    // stay clear of the options. The picture keeps its size, centred on black.
    void windowFollowsTheCaptureSize_data()
    {
        QTest::addColumn<QSize>("capture");
        QTest::newRow("320x240") << QSize(320, 240);
        QTest::newRow("160x120") << QSize(160, 120);
    }

    void windowFollowsTheCaptureSize()
    {
        QFETCH(QSize, capture);
        WriteConfig(QString("Width=%1\nHeight=%2\n").arg(capture.width()).arg(capture.height()));
        TMainWindow w;
        w.show();
        QCOMPARE(w.size(), QSize(640, capture.height() + 160));
        QCOMPARE(w.videoWindow->geometry(), QRect(0, 0, 640, capture.height()));
        QCOMPARE(w.bottomPanel->geometry(), QRect(0, capture.height(), 640, 141));
        QCOMPARE(w.statusBar->geometry(), QRect(0, capture.height() + 141, 640, 19));
        QCOMPARE(w.grpPth->geometry(), QRect(336, 40, 185, 89));
        QCOMPARE(w.btnExit->geometry(), QRect(533, 104, 100, 23));
        for (QWidget* inside : {static_cast<QWidget*>(w.btnBrsSv), static_cast<QWidget*>(w.cbxPrev)})
            QVERIFY(w.grpPth->rect().contains(inside->geometry()));
        for (QWidget* button : {w.btnPref, w.btnAbt, w.btnExit})
            for (QCheckBox* option : {w.cbxCmprs, w.cbxLoop, w.cbxQa, w.cbxRev})
                QVERIFY(!button->geometry().intersects(
                    QRect(option->mapTo(w.bottomPanel, QPoint(0, 0)), option->size())));
        const QRect picture((640 - capture.width()) / 2, 0, capture.width(), capture.height());
        QCOMPARE(w.videoWindow->PictureRect(capture), picture);
        WaitForCamera(w);
        const QImage shot = w.videoWindow->grab().toImage();
        QCOMPARE(shot.pixelColor(picture.left() - 1, capture.height() / 3), QColor(Qt::black));
        QCOMPARE(shot.pixelColor(picture.right() + 1, capture.height() / 3), QColor(Qt::black));
        const QColor white = shot.pixelColor(picture.left() + 2, capture.height() / 3);
        QVERIFY2(NearBar(SmpteBars[0], white.red(), white.green(), white.blue()), qPrintable(white.name()));
        // The caption names the capture size, on the window and in the title bar the desktop draws.
        const QString title = QString("Orvantek Pictova v%1 (%2x%3)")
                                  .arg(GetAppVer())
                                  .arg(capture.width())
                                  .arg(capture.height());
        QCOMPARE(w.windowTitle(), title);
        QVERIFY(w.windowHandle());
        QCOMPARE(w.windowHandle()->title(), title);
        QCOMPARE(TitleShownByWindowSystem(w), title);
        // The camera's name and the mode asked of it.
        QCOMPARE(
            w.cameraPanel->text(),
            QString("Camera: Test pattern (raw %1x%2 50 fps)").arg(capture.width()).arg(capture.height()));
    }

    // Every caption of the window is shown whole with the language files the program ships.
    void captionsFitInShippedLanguages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("loop");
        QTest::newRow("English") << "English"
                                 << "Unlimited loops animation";
        QTest::newRow("Indonesia") << "Indonesia"
                                   << "Animasi berulang tanpa batas";
    }

    void captionsFitInShippedLanguages()
    {
        QFETCH(QString, language);
        QFETCH(QString, loop);
        QVERIFY(LoadShippedLanguage(language));
        SetExeFileName(FDir.path() + "/pictova");
        TMainWindow w;
        w.show();
        QCOMPARE(w.cbxLoop->text(), loop);
        const QStringList clipped = ClippedCaptions(w);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join("; ")));
    }

    // Nothing outside its parent or the window, nothing overlapping, every caption whole and
    // in the window's font, the window inside the screen's available area: in both shipped
    // languages, at the capture sizes the configuration offers, idle and while recording
    // (settings disabled, progress bar and a long status line shown).
    void layoutHoldsInEveryLanguageAndSize_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("capture");
        for (const char* language : {"English", "Indonesia"})
            for (const QSize size : {QSize(160, 120), QSize(320, 240), QSize(640, 480), QSize(800, 600)})
                QTest::addRow("%s %dx%d", language, size.width(), size.height()) << QString(language) << size;
    }

    void layoutHoldsInEveryLanguageAndSize()
    {
        QFETCH(QString, language);
        QFETCH(QSize, capture);
        QVERIFY(LoadShippedLanguage(language));
        SetExeFileName(FDir.path() + "/pictova");
        WriteConfig(QString("Width=%1\nHeight=%2\n").arg(capture.width()).arg(capture.height()));
        TMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        if (w.screen()->size() == QSize(1024, 768) && capture == QSize(800, 600))
            QVERIFY(w.frameGeometry().height() <= w.screen()->availableGeometry().height());
        QStringList faults = LayoutFaults(w);
        QVERIFY2(faults.isEmpty(), qPrintable("idle: " + faults.join("; ")));
        // The picture is shown whole and centred, at its own size or smaller with its shape.
        const QRect shown = w.videoWindow->PictureRect(capture);
        QVERIFY(shown.width() <= capture.width() && shown.height() <= capture.height());
        QVERIFY(qAbs(shown.width() * capture.height() - shown.height() * capture.width()) <= capture.width());
        QVERIFY(qAbs(shown.center().x() - w.width() / 2) <= 1);
        if (shown.size() != capture)
            QCOMPARE(shown.height(), w.videoWindow->height());

        WaitForCamera(w);
        w.edtFPS->setText("1");
        TDialogAnswerer answers;  // a take stopped before its first frame is reported
        TStopAtEnd stop{w};
        w.actRec->trigger();
        QVERIFY(w.Recording());
        w.ShowProgress(true);
        w.UpdateStatus(QString("Recording time %1").arg(QString(200, QChar('9'))));
        faults = LayoutFaults(w);
        QVERIFY2(faults.isEmpty(), qPrintable("recording: " + faults.join("; ")));
        w.actStop->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!w.Recording(), kSaveWaitMs);
    }

    // A capture larger than the screen allows is shown smaller, keeping its shape; the
    // recording takes the camera's pictures at their own size.
    void largeCaptureIsShownSmallerAndRecordedWhole()
    {
        WriteConfig(QStringLiteral("Width=1024\nHeight=768\n"));
        TMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QRect available = w.screen()->availableGeometry();
        QVERIFY(w.frameGeometry().width() <= available.width());
        QVERIFY(w.frameGeometry().height() <= available.height());
        const QRect shown = w.videoWindow->PictureRect(QSize(1024, 768));
        QVERIFY(shown.width() < 1024);
        QVERIFY(qAbs(shown.width() * 3 - shown.height() * 4) <= 4);
        QCOMPARE(w.windowTitle(), "Orvantek Pictova v" + GetAppVer() + " (1024x768)");
        const QString file = w.edtPath->text();
        w.cbxFrm->click();
        w.spFrm->setValue(1);
        WaitForCamera(w);
        w.actRec->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!w.Recording(), kSaveWaitMs);
        TProbe p = ProbeGif(file.toStdString());
        QVERIFY2(p.Ok, p.Error.c_str());
        QCOMPARE(p.ScreenWidth, 1024);
        QCOMPARE(p.ScreenHeight, 768);
        // Where the screen has room the same window shows the picture at its own size.
        QCOMPARE(ShownVideoSize(QSize(800, 600), QSize(1024, 768 - 34 - 160)), QSize(765, 574));
        QCOMPARE(ShownVideoSize(QSize(320, 240), QSize(1024, 574)), QSize(320, 240));
    }

    // Status texts longer than their place are cut with "…" at the window's edge and shown
    // whole as a tooltip, in their own font; a short text afterwards shows whole again.
    void longStatusTextsAreElided()
    {
        const QString longName =
            "Camera with a name far longer than the status bar has room for " + QString(80, 'x');
        WriteConfig(QStringLiteral("[Camera]\nIndex=1\n"),
                    longName + "=videotestsrc pattern=smpte is-live=true\n");
        TMainWindow w;
        w.show();
        const int statusFont = QFontInfo(w.lblStatr->font()).pixelSize();
        QCOMPARE(statusFont, 13);
        QCOMPARE(w.cameraPanel->text(), "Camera: " + longName + " (raw 640x480 50 fps)");
        QVERIFY(w.cameraPanel->IsElided());
        QCOMPARE(w.cameraPanel->toolTip(), "Camera: " + longName + " (raw 640x480 50 fps)");
        const QString error = "Error while saving the animation: " + QString(300, 'e');
        w.UpdateStatus(error);
        QCOMPARE(w.lblStatr->text(), error);
        QVERIFY(w.lblStatr->IsElided());
        QCOMPARE(w.lblStatr->toolTip(), error);
        const QString drawn = static_cast<QLabel*>(w.lblStatr)->text();
        QVERIFY(drawn.endsWith(QChar(0x2026)));
        QVERIFY(w.lblStatr->fontMetrics().horizontalAdvance(drawn) <= w.lblStatr->width());
        QVERIFY(w.lblStatr->geometry().right() < w.bottomPanel->width());
        QCOMPARE(QFontInfo(w.lblStatr->font()).pixelSize(), statusFont);
        const QStringList clipped = ClippedCaptions(w);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join("; ")));
        w.UpdateStatus("Ready");
        QCOMPARE(static_cast<QLabel*>(w.lblStatr)->text(), QString("Ready"));
        QVERIFY(w.lblStatr->toolTip().isEmpty());
        QCOMPARE(QFontInfo(w.lblStatr->font()).pixelSize(), statusFont);
    }

    // While recording the locked settings stay readable: every disabled caption has a
    // contrast of at least 4.5:1 against what lies behind it.
    void disabledCaptionsAreReadable()
    {
        TMainWindow w;
        w.show();
        WaitForCamera(w);
        TDialogAnswerer answers;  // a take stopped before its first frame is reported
        TStopAtEnd stop{w};
        w.actRec->trigger();
        QVERIFY(!w.grpSet->isEnabled() && !w.grpPth->isEnabled());
        const QImage panel = w.bottomPanel->grab().toImage();
        const auto area = [&](QWidget* control, QRect inside) {
            return QRect(control->mapTo(w.bottomPanel, inside.topLeft()), inside.size());
        };
        QList<QPair<QString, QRect>> captions;
        for (QCheckBox* box : {w.cbxFrm, w.cbxResz, w.cbxCmprs, w.cbxLoop, w.cbxQa, w.cbxRev, w.cbxPrev}) {
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            const QRect text = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
            captions.append({box->objectName(), area(box, text)});
        }
        captions.append({"lblRecSpd", area(w.lblRecSpd, w.lblRecSpd->rect())});
        captions.append({"grpSet title", area(w.grpSet, QRect(4, 0, 100, 14))});
        captions.append({"grpPth title", area(w.grpPth, QRect(4, 0, 60, 14))});
        captions.append({"edtFPS", area(w.edtFPS, w.edtFPS->rect().adjusted(2, 2, -2, -2))});
        captions.append({"edtPath", area(w.edtPath, w.edtPath->rect().adjusted(2, 2, -2, -2))});
        // The browse button paints its own face: the right half holds caption, not glyph.
        const QSize browse = w.btnBrsSv->size();
        captions.append({"btnBrsSv", area(w.btnBrsSv, QRect(browse.width() / 2, 4, browse.width() / 2 - 4,
                                                            browse.height() - 8))});
        for (const auto& [name, rect] : captions) {
            const double contrast = CaptionContrast(panel, rect);
            QVERIFY2(contrast >= 4.5, qPrintable(QString("%1: %2:1").arg(name).arg(contrast, 0, 'f', 2)));
        }
        w.actStop->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!w.Recording(), kSaveWaitMs);
    }

    // The frame limit box shows its up and down arrows, enabled (dark) and disabled (grey but
    // still seen against the box).
    void frameLimitBoxShowsItsArrows()
    {
        TMainWindow w;
        w.show();
        const auto arrowPixels = [&](QRect r, const QImage& box, int limit) {
            int dark = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    dark += qGray(box.pixel(x, y)) < limit ? 1 : 0;
            return dark;
        };
        for (const bool enabled : {false, true}) {
            if (enabled)
                w.cbxFrm->click();
            QCOMPARE(w.spFrm->isEnabled(), enabled);
            const QImage box = w.spFrm->grab().toImage();
            const int h = box.height();
            const QRect up(box.width() - 12, 2, 10, h / 2 - 3);
            const QRect down(box.width() - 12, h / 2 + 1, 10, h / 2 - 3);
            const int limit = enabled ? 100 : 140;
            QVERIFY2(arrowPixels(up, box, limit) >= 4, enabled ? "no up arrow" : "no grey up arrow");
            QVERIFY2(arrowPixels(down, box, limit) >= 4, enabled ? "no down arrow" : "no grey down arrow");
        }
        w.spFrm->stepUp();
        QCOMPARE(w.spFrm->value(), 16);
    }

    // The first Tab lands on a control a user sees and a screen reader names; Alt+P opens the
    // Preferences menu under its button, wherever the mouse pointer is.
    void keyboardFocusAndPreferencesKey()
    {
        TMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCursor::setPos(w.mapToGlobal(QPoint(5, 5)));
        QWidget* start = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
        QTest::keyClick(start, Qt::Key_Tab);
        QWidget* first = QApplication::focusWidget();
        QVERIFY(first && first != &w);
        QVERIFY(first->isVisible() && first->width() > 0 && first->height() > 0);
        QVERIFY(w.rect().contains(QRect(first->mapTo(&w, QPoint(0, 0)), first->size())));
        const QString name = first->accessibleName().isEmpty() ? CaptionOf(first) : first->accessibleName();
        QVERIFY2(!name.isEmpty(), qPrintable(first->objectName()));
        // The focus shows: the control looks different without it.
        const QImage focused = first->grab().toImage();
        w.edtFPS->setFocus();
        QVERIFY(first->grab().toImage() != focused);

        QVERIFY(!w.pmPref->isVisible());
        QTest::keyClick(w.edtFPS, Qt::Key_P, Qt::AltModifier);
        QTRY_VERIFY(w.pmPref->isVisible());
        const QPoint under = w.btnPref->mapToGlobal(QPoint(0, w.btnPref->height()));
        QVERIFY2((w.pmPref->pos() - under).manhattanLength() <= 2,
                 qPrintable(QString("menu at %1,%2").arg(w.pmPref->x()).arg(w.pmPref->y())));
        w.pmPref->close();
        QCOMPARE(w.edtFPS->text(), QString("5"));  // the key did not type into the box
    }

    // Preferences, About, Exit and Browse are gradient buttons showing their glyphs.
    void pushButtonsShowTheirGlyphs()
    {
        TMainWindow w;
        w.show();
        for (TGradientButton* button : {w.btnPref, w.btnAbt, w.btnExit, w.btnBrsSv}) {
            QVERIFY(!button->icon().isNull());
            const QImage glyph =
                button->icon()
                    .pixmap(button->iconSize(), button->isEnabled() ? QIcon::Normal : QIcon::Disabled)
                    .toImage();
            QVERIFY2(FindPicture(button->grab().toImage(), glyph).has_value(),
                     qPrintable(button->objectName()));
        }
    }

    // A ticked check box shows a tick: dark strokes from the lower left over the bottom to the
    // upper right, the box's own light colour in the corners. An unticked one shows no mark.
    void checkBoxesShowATick()
    {
        TMainWindow w;
        w.show();
        QVERIFY(w.cbxCmprs->isChecked());
        QVERIFY(!w.cbxQa->isChecked());
        const auto indicator = [](QCheckBox* box) {
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            option.state |= box->isChecked() ? QStyle::State_On : QStyle::State_Off;
            const QRect r = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
            return box->grab().toImage().copy(r.adjusted(1, 1, -1, -1));  // inside its outline
        };
        const auto dark = [](const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 128; };
        const auto anyDark = [&](const QImage& img, QRect area) {
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (dark(img, x, y))
                        return true;
            return false;
        };

        const QImage ticked = indicator(w.cbxCmprs);
        QVERIFY(ticked.width() >= 9 && ticked.height() >= 9);
        const int wd = ticked.width(), ht = ticked.height();
        int darkCount = 0;
        for (int y = 0; y < ht; ++y)
            for (int x = 0; x < wd; ++x)
                darkCount += dark(ticked, x, y) ? 1 : 0;
        QVERIFY2(darkCount >= 8 && darkCount <= wd * ht / 2, qPrintable(QString::number(darkCount)));
        // The corners (one pixel in: the outline's corners are rounded) keep the box's colour.
        QVERIFY(!dark(ticked, 1, 1));
        QVERIFY(!dark(ticked, wd - 2, ht - 2));
        QVERIFY(!dark(ticked, 1, ht - 2));
        QVERIFY(anyDark(ticked, QRect(0, ht / 3, wd / 3, ht / 3)));           // left arm
        QVERIFY(anyDark(ticked, QRect(wd / 4, ht * 2 / 3, wd / 3, ht / 3)));  // the bottom
        QVERIFY(anyDark(ticked, QRect(wd * 2 / 3, 0, wd / 3, ht / 3)));       // the long arm's end

        const QImage unticked = indicator(w.cbxQa);
        QVERIFY(!anyDark(unticked, unticked.rect()));
    }

    // With several sources and none stored, the first show asks; the choice is stored.
    void firstChoiceOfSeveralCameras_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("expected");
        QTest::newRow("second chosen") << true << 1;
        QTest::newRow("cancelled") << false << 0;
    }

    void firstChoiceOfSeveralCameras()
    {
        QFETCH(bool, accept);
        QFETCH(int, expected);
        WriteConfig(QString(), QStringLiteral("Second pattern=videotestsrc pattern=ball is-live=true\n"));
        TMainWindow w;
        QTimer::singleShot(0, [accept] {
            auto* dlg = qobject_cast<TSelectCameraDialog*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            QCOMPARE(dlg->cbxCam->count(), 2);
            dlg->cbxCam->setCurrentIndex(1);
            accept ? dlg->accept() : dlg->reject();
        });
        w.show();
        QCOMPARE(TIniFile(ConfigFileName()).ReadInteger("Camera", "Index", -99), expected);
        QCOMPARE(w.cameraPanel->text(), expected == 1 ? QString("Camera: Second pattern (raw 640x480 50 fps)")
                                                      : QString("Camera: Test pattern (raw 640x480 50 fps)"));
    }

    void recordPauseResumeStop()
    {
        TMainWindow w;
        w.show();
        w.edtFPS->setText("10");
        WaitForCamera(w);
        w.actRec->trigger();
        CheckCapturing(w, TRecState::Recording, "Recording...", "Pause");
        w.actPause->trigger();
        CheckCapturing(w, TRecState::Paused, "Paused", "Resume");
        QTRY_COMPARE_WITH_TIMEOUT(w.lblStatr->text(), QString("Capture paused!"), kSaveWaitMs);
        w.actPause->trigger();
        CheckCapturing(w, TRecState::Recording, "Recording...", "Pause");
        QTRY_VERIFY_WITH_TIMEOUT(w.lblStatr->text().startsWith("Recording time "), kSaveWaitMs);
        w.actStop->trigger();
        // Stop stays available (and harmless) until the file is written.
        QVERIFY(w.actStop->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!w.Recording(), kSaveWaitMs);
        CheckIdle(w);
        QCOMPARE(w.lblStatr->text(), QString("Animation Saved!"));
        QVERIFY(w.progressBar->isHidden());
        QCOMPARE(w.actPause->toolTip(), QString("Pause"));
        TProbe p = ProbeGif((Gallery() + "ANIMATION_0.GIF").toStdString());
        QVERIFY2(p.Ok, p.Error.c_str());
        QVERIFY(!p.Frames.empty());
        QCOMPARE(p.Frames[0].Delay, 10);
        QVERIFY(p.Looping);
        QCOMPARE(p.ScreenWidth, 640);
        QCOMPARE(p.ScreenHeight, 480);
        QCOMPARE(w.edtPath->text(), Gallery() + "ANIMATION_1.GIF");
    }

    void frameLimitEndsByItselfAndNamesFollow()
    {
        // ANIMATION_0 and _2 exist: the first free number is 1, then 3.
        QDir().mkpath(Gallery());
        for (const char* name : {"ANIMATION_0.GIF", "ANIMATION_2.GIF"}) {
            QFile f(Gallery() + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        TMainWindow w;
        w.show();
        QCOMPARE(w.edtPath->text(), Gallery() + "ANIMATION_1.GIF");
        w.edtFPS->setText("20");
        w.cbxFrm->click();
        w.spFrm->setValue(3);
        w.cbxResz->click();
        w.edtSetW->setText("32");
        w.edtSetH->setText("24");
        w.cbxRev->click();
        WaitForCamera(w);
        w.actRec->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!w.Recording(), kSaveWaitMs);
        TProbe p = ProbeGif((Gallery() + "ANIMATION_1.GIF").toStdString());
        QVERIFY2(p.Ok, p.Error.c_str());
        QCOMPARE(int(p.Frames.size()), 4);  // 1 2 3 2
        QCOMPARE(p.ScreenWidth, 32);
        QCOMPARE(p.Frames[3].Delay, 5);
        QCOMPARE(w.edtPath->text(), Gallery() + "ANIMATION_3.GIF");
        CheckIdle(w);
    }

    // The menu's Record action: asked before the camera has given a picture, the recording
    // starts with the first one and its frames are pictures; asked again while it runs,
    // nothing more happens.
    void recordWhenReadyWaitsForTheFirstPicture()
    {
        TMainWindow w;
        w.show();
        const QString file = w.edtPath->text();
        w.edtFPS->setText("20");
        w.cbxFrm->click();
        w.spFrm->setValue(2);
        w.RecordWhenReady();
        QVERIFY(!w.Recording());  // it waits for the camera
        QTRY_VERIFY_WITH_TIMEOUT(w.Recording(), kSaveWaitMs);
        QVERIFY(w.videoWindow->Pipeline()->PictureCount() > 0);
        w.RecordWhenReady();
        QTRY_VERIFY_WITH_TIMEOUT(!w.Recording(), kSaveWaitMs);
        QTest::qWait(300);  // a second take would start within this time
        QVERIFY(!w.Recording());
        const TProbe p = ProbeGif(file.toStdString());
        QVERIFY2(p.Ok, p.Error.c_str());
        QCOMPARE(int(p.Frames.size()), 2);
        QVERIFY(!QFile::exists(w.edtPath->text()));
        // The SMPTE bars' left half is light: a picture, not the black of a starting camera.
        const auto grey = p.Frames[0].At(p.ScreenWidth / 14, p.ScreenHeight / 3);
        QVERIFY(grey[0] > 150 && grey[1] > 150 && grey[2] > 150);
        CheckIdle(w);
    }

    // The configuration's file options reach the recording: plain, every frame is the whole
    // picture and keeps the default disposal; optimised for size, frames are kept (disposal 1,
    // or 3 where the next picture mostly takes a frame back, as the camera's timing may make it)
    // and hold at most the area that changed.
    void fileOptionsReachTheRecording()
    {
        for (const bool optimize : {false, true}) {
            WriteOutputSettings({optimize, 0, false, false});
            TMainWindow w;
            w.show();
            const QString file = w.edtPath->text();
            w.cbxFrm->click();
            w.spFrm->setValue(3);
            w.cbxResz->click();
            w.edtSetW->setText("40");
            w.edtSetH->setText("30");
            WaitForCamera(w);
            w.actRec->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(!w.Recording(), kSaveWaitMs);
            const TGiflibGif gif = GiflibDecodeFile(file.toStdString());
            QVERIFY2(gif.Ok, gif.Error.c_str());
            QCOMPARE(gif.FrameCount(), 3);
            for (const TGiflibFrame& frame : gif.Frames) {
                QVERIFY(frame.Control.has_value());
                if (optimize)
                    QVERIFY2(frame.Control->Disposal == 1 || frame.Control->Disposal == 3,
                             qPrintable(QString("disposal %1").arg(frame.Control->Disposal)));
                else
                    QCOMPARE(frame.Control->Disposal, 0);
                QVERIFY(frame.Width * frame.Height <= 40 * 30);
                if (!optimize)
                    QCOMPARE(frame.Width * frame.Height, 40 * 30);
            }
            CheckIdle(w);
        }
    }

    // With "Preview after" ticked the file just written plays in the preview window, and the
    // path box already shows the next free name; without it no preview opens.
    void previewAfterRecording_data()
    {
        QTest::addColumn<bool>("previewAfter");
        QTest::newRow("ticked") << true;
        QTest::newRow("not ticked") << false;
    }

    void previewAfterRecording()
    {
        QFETCH(bool, previewAfter);
        TMainWindow w;
        auto* preview = new TPreviewWindow(&w);
        w.SetPreviewWindow(preview);
        w.show();
        QVERIFY(w.cbxPrev->isEnabled());
        if (w.cbxPrev->isChecked() != previewAfter)
            w.cbxPrev->click();
        w.cbxFrm->click();
        w.spFrm->setValue(3);
        w.edtFPS->setText("20");
        WaitForCamera(w);
        bool shown = false;
        QString pathBoxWhileShown;
        int framesShown = 0;
        // The preview is modal: look at it from inside its own loop, then close it.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!preview->isVisible())
                return;
            shown = true;
            pathBoxWhileShown = w.edtPath->text();
            framesShown =
                preview->pictureView->Picture() ? preview->pictureView->Picture()->Images().Count() : 0;
            preview->btnOk->click();
        });
        poll.start(20);
        w.actRec->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!w.Recording(), kSaveWaitMs);
        if (previewAfter) {
            QTRY_VERIFY_WITH_TIMEOUT(shown, kSaveWaitMs);
            QCOMPARE(preview->ResultFile, Gallery() + "ANIMATION_0.GIF");
            QCOMPARE(pathBoxWhileShown, Gallery() + "ANIMATION_1.GIF");
            QCOMPARE(framesShown, 3);
            QTRY_VERIFY(!preview->isVisible());
        } else {
            QTest::qWait(300);  // a preview would have been queued right after the end
            QVERIFY(!shown);
            QVERIFY(preview->ResultFile.isEmpty());
        }
        CheckIdle(w);
    }

    // About opens the about box; "close" in its keyword box closes the box and the window.
    void aboutBoxAndItsCloseKeyword()
    {
        TMainWindow w;
        auto* about = new TAboutBox(&w);
        w.SetAboutBox(about);
        w.show();
        TDialogAnswerer answers;
        answers.Push(TDialogAnswer::Accept("close"));
        bool shown = false;
        QTimer::singleShot(0, about, [&] {
            shown = about->isVisible();
            about->OpenKeywordBox();
        });
        w.btnAbt->click();
        QVERIFY(shown);
        QVERIFY(!about->isVisible());
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(answers.Requests().size(), size_t(1));  // the keyword box only, no reply
    }

    // A file chosen with the browse dialog is written; then the gallery name comes back.
    void browsedFileIsWritten()
    {
        TMainWindow w;
        w.show();
        {
            TDialogAnswerer answers;
            answers.Push(TDialogAnswer::Accept(FDir.path() + "/clip"));
            w.btnBrsSv->click();
            QCOMPARE(answers.Requests().size(), size_t(1));
            QCOMPARE(answers.Requests()[0].Kind, TDialogKind::Save);
            QCOMPARE(answers.Requests()[0].Value, Gallery() + "ANIMATION_0.GIF");
        }
        QCOMPARE(w.edtPath->text(), FDir.path() + "/clip.gif");
        {
            TDialogAnswerer cancel;  // Cancel changes nothing
            w.btnBrsSv->click();
            QCOMPARE(w.edtPath->text(), FDir.path() + "/clip.gif");
        }
        w.cbxFrm->click();
        w.spFrm->setValue(2);
        w.edtFPS->setText("25");
        WaitForCamera(w);
        w.actRec->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!w.Recording(), kSaveWaitMs);
        TProbe p = ProbeGif((FDir.path() + "/clip.gif").toStdString());
        QVERIFY2(p.Ok, p.Error.c_str());
        QCOMPARE(int(p.Frames.size()), 2);
        QCOMPARE(w.edtPath->text(), Gallery() + "ANIMATION_0.GIF");
        QFile::remove(FDir.path() + "/clip.gif");
    }

    void startErrors_data()
    {
        QTest::addColumn<QString>("fps");
        QTest::addColumn<bool>("resize");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        const QString invalid = Str(TStrId::ErrStartCap);
        const auto tooLarge = [](const char* w, const char* h) {
            return StrFormat(TStrId::ErrFrameSize, {w, h});
        };
        QTest::newRow("letters as speed") << "abc" << false << "128"
                                          << "96"
                                          << "" << invalid;
        QTest::newRow("zero speed") << "0" << false << "128"
                                    << "96"
                                    << "" << invalid;
        QTest::newRow("negative speed") << "-2" << false << "128"
                                        << "96"
                                        << "" << invalid;
        QTest::newRow("letters as width, resize off") << "5" << false << "wide"
                                                      << "96"
                                                      << "" << invalid;
        QTest::newRow("empty path") << "5" << false << "128"
                                    << "96"
                                    << " " << invalid;
        // A size out of range says which size and what the limits are.
        QTest::newRow("width 0 when resizing") << "5" << true << "0"
                                               << "96"
                                               << "" << tooLarge("0", "96");
        QTest::newRow("width above 65535") << "5" << true << "65536"
                                           << "96"
                                           << "" << tooLarge("65536", "96");
        QTest::newRow("more than 16 megapixels") << "5" << true << "65535"
                                                 << "65535"
                                                 << "" << tooLarge("65535", "65535");
    }

    void startErrors()
    {
        QFETCH(QString, fps);
        QFETCH(bool, resize);
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QString, path);
        QFETCH(QString, message);
        TMainWindow w;
        w.show();
        TDialogAnswerer answers;
        w.edtFPS->setText(fps);
        if (resize)
            w.cbxResz->click();
        w.edtSetW->setText(width);
        w.edtSetH->setText(height);
        if (!path.isEmpty())
            w.edtPath->setText(path.trimmed());
        w.actRec->trigger();
        QCOMPARE(answers.Requests().size(), size_t(1));
        QCOMPARE(answers.Requests()[0].Text, message);
        QCOMPARE(answers.Requests()[0].Caption, QString("Error!"));
        QVERIFY(!w.Recording());
        CheckIdle(w);
        QCOMPARE(w.lblStatr->text(), QString("Ready"));
        QCOMPARE(w.edtPath->text(), Gallery() + "ANIMATION_0.GIF");
        QVERIFY(!QFile::exists(Gallery() + "ANIMATION_0.GIF"));
    }

    void failedRecordingIsNotReportedAsSaved()
    {
        TMainWindow w;
        w.show();
        TDialogAnswerer answers;
        w.edtPath->setText(FDir.path() + "/missing/dir/out.gif");
        w.cbxFrm->click();
        w.spFrm->setValue(2);
        w.edtFPS->setText("50");
        WaitForCamera(w);
        w.actRec->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!w.Recording(), kSaveWaitMs);
        QCOMPARE(answers.Requests().size(), size_t(1));
        QCOMPARE(answers.Requests()[0].Caption, QString("Error!"));
        // Refused at Record, before a frame is taken.
        QCOMPARE(answers.Requests()[0].Text,
                 QString("The animation cannot be saved as \"%1\": No such file or directory")
                     .arg(FDir.path() + "/missing/dir/out.gif"));
        QCOMPARE(w.lblStatr->text(), QString("Ready"));
        QVERIFY(!QFile::exists(FDir.path() + "/missing"));
        CheckIdle(w);
    }

    void closeWhileRecording()
    {
        auto* w = new TMainWindow;
        w->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<TMainWindow> alive(w);
        w->show();
        TDialogAnswerer answers;
        WaitForCamera(*w);
        w->actRec->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(w->lblStatr->text().startsWith("Recording time "), kSaveWaitMs);
        // No: nothing changes.
        answers.Push(TDialogAnswer::Button(TMsgResult::No));
        QVERIFY(!w->close());
        QCOMPARE(answers.Requests().size(), size_t(1));
        QCOMPARE(answers.Requests()[0].Text, Str(TStrId::ConfRRun));
        QCOMPARE(answers.Requests()[0].Caption, QString("Confirmation"));
        QVERIFY(w->Recording());
        QVERIFY(w->isVisible());
        // Yes: the recording is stopped, its file finished, then the window closes.
        answers.Push(TDialogAnswer::Button(TMsgResult::Yes));
        w->close();
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), kSaveWaitMs);
        QCOMPARE(answers.Requests().size(), size_t(2));
        TProbe p = ProbeGif((Gallery() + "ANIMATION_0.GIF").toStdString());
        QVERIFY2(p.Ok, p.Error.c_str());
        QVERIFY(!p.Frames.empty());
        // Settings were written on the way out.
        QCOMPARE(TIniFile(ConfigFileName()).ReadString("General", "CaptureFrameRate", "?"), QString("5"));
    }

    // Closing always succeeds. A speed or size that is not a number is not stored (the stored
    // value stays) and the user is told; the other settings are stored. A configuration file
    // that cannot be written is reported.
    void closingWithSettingsThatCannotBeStored()
    {
        WriteConfig(QStringLiteral("[General]\nCaptureFrameRate=7\nResizeWidth=90\n"));
        {
            TMainWindow w;
            w.show();
            TDialogAnswerer answers;
            QCOMPARE(w.edtFPS->text(), QString("7"));
            w.edtFPS->setText("abc");
            w.edtSetW->setText("wide");
            w.cbxQa->click();
            QVERIFY(w.close());
            QCOMPARE(answers.Requests().size(), size_t(2));
            QCOMPARE(answers.Requests()[0].Text,
                     "\"abc\" is not a number, so it was not stored: the value stored before is kept.");
            QCOMPARE(answers.Requests()[0].Icon, TMsgIcon::Warning);
            QVERIFY(answers.Requests()[1].Text.startsWith("\"wide\""));
            QVERIFY(!w.isVisible());
            const TIniFile ini(ConfigFileName());
            QCOMPARE(ini.ReadString("General", "CaptureFrameRate", "?"), QString("7"));
            QCOMPARE(ini.ReadString("General", "ResizeWidth", "?"), QString("90"));
            QCOMPARE(ini.ReadBool("General", "HighQuality", false), true);
        }
        {
            TMainWindow w;
            w.show();
            TDialogAnswerer answers;
            // The configuration file's name is taken by a folder: no write can succeed.
            QFile::remove(ConfigFileName());
            QVERIFY(QDir().mkdir(ConfigFileName()));
            QVERIFY(w.close());
            QCOMPARE(answers.Requests().size(), size_t(1));
            QVERIFY(answers.Requests()[0].Text.contains("Unable to write"));
            QVERIFY(QDir().rmdir(ConfigFileName()));
        }
    }

    // A stored camera that is no longer there: with several sources the user chooses, the
    // only source is taken; either way the user is told why and the choice is stored.
    void storedCameraThatIsGone_data()
    {
        QTest::addColumn<bool>("several");
        QTest::newRow("one source") << false;
        QTest::newRow("two sources") << true;
    }

    void storedCameraThatIsGone()
    {
        QFETCH(bool, several);
        WriteConfig(QStringLiteral("[Camera]\nIndex=4\n"),
                    several ? QStringLiteral("Second pattern=videotestsrc pattern=ball is-live=true\n")
                            : QString());
        TDialogAnswerer answers;
        int asked = 0;
        TModalPoll poll([&](QWidget* modal) {
            if (auto* choose = qobject_cast<TSelectCameraDialog*>(modal)) {
                ++asked;
                choose->cbxCam->setCurrentIndex(1);
                choose->accept();
            }
        });
        TMainWindow w;
        w.show();
        QCOMPARE(answers.Requests().size(), size_t(1));
        QCOMPARE(answers.Requests()[0].Icon, TMsgIcon::Warning);
        QCOMPARE(asked, several ? 1 : 0);
        if (several) {
            QCOMPARE(
                answers.Requests()[0].Text,
                QString(
                    "The camera used before (number 5) is not present any more. Please choose a camera."));
            QCOMPARE(w.cameraPanel->text(), QString("Camera: Second pattern (raw 640x480 50 fps)"));
        } else {
            QCOMPARE(answers.Requests()[0].Text,
                     QString("The camera used before (number 5) is not present any "
                             "more. \"Test pattern\" is used instead."));
            QCOMPARE(w.cameraPanel->text(), QString("Camera: Test pattern (raw 640x480 50 fps)"));
        }
        QCOMPARE(TIniFile(ConfigFileName()).ReadInteger("Camera", "Index", -99), several ? 1 : 0);
        WaitForCamera(w);
    }

    // OK in Application Settings keeps what the user set in the window since it opened (the
    // dialog does not edit it), and the captions keep their font and place.
    void configurationOkKeepsTheWindowsSettings()
    {
        CopyShippedLanguages();
        WriteConfig(QStringLiteral("[General]\nLanguage=English\n"));
        TMainWindow w;
        w.show();
        const QRect speedLabel = w.lblRecSpd->geometry();
        const int speedFont = QFontInfo(w.lblRecSpd->font()).pixelSize();
        w.edtFPS->setText("12");
        w.cbxFrm->click();
        w.spFrm->setValue(40);
        w.cbxResz->click();
        w.edtSetW->setText("200");
        w.cbxCmprs->click();
        w.cbxLoop->click();
        w.cbxQa->click();
        w.cbxRev->click();
        w.cbxPrev->click();
        TDialogAnswerer answers;
        bool shown = false;
        TModalPoll poll([&](QWidget* modal) {
            if (auto* dlg = qobject_cast<TConfigDialog*>(modal); dlg && !shown) {
                shown = true;
                dlg->btnOk->click();
            }
        });
        w.actAppSet->trigger();
        QVERIFY(shown);
        QVERIFY(answers.Requests().empty());
        QCOMPARE(w.edtFPS->text(), QString("12"));
        QVERIFY(w.cbxFrm->isChecked() && w.spFrm->isEnabled());
        QCOMPARE(w.spFrm->value(), 40);
        QVERIFY(w.cbxResz->isChecked() && w.edtSetW->isEnabled());
        QCOMPARE(w.edtSetW->text(), QString("200"));
        QVERIFY(!w.cbxCmprs->isChecked());
        QVERIFY(!w.cbxLoop->isChecked());
        QVERIFY(w.cbxQa->isChecked());
        QVERIFY(w.cbxRev->isChecked());
        QVERIFY(w.cbxPrev->isChecked());
        QCOMPARE(w.lblRecSpd->geometry(), speedLabel);
        QCOMPARE(QFontInfo(w.lblRecSpd->font()).pixelSize(), speedFont);
        QCOMPARE(speedFont, QFontInfo(w.font()).pixelSize());
    }

    // Application Settings is off while a recording runs (its OK closes the camera the
    // recording takes its pictures from) and on again when the file is written; a trigger
    // that comes in anyway opens nothing.
    void applicationSettingsOnlyWhileIdle()
    {
        TMainWindow w;
        w.show();
        QVERIFY(w.actAppSet->isEnabled());
        int opened = 0;
        TModalPoll poll([&](QWidget* modal) {
            if (auto* dlg = qobject_cast<TConfigDialog*>(modal)) {
                ++opened;
                dlg->reject();
            }
        });
        TDialogAnswerer answers;
        WaitForCamera(w);
        w.actRec->trigger();
        QVERIFY(!w.actAppSet->isEnabled());
        w.actAppSetExecute();
        QTRY_VERIFY_WITH_TIMEOUT(w.lblStatr->text().startsWith("Recording time "), kSaveWaitMs);
        w.actPause->trigger();
        QVERIFY(!w.actAppSet->isEnabled());
        w.actStop->trigger();
        QVERIFY(!w.actAppSet->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!w.Recording(), kSaveWaitMs);
        QVERIFY(w.actAppSet->isEnabled());
        QCOMPARE(opened, 0);
        QVERIFY(answers.Requests().empty());
        QCOMPARE(w.lblStatr->text(), QString("Animation Saved!"));
        w.actAppSet->trigger();
        QCOMPARE(opened, 1);
    }

    // OK in the configuration dialog (made on first use), for real: the settings are
    // stored, the language is loaded, the window shows its texts in it, takes the new
    // capture size and the camera delivers pictures of that size.
    void configurationOkAppliesToTheWindow()
    {
        CopyShippedLanguages();
        TMainWindow w;
        w.show();
        WaitForCamera(w);
        QCOMPARE(w.size(), QSize(640, 640));
        TDialogAnswerer answers;
        TConfigDialog* shown = nullptr;
        TModalPoll poll([&](QWidget* modal) {
            auto* dlg = qobject_cast<TConfigDialog*>(modal);
            if (!dlg || shown)
                return;
            shown = dlg;
            QCOMPARE(dlg->cbxCam->count(), 1);
            QCOMPARE(dlg->cbxCam->itemText(0), QString("Test pattern"));
            dlg->spWndW->SetValue(320);
            dlg->spWndH->SetValue(240);
            dlg->cbxLang->setCurrentText("Indonesia");
            dlg->btnOk->click();
        });
        w.actAppSet->trigger();
        QVERIFY(shown);
        QCOMPARE(shown, w.ConfigDialog());
        QCOMPARE(shown->parentWidget(), &w);
        QVERIFY(!shown->isVisible());
        QVERIFY(answers.Requests().empty());

        const TIniFile ini(ConfigFileName());
        QCOMPARE(ini.ReadInteger("Camera", "Index", -99), 0);
        QCOMPARE(ini.ReadInteger("Video", "Width", 0), 320);
        QCOMPARE(ini.ReadInteger("Video", "Height", 0), 240);
        QCOMPARE(ini.ReadString("General", "Language", "?"), QString("Indonesia"));
        QCOMPARE(ini.ReadString("Sources", "Test pattern", "?"),
                 QString("videotestsrc pattern=smpte is-live=true"));

        QVERIFY(w.isVisible());
        QCOMPARE(w.cbxLoop->text(), QString("Animasi berulang tanpa batas"));
        QCOMPARE(w.lblStatr->text(), Str(TStrId::Ready));
        QCOMPARE(w.cameraPanel->text(), QString("Kamera: Test pattern (raw 320x240 50 fps)"));
        QCOMPARE(w.height(), 400);
        QCOMPARE(w.videoWindow->PictureRect(QSize(320, 240)).size(), QSize(320, 240));
        const QStringList faults = LayoutFaults(w);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
        const QStringList clipped = ClippedCaptions(w);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join("; ")));
        TCameraPipeline* camera = w.videoWindow->Pipeline();
        QTRY_VERIFY_WITH_TIMEOUT(camera->PictureCount() > 0, kSaveWaitMs);
        TCapturedPicture picture;
        QVERIFY(camera->CopyLatestPicture(picture));
        QCOMPARE(QSize(picture.Width, picture.Height), QSize(320, 240));
        QCOMPARE(w.State(), TRecState::Idle);
        QVERIFY(w.actRec->isEnabled());
        QVERIFY(w.actAppSet->isEnabled());
        QCOMPARE(w.statusPanel->text(), QString("Siap"));
    }

    // OK without a selected device stores -1, so showing the window again asks which of
    // the sources to use, as at a first start, and stores that choice.
    void configurationOkWithoutDeviceAsksAgain()
    {
        CopyShippedLanguages();
        WriteConfig("[Camera]\nIndex=0\n[General]\nLanguage=English\n",
                    "Second pattern=videotestsrc pattern=ball is-live=true\n");
        TMainWindow w;
        auto* cfg = new TConfigDialog(&w);
        w.SetConfigDialog(cfg);
        w.show();
        QCOMPARE(w.cameraPanel->text(), QString("Camera: Test pattern (raw 640x480 50 fps)"));
        TDialogAnswerer answers;
        QStringList seen;
        TModalPoll poll([&](QWidget* modal) {
            if (auto* dlg = qobject_cast<TConfigDialog*>(modal); dlg && seen.isEmpty()) {
                seen << "configuration";
                QCOMPARE(dlg->cbxCam->currentIndex(), 0);
                dlg->cbxCam->setCurrentIndex(-1);
                dlg->btnOk->click();
            } else if (auto* choose = qobject_cast<TSelectCameraDialog*>(modal)) {
                seen << "camera choice";
                choose->cbxCam->setCurrentIndex(1);
                choose->accept();
            }
        });
        w.actAppSet->trigger();
        QCOMPARE(seen, QStringList({"configuration", "camera choice"}));
        QVERIFY(!cfg->isVisible());
        QCOMPARE(TIniFile(ConfigFileName()).ReadInteger("Camera", "Index", -99), 1);
        QCOMPARE(w.cameraPanel->text(), QString("Camera: Second pattern (raw 640x480 50 fps)"));
        QVERIFY(answers.Requests().empty());
        WaitForCamera(w);
        CheckIdle(w);
    }

    void closingIdleAsksNothingAndStoresSettings()
    {
        auto* w = new TMainWindow;
        w->show();
        TDialogAnswerer answers;
        w->edtFPS->setText("7.5");
        w->cbxQa->click();
        w->cbxFrm->click();
        w->spFrm->setValue(0x10);
        QVERIFY(w->close());
        QVERIFY(answers.Requests().empty());
        delete w;
        TIniFile ini(ConfigFileName());
        QCOMPARE(ini.ReadFloat("General", "CaptureFrameRate", 0), 7.5);
        QCOMPARE(ini.ReadBool("General", "HighQuality", false), true);
        QCOMPARE(ini.ReadInteger("General", "FrameLimitRate", 0), 16);
        // and read back by the next window
        TMainWindow again;
        QCOMPARE(again.spFrm->value(), 16);
        QVERIFY(again.spFrm->isEnabled());
        QVERIFY(again.cbxQa->isChecked());
    }

    // The video settings window: shown after the camera opens when configured, shown by its
    // command (or brought forward with one beep when already shown), hidden when the camera
    // closes. On the test pattern its rows are the balance element's, and they adjust it.
    void videoSettingsWindow_data()
    {
        QTest::addColumn<bool>("showOnStartup");
        QTest::addColumn<bool>("given");  // handed over as the program does, or made on first use
        QTest::newRow("shown with the camera") << true << true;
        QTest::newRow("shown by the command") << false << true;
        QTest::newRow("made on first use") << false << false;
    }

    void videoSettingsWindow()
    {
        QFETCH(bool, showOnStartup);
        QFETCH(bool, given);
        QFile ini(FDir.path() + "/pictova.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[Sources]\nTest pattern=videotestsrc pattern=smpte is-live=true\n[Video]\n"
                  "ShowVideoConfigurationOnStartup="
                  + QByteArray(showOnStartup ? "1" : "0") + "\n");
        ini.close();
        int beeps = 0;
        const auto previousBeep = SetBeepHandler([&beeps] { ++beeps; });
        TDialogAnswerer answers;
        {
            TMainWindow w;
            if (given)
                w.SetVideoSettingsWindow(new TVideoSettingsWindow(&w));
            w.show();
            TVideoSettingsWindow* settings = w.VideoSettingsWindow();
            QCOMPARE(settings != nullptr && settings->isVisible(), showOnStartup);
            QVERIFY(w.actSetVd->isEnabled());
            if (!showOnStartup) {
                w.actSetVd->trigger();
                settings = w.VideoSettingsWindow();
                QVERIFY(settings && settings->isVisible());
                QCOMPARE(beeps, 0);
            }
            w.actSetVd->trigger();
            QVERIFY(settings->isVisible());
            QCOMPARE(beeps, 1);

            const int brightness = static_cast<int>(TVideoProperty::Brightness);
            QVERIFY(settings->Sliders[brightness]->isEnabled());
            QCOMPARE(settings->Sliders[brightness]->minimum(), -100);
            QCOMPARE(settings->Sliders[brightness]->maximum(), 100);
            QVERIFY(!settings->Sliders[static_cast<int>(TVideoProperty::Sharpness)]->isEnabled());
            settings->Sliders[brightness]->setValue(40);
            auto controls = w.videoWindow->Pipeline()->PictureControls();
            QVERIFY(controls);
            std::int32_t value = 0, flags = 0;
            QVERIFY(controls->Get(TVideoProperty::Brightness, value, flags));
            QCOMPARE(value, 40);

            QVERIFY(w.close());  // closes the camera
            QVERIFY(!settings->isVisible());
        }
        SetBeepHandler(previousBeep);
        QVERIFY(answers.Requests().empty());
    }
};

QTEST_MAIN(TestMainWindow)
#include "main_window_qtest.moc"
