// The exception report dialog: its layout and texts, the Details toggle with its captions and
// heights, the short text's scroll bar, the details built after the window appears and logged
// once, Ctrl+C, and Send through the mail hand-over.
#include "ApplicationSetup.h"
#include "ExceptionDialog.h"
#include "ExceptionLog.h"
#include "GradientButton.h"
#include "MailHandOver.h"
#include "MessageService.h"
#include "StandInProgram.h"
#include "TextAndFileHelpers.h"
#include "WindowChecks.h"

#include <QClipboard>
#include <QDir>
#include <QFrame>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QtTest>

#include <stdexcept>

namespace {

TErrorFacts FactsOf(const std::exception_ptr& error)
{
    return DescribeError(error);
}

TErrorFacts RuntimeError(const std::string& message)
{
    try {
        throw std::runtime_error(message);
    } catch (...) {
        return FactsOf(std::current_exception());
    }
}

// Shows the dialog and builds its details the way its own event loop would.
void ShowWithDetails(TExceptionDialog& dialog)
{
    dialog.show();
    QCoreApplication::sendPostedEvents(&dialog, QEvent::MetaCall);
}

}  // namespace

class TestExceptionDialog : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;

    QString TodaysLog() const { return ExceptionLogFile(QDate::currentDate()); }

