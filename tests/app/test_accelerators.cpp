// Accelerators: in every window, in every shipped language, no two visible captions share
// the letter after "&". A shared letter does not press a button, it only moves the focus
// between the two controls.
#include "AboutBox.h"
#include "ApplicationSetup.h"
#include "ConfigDialog.h"
#include "ErrorReport.h"
#include "ExceptionDialog.h"
#include "GradientButton.h"
#include "LangStr.h"
#include "MailEditor.h"
#include "MainWindow.h"
#include "MessageDialog.h"
#include "MessageService.h"
#include "PreviewWindow.h"
#include "SelectCameraDialog.h"
#include "SendToDialog.h"
#include "TextAndFileHelpers.h"
#include "VideoSettingsWindow.h"
#include "WindowChecks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <map>

namespace {

// The letter after the first single "&" ("&&" is a literal ampersand), in lower case; a
// null character when the text has none.
QChar Mnemonic(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return {};
}

// The captions of `window` that take an accelerator and are visible now: buttons, check
// boxes, radio buttons, labels with a buddy, group boxes and the tabs of a visible tab bar.
QStringList VisibleCaptions(const QWidget& window)
{
    QStringList captions;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (w->window() != &window || !w->isVisibleTo(&window))
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            captions << button->text();
        else if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy())
            captions << label->text();
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            captions << group->title();
        else if (auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                captions << tabs->tabText(i);
    }
    return captions;
}

// "<where>: 'o' in "&Open in explorer", "&OK"" for every letter used more than once.
QStringList Clashes(const QString& where, const QStringList& captions)
{
    std::map<QChar, QStringList> byLetter;
    for (const QString& caption : captions) {
        const QChar letter = Mnemonic(caption);
        if (!letter.isNull())
            byLetter[letter] << caption;
    }
    QStringList faults;
    for (const auto& [letter, users] : byLetter) {
        if (users.size() > 1)
            faults << QStringLiteral("%1: '%2' in \"%3\"")
                          .arg(where, letter, users.join(QStringLiteral("\", \"")));
    }
    return faults;
}

TErrorFacts SomeError()
{
    try {
        throw std::runtime_error("Camera gone!");
    } catch (...) {
        return DescribeError(std::current_exception());
    }
}

}  // namespace

class TestAccelerators : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FDir;

    // Every window of the program, shown, in the language loaded now.
    QStringList ClashesInEveryWindow()
    {
        QStringList faults;
        auto check = [&faults](const QString& where, QWidget& window) {
            window.show();
            QCoreApplication::processEvents();
            faults << Clashes(where, VisibleCaptions(window));
            // A menu's items share the menu's letters (Preferences, the preview's Copy).
            for (const QMenu* menu : window.findChildren<QMenu*>()) {
                QStringList items;
                for (const QAction* action : menu->actions())
                    if (action->isVisible() && !action->isSeparator())
                        items << action->text();
                faults << Clashes(where + ", menu " + menu->objectName(), items);
            }
            window.hide();
        };
        {
            TMainWindow w;
            if (!w.Created()) {
                faults << "the main window could not be made";
                return faults;
            }
            check("main window", w);
        }
        {
            TSelectCameraDialog w;
            w.SetCamNamesSource([] { return QStringList{"Integrated Camera", "USB Webcam"}; });
            check("camera choice", w);
        }
        {
            TVideoSettingsWindow w;
            check("video settings", w);
        }
        {
            TConfigDialog w;
            w.show();
            for (int i = 0; i < w.pgcCfg->count(); ++i) {
                w.pgcCfg->setCurrentIndex(i);
                QCoreApplication::processEvents();
                faults << Clashes("configuration, tab " + w.pgcCfg->tabText(i), VisibleCaptions(w));
            }
            w.hide();
        }
        {
            TAboutBox w;
            check("about", w);
        }
        {
            TPreviewWindow w;
            check("preview", w);
        }
        {
            TSendToDialog w;
            check("send to", w);
        }
        {
            TMailEditor w;
            w.SetMailFolder(FDir.path() + "/");
            check("mail editor", w);
        }
        {
            TExceptionDialog w;
            w.SetError(SomeError(), nullptr);
            check("exception dialog", w);
        }
        for (TMsgButtons buttons :
             {TMsgButtons::Ok, TMsgButtons::OkCancel, TMsgButtons::YesNo, TMsgButtons::YesNoCancel}) {
            TDialogRequest r;
            r.Caption = "Caption";
            r.Text = "Text";
            r.Buttons = buttons;
            TMessageDialog w(r);
            check(QStringLiteral("message box %1").arg(int(buttons)), w);
        }
        TDialogRequest input;
        input.Kind = TDialogKind::Input;
        input.Text = Str(TStrId::RecipentEnter1);
        check("input box", *MakeInputDialog(input));
        TDialogRequest save;
        save.Kind = TDialogKind::Save;
        save.Value = FDir.path() + "/ANIMATION_0.GIF";
        save.Filter = Str(TStrId::GifFileFilter) + "|*.gif";
        check("save dialog", *MakeSaveDialog(save));
        TDialogRequest folder;
        folder.Kind = TDialogKind::Folder;
        folder.Value = FDir.path();
        check("folder dialog", *MakeFolderDialog(folder));
        return faults;
    }