private slots:
    void initTestCase()
    {
        SetUpApplication();
        QVERIFY(FDir.isValid());
        // The log lies beside the executable: here, a program folder of the test's own.
        SetExeFileName(FDir.filePath("pictova"));
        QDir(FDir.path()).mkdir("Lang");
    }
    void cleanup() { QFile::remove(TodaysLog()); }

    void layoutAndTexts()
    {
        TExceptionDialog dialog;
        dialog.SetError(RuntimeError("Camera gone!"), nullptr);
        QCOMPARE(dialog.windowTitle(), QString("Orvantek Pictova - application error"));
        QCOMPARE(dialog.TextMemo->geometry(), QRect(56, 8, 332, 105));
        QCOMPARE(dialog.OkBtn->geometry(), QRect(403, 4, 75, 25));
        QCOMPARE(dialog.SendBtn->geometry(), QRect(403, 32, 75, 25));
        QCOMPARE(dialog.DetailsBtn->geometry(), QRect(403, 88, 75, 25));
        QCOMPARE(dialog.BevelDetails->geometry().topLeft(), QPoint(3, 119));
        QCOMPARE(dialog.BevelDetails->width(), 473);
        QCOMPARE(dialog.DetailsMemo->geometry().topLeft(), QPoint(4, 129));
        QCOMPARE(dialog.width(), 483);
        QCOMPARE(dialog.OkBtn->text(), QString("OK"));
        QCOMPARE(dialog.SendBtn->text(), QString("&Send"));
        QVERIFY(dialog.OkBtn->isDefault());
        QCOMPARE(dialog.TextMemo->toolTip(), QString("Use Ctrl+C to copy the report to the clipboard"));
        QCOMPARE(dialog.SendBtn->toolTip(), QString("Send bug report using default mail client"));
        QCOMPARE(dialog.DetailsBtn->toolTip(), QString("Show or hide additional information"));
        QVERIFY(dialog.TextMemo->isReadOnly());
        QVERIFY(dialog.DetailsMemo->isReadOnly());
        QCOMPARE(dialog.DetailsMemo->lineWrapMode(), QPlainTextEdit::NoWrap);
        QVERIFY(QFontInfo(dialog.DetailsMemo->font()).fixedPitch());
        QCOMPARE(dialog.TextMemo->toPlainText(),
                 QString("There was an error during the execution of this program.\n"
                         "The application might become unstable and even useless.\n"
                         "It's recommended that you save your work and close this application.\n\n"
                         "Camera gone!."));
        QCOMPARE(ClippedCaptions(dialog), QStringList());
        dialog.show();
        QCOMPARE(dialog.frameGeometry().center(),
                 QGuiApplication::primaryScreen()->availableGeometry().center());
        dialog.hide();
    }

    // Collapsed: fixed height at the divider, " >>" behind the caption. Expanded: the layout's
    // height (or the last one the user chose), "<< " in front. Never both.
    void detailsToggle()
    {
        TExceptionDialog dialog;
        dialog.SetError(RuntimeError("x"), nullptr);
        QVERIFY(!dialog.DetailsVisible());
        QCOMPARE(dialog.DetailsBtn->text(), QString("&Details >>"));
        QCOMPARE(dialog.height(), 119);
        QCOMPARE(dialog.CollapsedHeight(), 119);
        QCOMPARE(dialog.minimumHeight(), 119);
        QCOMPARE(dialog.maximumHeight(), 119);
        QVERIFY(!dialog.DetailsMemo->isEnabled());
        // On screen, before the details exist: OK only.
        dialog.show();
        QVERIFY(dialog.OkBtn->isEnabled());
        QVERIFY(!dialog.DetailsBtn->isEnabled());
        QVERIFY(!dialog.SendBtn->isEnabled());
        QCoreApplication::sendPostedEvents(&dialog, QEvent::MetaCall);
        QVERIFY(dialog.DetailsBtn->isEnabled());
        QVERIFY(dialog.SendBtn->isEnabled());
        QVERIFY(dialog.OkBtn->hasFocus() || !dialog.isActiveWindow());

        const struct {
            bool Shown;
            const char* Caption;
            int Height;
        } steps[] = {
            {true, "<< &Details", 283},
            {false, "&Details >>", 119},
            {true, "<< &Details", 283},
        };
        for (const auto& step : steps) {
            dialog.DetailsBtnClick();
            QCOMPARE(dialog.DetailsVisible(), step.Shown);
            QCOMPARE(dialog.DetailsBtn->text(), QString(step.Caption));
            QCOMPARE(dialog.height(), step.Height);
            QCOMPARE(dialog.DetailsMemo->isEnabled(), step.Shown);
        }
        // Expanded, the window can grow and shrink down to the collapsed height + 100; the
        // memo keeps 3 pixels below it.
        QCOMPARE(dialog.minimumHeight(), 219);
        QCOMPARE(dialog.DetailsMemo->height(), 283 - 129 - 3);
        dialog.resize(dialog.width(), 400);
        QCOMPARE(dialog.DetailsMemo->geometry().bottom(), 400 - 3 - 1);
        dialog.DetailsBtnClick();
        QCOMPARE(dialog.height(), 119);
        dialog.DetailsBtnClick();
        QCOMPARE(dialog.height(), 400);  // the last expanded height comes back
        // Wider: the memos stretch, the buttons keep to the right edge.
        dialog.resize(600, 400);
        QCOMPARE(dialog.TextMemo->width(), 332 + 117);
        QCOMPARE(dialog.OkBtn->x(), 403 + 117);
        QCOMPARE(dialog.DetailsMemo->width(), 472 + 117);
    }

    void shortTextScrollBar_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("scrollBar");
        QTest::newRow("one line") << "Camera gone" << false;
        QTest::newRow("many lines") << QString("line\n").repeated(20) << true;
        QTest::newRow("one line wrapped many times") << QString("word ").repeated(300) << true;
    }

    void shortTextScrollBar()
    {
        QFETCH(QString, message);
        QFETCH(bool, scrollBar);
        TExceptionDialog dialog;
        dialog.SetError(RuntimeError(message.toStdString()), nullptr);
        dialog.show();
        QCOMPARE(dialog.TextMemo->verticalScrollBarPolicy(),
                 scrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        dialog.hide();
    }

    // The first lines are there at once; the rest comes once the window is on screen, and the
    // complete report goes to the day's log once.
    void detailsAfterShowingAndLoggedOnce()
    {
        TExceptionDialog dialog;
        dialog.SetError(RuntimeError("Disk full!"), nullptr);
        const QString early = dialog.DetailsMemo->toPlainText();
        QVERIFY(early.contains("Exception class: std::runtime_error\nException message: Disk full!.\n"));
        QVERIFY(!early.contains("Main thread ID"));
        QVERIFY(!QFile::exists(TodaysLog()));

        ShowWithDetails(dialog);
        QVERIFY(dialog.DetailsCreated());
        const QString details = dialog.DetailsMemo->toPlainText();
        for (const char* part :
             {"Main thread ID = ", "Exception stack\n", "Call stack for main thread\n",
              "\nSystem   : ", "\nProcessor: ", "\nMemory: ", "\nDisplay  : ", "\nList of loaded modules:\n"})
            QVERIFY2(details.contains(part), part);
        QCOMPARE(dialog.DetailsMemo->textCursor().position(), 0);

        QFile log(TodaysLog());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray bytes = log.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(bytes.count(QByteArray(78, '=') + "\r\n"), 2);  // one entry
        QVERIFY(bytes.contains("\r\nException message: Disk full!.\r\n"));
        QVERIFY(bytes.contains("\r\nMain thread ID = "));
        // Showing again and toggling writes nothing more.
        dialog.hide();
        ShowWithDetails(dialog);
        dialog.DetailsBtnClick();
        log.close();
        QCOMPARE(QFileInfo(TodaysLog()).size(), bytes.size());
    }

    // Installed (no "Lang" or .ini beside the executable), the log goes to the user's state
    // folder, made (with the folders above it) by the first entry; nothing lands beside the
    // executable.
    void installedProgramLogsIntoTheStateFolder()
    {
        QTemporaryDir root;
        QVERIFY(QDir().mkpath(root.path() + "/usr/bin"));
        const QByteArray savedState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", QFile::encodeName(root.path() + "/home/state"));
        SetExeFileName(root.path() + "/usr/bin/pictova");
        const QString log = TodaysLog();
        {
            TExceptionDialog dialog;
            dialog.SetError(RuntimeError("Installed!"), nullptr);
            ShowWithDetails(dialog);
        }
        SetExeFileName(FDir.filePath("pictova"));
        qputenv("XDG_STATE_HOME", savedState);
        QCOMPARE(QFileInfo(log).absolutePath(), root.path() + "/home/state/pictova");
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("\r\nException message: Installed!.\r\n"));
        QCOMPARE(QDir(root.path() + "/usr/bin").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void focusedControlsUpToTheWindow()
    {
        QWidget window;
        window.setObjectName("frmMain");
        auto* panel = new QFrame(&window);
        panel->setObjectName("bottomPanel");
        auto* button = new TGradientButton(panel);
        button->setObjectName("btnRec");
        QCOMPARE(FocusChain(button), QStringList({"TGradientButton \"btnRec\"", "QFrame \"bottomPanel\"",
                                                  "QWidget \"frmMain\""}));

        TExceptionDialog dialog;
        dialog.SetError(RuntimeError("x"), button);
        ShowWithDetails(dialog);
        QVERIFY(
            dialog.GetReportAsText().endsWith("Active Controls hierarchy:\r\nTGradientButton \"btnRec\"\r\n"
                                              "QFrame \"bottomPanel\"\r\nQWidget \"frmMain\"\r\n"
                                              + QString(78, '-') + "\r\n"));
    }

    // Ctrl+C copies the whole report, whatever control has the focus and whatever it has
    // selected.
    void ctrlCCopiesTheReport()
    {
        TExceptionDialog dialog;
        dialog.SetError(RuntimeError("Copy me"), nullptr);
        ShowWithDetails(dialog);
        dialog.DetailsBtnClick();
        QGuiApplication::clipboard()->clear();
        dialog.DetailsMemo->selectAll();
        for (QWidget* target : {static_cast<QWidget*>(dialog.DetailsMemo),
                                static_cast<QWidget*>(dialog.OkBtn), static_cast<QWidget*>(&dialog)}) {
            QGuiApplication::clipboard()->clear();
            QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
            const QString copied = QGuiApplication::clipboard()->text();
            QCOMPARE(copied, dialog.GetReportAsText());
        }
        const QString report = dialog.GetReportAsText();
        QVERIFY(report.startsWith("There was an error during the execution of this program.\r\n"));
        QVERIFY(report.contains("Copy me.\r\n\r\n" + QString(78, '-')
                                + "\r\nException log with detailed tech info."));
    }

    // Send hands the report to the mail client addressed to the built-in address; a failed
    // hand-over is shown in a plain message box.
    void sendMailsTheReport()
    {
        TStandInProgram xdgEmail(QStringLiteral("xdg-email"));
        TExceptionDialog dialog;
        dialog.SetError(RuntimeError("Mail me"), nullptr);
        ShowWithDetails(dialog);
        TDialogAnswerer answers;
        dialog.SendBtnClick();
        TMailMessage expected;
        expected.To = "bugs@orvantek.example";
        expected.Subject = "Report bugs of Orvantek Pictova";
        expected.Body = dialog.GetReportAsText();
        QCOMPARE(xdgEmail.Arguments(), MailHandOverArguments(expected));
        QVERIFY(answers.Requests().empty());
        QVERIFY(dialog.isEnabled());

        xdgEmail.SetExit("3");  // no mail client
        dialog.SendBtnClick();
        QCOMPARE(answers.Requests().size(), size_t(1));
        QCOMPARE(answers.Requests()[0].Text,
                 QString("Error while trying to send email\n\nxdg-email ended with exit status 3"));
        QCOMPARE(answers.Requests()[0].Icon, TMsgIcon::Error);
        QVERIFY(dialog.isEnabled());
    }
};

QTEST_MAIN(TestExceptionDialog)
#include "test_exception_dialog.moc"