private slots:
    void initTestCase()
    {
        SetUpApplication();
        QVERIFY(FDir.isValid());
        // The test pattern is the camera, so the main window can be made anywhere.
        QFile ini(FDir.path() + "/pictova.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QTextStream(&ini) << "[Sources]\nTest pattern=videotestsrc pattern=smpte is-live=true\n"
                          << "[Video]\nShowVideoConfigurationOnStartup=0\n";
    }

    void cleanup() { ResetStrings(); }

    // The captions' letters are the language files' own; the built-in English texts too.
    void uniqueInEveryWindow_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("built-in") << QString();
        QTest::newRow("English") << "English";
        QTest::newRow("Indonesia") << "Indonesia";
    }

    void uniqueInEveryWindow()
    {
        QFETCH(QString, language);
        if (!language.isEmpty())
            QVERIFY(LoadShippedLanguage(language));
        SetExeFileName(FDir.path() + "/pictova");
        // A portable program folder.
        QDir(FDir.path()).mkdir("Lang");
        TDialogAnswerer answers;  // nothing may wait for a person
        const QStringList faults = ClashesInEveryWindow();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }

    // With its own letter the key presses the button: Alt+L empties the mail editor (with
    // "&Clear All" beside "&Cancel" it only moved the focus).
    void letterPressesTheButton()
    {
        TMailEditor w;
        w.SetMailFolder(FDir.path() + "/");
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(!w.edtSubj->text().isEmpty());
        QTest::keyClick(w.windowHandle(), Qt::Key_L, Qt::AltModifier);
        // The key animates a click, which lands a moment later.
        QTRY_COMPARE(w.edtSubj->text(), QString());
        QCOMPARE(w.mmBody->toPlainText(), QString());
        QVERIFY(w.isVisible());
    }

    // The check itself sees a clash: two buttons of one window with the same letter.
    void aClashIsFound()
    {
        QWidget w;
        auto* open = new QPushButton("&Open in explorer", &w);
        auto* ok = new QPushButton("&OK", &w);
        auto* hidden = new QPushButton("&Other", &w);
        ok->move(0, 40);
        hidden->hide();
        Q_UNUSED(open);
        w.show();
        const QStringList faults = Clashes("test", VisibleCaptions(w));
        QCOMPARE(faults, QStringList{"test: 'o' in \"&Open in explorer\", \"&OK\""});
        QCOMPARE(Mnemonic("Fish && &Chips"), QChar(u'c'));
        QVERIFY(Mnemonic("Fish && Chips").isNull());
    }
};

QTEST_MAIN(TestAccelerators)
#include "test_accelerators.moc"
