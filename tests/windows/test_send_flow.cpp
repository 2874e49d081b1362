// "Send to..." from start to end: the mail way up to the command line the mail client's
// helper receives (a stand-in xdg-email that records it), the mail files' bytes, the windows
// while the mail is handed over, and the copy to a folder with every answer the user can give.
#include "ApplicationSetup.h"
#include "FileBytes.h"
#include "GradientButton.h"
#include "LangStr.h"
#include "MailEditor.h"
#include "MailTextFiles.h"
#include "MessageService.h"
#include "SendFlow.h"
#include "SendToDialog.h"
#include "StandInProgram.h"
#include "UnusablePaths.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <deque>

namespace {

// Acts on a modal dialog at each of its showings, inside the dialog's own loop: the next
// queued action, or Cancel (counted as unexpected) when the test expected no showing.
class TDialogScript : public QObject {
public:
    explicit TDialogScript(QDialog& dialog)
        : FDialog(dialog)
    {
        dialog.installEventFilter(this);
    }
    void Then(std::function<void()> act) { FActs.push_back(std::move(act)); }
    int Showings() const { return FShowings; }
    int Unexpected() const { return FUnexpected; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &FDialog && event->type() == QEvent::Show) {
            ++FShowings;
            std::function<void()> act = [this] {
                ++FUnexpected;
                FDialog.reject();
            };
            if (!FActs.empty()) {
                act = std::move(FActs.front());
                FActs.pop_front();
            }
            QTimer::singleShot(0, &FDialog, act);
        }
        return false;
    }

private:
    QDialog& FDialog;
    std::deque<std::function<void()>> FActs;
    int FShowings = 0;
    int FUnexpected = 0;
};

// Everything a send needs: the result file in a gallery, the mail files in a folder of their
// own, a main window owning both dialogs, the preview window owning the messages, a
// stand-in xdg-email and an answerer for the message service.
struct TSendSetup {
    explicit TSendSetup(bool xdgEmailInstalled = true)
        : XdgEmail(QStringLiteral("xdg-email"), xdgEmailInstalled)
    {
        QDir root(Dir.path());
        root.mkpath("Gallery");
        root.mkpath("Mail");
        root.mkpath("Drive");
        Gallery = root.filePath("Gallery");
        MailFolder = root.filePath("Mail");
        Drive = root.filePath("Drive");
        ResultFile = Gallery + "/ANIMATION_1.GIF";
        // Larger than one block of the copy.
        ResultBytes = "GIF89a" + QByteArray(100000, '\x2A') + ";";
        WriteBytes(ResultFile, ResultBytes);
        WriteBytes(SubjectFile(), SubjectBefore);
        WriteBytes(BodyFile(), BodyBefore);
        MailEditor.SetMailFolder(MailFolder);
        MainWindow.show();
        Preview.show();
    }

    QString SubjectFile() const { return MailFolder + "/MailSubject.dat"; }
    QString BodyFile() const { return MailFolder + "/MailBody.dat"; }

    void Run() { RunSendFlow(&Preview, ResultFile, SendTo, MailEditor); }

    // The user's part in the send-to dialog.
    void ChooseMail()
    {
        SendToScript.Then([this] {
            SendTo.rbSendMail->click();
            SendTo.btnOk->click();
        });
    }
    void ChooseDrive()
    {
        SendToScript.Then([this] {
            SendTo.rbSendDev->click();
            SendTo.btnOk->click();
        });
    }
    // The user's part in the mail editor: types a new subject and body and confirms.
    void WriteMail(const QString& subject, const QString& body)
    {
        EditorScript.Then([this, subject, body] {
            MailEditor.edtSubj->setText(subject);
            MailEditor.mmBody->setPlainText(body);
            MailEditor.btnOk->click();
        });
    }

    QList<TDialogKind> RequestKinds() const
    {
        QList<TDialogKind> kinds;
        for (const TDialogRequest& r : Answers.Requests())
            kinds << r.Kind;
        return kinds;
    }

    QTemporaryDir Dir;
    QString Gallery, MailFolder, Drive, ResultFile;
    QByteArray ResultBytes;
    QByteArray SubjectBefore = Utf16Le("Old subject\r\n");
    QByteArray BodyBefore = Utf16Le("Old body\r\n");
    TStandInProgram XdgEmail;
    QWidget MainWindow;
    QWidget Preview;
    TSendToDialog SendTo{&MainWindow};
    TMailEditor MailEditor{&MainWindow};
    TDialogScript SendToScript{SendTo};
    TDialogScript EditorScript{MailEditor};
    TDialogAnswerer Answers;
};

// Notes, at every message box, which of the watched windows could be used.
class TWindowsAtMessages {
public:
    explicit TWindowsAtMessages(QList<QWidget*> windows)
        : FWindows(std::move(windows))
    {
        FAnswerer = SetDialogHandler([this](const TDialogRequest& r) {
            if (r.Kind == TDialogKind::Message) {
                QList<bool> enabled;
                for (const QWidget* w : FWindows)
                    enabled << w->isEnabled();
                Enabled << enabled;
            }
            return FAnswerer(r);
        });
    }
    ~TWindowsAtMessages() { SetDialogHandler(FAnswerer); }
    TWindowsAtMessages(const TWindowsAtMessages&) = delete;
    TWindowsAtMessages& operator=(const TWindowsAtMessages&) = delete;

    QList<QList<bool>> Enabled;

private:
    QList<QWidget*> FWindows;
    TDialogHandler FAnswerer;
};

const QString kAnn = QStringLiteral("ann@example.org");

}  // namespace

Q_DECLARE_METATYPE(TDialogKind)

class TestSendFlow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SetUpApplication(); }
    void cleanup() { ResetStrings(); }

    // Until the user has confirmed every step, no mail file changes and nothing is sent.
    void nothingHappensUnlessConfirmed_data()
    {
        QTest::addColumn<QString>("way");      // "cancel", "close", "mail", "drive"
        QTest::addColumn<QVariant>("answer");  // to the recipient or folder box; invalid: Cancel
        QTest::addColumn<bool>("editorShown");
        QTest::addColumn<QList<TDialogKind>>("asked");
        const QList<TDialogKind> none;
        const QList<TDialogKind> input{TDialogKind::Input};
        QTest::newRow("Cancel in the send-to dialog") << "cancel" << QVariant() << false << none;
        QTest::newRow("send-to dialog closed") << "close" << QVariant() << false << none;
        QTest::newRow("recipient box cancelled") << "mail" << QVariant() << false << input;
        QTest::newRow("empty recipient") << "mail" << QVariant(QString()) << false << input;
        QTest::newRow("Cancel in the mail editor") << "mail" << QVariant(kAnn) << true << input;
        QTest::newRow("folder box cancelled") << "drive" << QVariant() << false << QList{TDialogKind::Folder};
    }

    void nothingHappensUnlessConfirmed()
    {
        QFETCH(QString, way);
        QFETCH(QVariant, answer);
        QFETCH(bool, editorShown);
        QFETCH(QList<TDialogKind>, asked);
        TSendSetup s;
        if (way == "cancel")
            s.SendToScript.Then([&] { s.SendTo.btnCancel->click(); });
        else if (way == "close")
            s.SendToScript.Then([&] { s.SendTo.close(); });
        else if (way == "mail")
            s.ChooseMail();
        else
            s.ChooseDrive();
        s.Answers.Push(answer.isValid() ? TDialogAnswer::Accept(answer.toString()) : TDialogAnswer::Cancel());
        if (editorShown) {
            s.EditorScript.Then([&] {
                s.MailEditor.edtSubj->setText("Not to be kept");
                s.MailEditor.mmBody->setPlainText("Typed\nand cancelled");
                s.MailEditor.btnCancel->click();
            });
        }
        s.Run();

        QCOMPARE(s.RequestKinds(), asked);
        QCOMPARE(s.EditorScript.Showings(), editorShown ? 1 : 0);
        QCOMPARE(s.SendToScript.Unexpected() + s.EditorScript.Unexpected(), 0);
        QCOMPARE(ReadBytes(s.SubjectFile()), s.SubjectBefore);
        QCOMPARE(ReadBytes(s.BodyFile()), s.BodyBefore);
        QVERIFY(!s.XdgEmail.WasRun());
        QCOMPARE(QDir(s.Drive).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList());
    }

    // The recipient box as the user sees it, then a three-line body: stored as three lines
    // each with CR LF after the mark, and handed over as three lines separated by CR LF.
    // A second confirmation of the same texts leaves the files as they were.
    void threeLineMailIsStoredAndHandedOver()
    {
        TSendSetup s;
        const QString body = "Dear Ann,\nsee the animation.\nBob";
        for (int round = 0; round < 2; ++round) {
            s.ChooseMail();
            s.Answers.Push(TDialogAnswer::Accept(kAnn));
            if (round == 0) {
                s.EditorScript.Then([&] {
                    QCOMPARE(s.MailEditor.edtSubj->text(), QString("Old subject"));
                    QCOMPARE(s.MailEditor.mmBody->toPlainText(), QString("Old body"));
                    s.MailEditor.btnClr->click();
                    QTest::keyClicks(s.MailEditor.edtSubj, "Hello!");
                    QTest::keyClicks(s.MailEditor.mmBody, QString(body).replace(u'\n', u'\r'));
                    s.MailEditor.btnOk->click();
                });
            } else {
                s.EditorScript.Then([&] {
                    QCOMPARE(s.MailEditor.edtSubj->text(), QString("Hello!"));
                    QCOMPARE(s.MailEditor.mmBody->toPlainText(), body);
                    s.MailEditor.btnOk->click();
                });
            }
            s.Run();

            const std::vector<TDialogRequest> asked = s.Answers.Requests();
            QCOMPARE(asked.size(), size_t(round + 1));  // the recipient box, no message
            const TDialogRequest& recipient = asked.back();
            QCOMPARE(recipient.Kind, TDialogKind::Input);
            QCOMPARE(recipient.Owner, &s.Preview);
            QCOMPARE(recipient.Caption, QString("Send Image"));
            QCOMPARE(recipient.Text,
                     QString("Enter the recipient e-Mail address!\n(e.g: someone@example.com)"));
            QCOMPARE(recipient.Value, QString());

            QCOMPARE(ReadBytes(s.SubjectFile()), Utf16Le("Hello!\r\n"));
            QCOMPARE(ReadBytes(s.BodyFile()), Utf16Le("Dear Ann,\r\nsee the animation.\r\nBob\r\n"));
            QCOMPARE(s.XdgEmail.Arguments(),
                     QStringList({"--utf8", "--attach", s.ResultFile,
                                  "mailto:?to=ann@example.org&subject=Hello%21"
                                  "&body=Dear%20Ann%2C%0D%0Asee%20the%20animation.%0D%0ABob"}));
            QVERIFY(s.MainWindow.isEnabled());
            QVERIFY(s.Preview.isEnabled());
        }
        QCOMPARE(s.EditorScript.Unexpected(), 0);
    }

    // Clear All, then OK: the subject file keeps one empty line, the body file none, and the
    // mail goes without subject and body but with the attachment.
    void clearedMailKeepsItsAttachment()
    {
        TSendSetup s;
        s.ChooseMail();
        s.Answers.Push(TDialogAnswer::Accept(kAnn));
        s.EditorScript.Then([&] {
            QTest::mouseClick(s.MailEditor.btnClr, Qt::LeftButton);
            s.MailEditor.btnOk->click();
        });
        s.Run();
        QCOMPARE(ReadBytes(s.SubjectFile()), QByteArray("\xFF\xFE\r\0\n\0", 6));
        QCOMPARE(ReadBytes(s.BodyFile()), QByteArray("\xFF\xFE"));
        QCOMPARE(s.XdgEmail.Arguments(),
                 QStringList({"--utf8", "--attach", s.ResultFile, "mailto:?to=ann@example.org"}));
    }

    // A hand-over that fails is reported once with the fixed text and why. It is reported while the
    // mail client would have the user's attention, with every window of the program disabled;
    // afterwards exactly the windows that were enabled are enabled again. The texts were
    // stored all the same.
    void failedHandOverIsReported_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QByteArray>("exit");
        QTest::addColumn<QString>("reason");  // below the fixed text
        QTest::newRow("no mail client") << true << QByteArray("3") << "xdg-email ended with exit status 3";
        QTest::newRow("mail client failed")
            << true << QByteArray("4") << "xdg-email ended with exit status 4";
        QTest::newRow("helper crashed") << true << QByteArray("crash") << "xdg-email crashed";
        QTest::newRow("xdg-email missing") << false << QByteArray("0") << "xdg-email could not be started: ";
    }

    void failedHandOverIsReported()
    {
        QFETCH(bool, installed);
        QFETCH(QByteArray, exit);
        QFETCH(QString, reason);
        TSendSetup s(installed);
        s.XdgEmail.SetExit(exit);
        QWidget otherWindow;
        otherWindow.show();
        QWidget disabledWindow;
        disabledWindow.setEnabled(false);
        disabledWindow.show();
        const QList<QWidget*> windows{&s.MainWindow, &s.Preview, &s.SendTo, &s.MailEditor, &otherWindow};
        TWindowsAtMessages watch(windows + QList<QWidget*>{&disabledWindow});
        s.ChooseMail();
        s.Answers.Push(TDialogAnswer::Accept(kAnn));
        s.WriteMail("Hello!", "One line");
        s.Run();

        const std::vector<TDialogRequest> asked = s.Answers.Requests();
        QCOMPARE(asked.size(), size_t(2));
        const TDialogRequest& message = asked[1];
        QCOMPARE(message.Kind, TDialogKind::Message);
        QCOMPARE(message.Caption, QString("Error"));
        QVERIFY2(message.Text.startsWith("Error while trying to send email\n\n" + reason),
                 qPrintable(message.Text));
        QCOMPARE(message.Icon, TMsgIcon::Error);
        QCOMPARE(message.Owner, &s.Preview);
        QCOMPARE(watch.Enabled, (QList<QList<bool>>{{false, false, false, false, false, false}}));

        for (QWidget* w : windows)
            QVERIFY2(w->isEnabled(), qPrintable(w->metaObject()->className()));
        QVERIFY(!disabledWindow.isEnabled());
        QCOMPARE(ReadBytes(s.SubjectFile()), Utf16Le("Hello!\r\n"));
        QCOMPARE(ReadBytes(s.BodyFile()), Utf16Le("One line\r\n"));
    }

    // No mail files yet (they are not shipped): the editor starts from the language's texts,
    // and its OK writes both files and hands the mail over.
    void firstMailStartsFromTheLanguagesTexts()
    {
        TSendSetup s;
        QVERIFY(QFile::remove(s.SubjectFile()) && QFile::remove(s.BodyFile()));
        s.ChooseMail();
        s.Answers.Push(TDialogAnswer::Accept(kAnn));
        QString shownSubject;
        s.EditorScript.Then([&] {
            shownSubject = s.MailEditor.edtSubj->text();
            s.MailEditor.btnOk->click();
        });
        s.Run();
        QCOMPARE(shownSubject, QString("An animated GIF for you"));
        QCOMPARE(int(s.Answers.Requests().size()), 1);  // the recipient box, no error
        QCOMPARE(ReadBytes(s.SubjectFile()), Utf16Le("An animated GIF for you\r\n"));
        QCOMPARE(ReadBytes(s.BodyFile()), EncodeMailLines(DefaultMailTexts().BodyLines));
        QVERIFY(s.XdgEmail.WasRun());
        QVERIFY(s.XdgEmail.Arguments().last().contains("subject=An%20animated%20GIF%20for%20you"));
    }

    // A mail file that cannot be read or written ends the flow with the error shown; the
    // mail files stay as they were and nothing is sent.
    void unusableMailFolderEndsTheFlow_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("named");  // the file the message names
        QTest::addColumn<bool>("editorConfirmed");
        // Each fails for root too: a folder where the file is expected.
        QTest::newRow("folder in place of the subject file") << "folder for subject"
                                                             << "MailSubject.dat" << false;
        QTest::newRow("folder in place of the body file") << "folder for body"
                                                          << "MailBody.dat" << false;
        QTest::newRow("subject file not writable") << "unwritable subject"
                                                   << "MailSubject.dat" << true;
    }

    void unusableMailFolderEndsTheFlow()
    {
        QFETCH(QString, problem);
        QFETCH(QString, named);
        QFETCH(bool, editorConfirmed);
        TSendSetup s;
        if (problem == "folder for subject")
            QVERIFY(QFile::remove(s.SubjectFile()) && QDir().mkdir(s.SubjectFile()));
        else if (problem == "folder for body")
            QVERIFY(QFile::remove(s.BodyFile()) && QDir().mkdir(s.BodyFile()));
        s.ChooseMail();
        s.Answers.Push(TDialogAnswer::Accept(kAnn));
        if (editorConfirmed) {
            // Read when the editor showed, then a folder takes the file's place: storing fails.
            s.EditorScript.Then([&s] {
                MakeUnusable(s.SubjectFile(), TUnusablePath::FolderInItsPlace);
                s.MailEditor.edtSubj->setText("Hello!");
                s.MailEditor.mmBody->setPlainText("One line");
                s.MailEditor.btnOk->click();
            });
        } else {
            s.EditorScript.Then([&] {
                // The editor closes itself; a user's click must not be needed.
                if (!QTest::qWaitFor([&] { return !s.MailEditor.isVisible(); }))
                    s.MailEditor.btnOk->click();
            });
        }
        s.Run();

        const std::vector<TDialogRequest> asked = s.Answers.Requests();
        QCOMPARE(asked.size(), size_t(2));
        const TDialogRequest& message = asked[1];
        QCOMPARE(message.Kind, TDialogKind::Message);
        QCOMPARE(message.Caption, QString("Error!"));
        QCOMPARE(message.Icon, TMsgIcon::Error);
        QCOMPARE(message.Owner, &s.Preview);
        QVERIFY2(message.Text.contains(named), qPrintable(message.Text));
        QVERIFY(!s.XdgEmail.WasRun());
        if (QFileInfo(s.SubjectFile()).isFile())
            QCOMPARE(ReadBytes(s.SubjectFile()), s.SubjectBefore);
        if (QFileInfo(s.BodyFile()).isFile())
            QCOMPARE(ReadBytes(s.BodyFile()), s.BodyBefore);
        QCOMPARE(s.EditorScript.Showings(), 1);
        QVERIFY(s.MainWindow.isEnabled());
    }

    // The drive way with every answer the user can give. The folder ends up holding the
    // target and nothing else: no half copy, no temporary file.
    void copyToFolder_data()
    {
        QTest::addColumn<QString>("folder");       // "drive", "gallery" (the result's own)
        QTest::addColumn<QByteArray>("existing");  // at the target before; null: nothing
        QTest::addColumn<int>("replace");          // -1: not asked, 0: No, 1: Yes
        // "", "result gone", and two that stop root too: "below a file" (the chosen folder is a
        // regular file), "folder in its place" (the target is a folder)
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("outcome");      // "success", "error", "" (no message)
        QTest::addColumn<QString>("targetHolds");  // "result", "old", "" (nothing)
        const QByteArray old("old file");
        QTest::newRow("new file") << "drive" << QByteArray() << -1 << ""
                                  << "success"
                                  << "result";
        QTest::newRow("existing, No") << "drive" << old << 0 << ""
                                      << ""
                                      << "old";
        QTest::newRow("existing, Yes") << "drive" << old << 1 << ""
                                       << "success"
                                       << "result";
        QTest::newRow("result's own folder, Yes") << "gallery" << QByteArray() << 1 << ""
                                                  << "success"
                                                  << "result";
        QTest::newRow("result's own folder, No") << "gallery" << QByteArray() << 0 << ""
                                                 << ""
                                                 << "result";
        QTest::newRow("result file gone") << "drive" << QByteArray() << -1 << "result gone"
                                          << "error"
                                          << "";
        QTest::newRow("result file gone, existing, Yes") << "drive" << old << 1 << "result gone"
                                                         << "error"
                                                         << "old";
        QTest::newRow("folder is a file") << "drive" << QByteArray() << -1 << "below a file"
                                          << "error"
                                          << "";
        QTest::newRow("a folder in the target's place")
            << "drive" << QByteArray() << -1 << "folder in its place"
            << "error"
            << "folder";
    }

    void copyToFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QByteArray, existing);
        QFETCH(int, replace);
        QFETCH(QString, condition);
        QFETCH(QString, outcome);
        QFETCH(QString, targetHolds);
        TSendSetup s;
        const QString dir = folder == "gallery" ? s.Gallery : s.Drive;
        const QString target = dir + "/ANIMATION_1.GIF";
        if (!existing.isNull())
            QVERIFY(WriteBytes(target, existing));
        if (condition == "result gone") {
            QFile::remove(s.ResultFile);
            s.ResultFile = s.Gallery + "/ANIMATION_1.GIF";
        }
        if (condition == "below a file")
            MakeUnusable(dir, TUnusablePath::BelowAFile);  // the chosen folder is a file now
        if (condition == "folder in its place")
            MakeUnusable(target, TUnusablePath::FolderInItsPlace);
        s.ChooseDrive();
        s.Answers.Push(TDialogAnswer::Accept(dir));
        if (replace >= 0)
            s.Answers.Push(TDialogAnswer::Button(replace ? TMsgResult::Yes : TMsgResult::No));
        s.Run();

        std::vector<TDialogRequest> asked = s.Answers.Requests();
        QVERIFY(!asked.empty());
        QCOMPARE(asked[0].Kind, TDialogKind::Folder);
        QCOMPARE(asked[0].Caption, QString("Select the destination of Device or Directory."));
        asked.erase(asked.begin());
        if (replace >= 0) {
            QVERIFY(!asked.empty());
            QCOMPARE(asked[0].Kind, TDialogKind::Message);
            QCOMPARE(asked[0].Caption, QString("Confirmation"));
            QCOMPARE(asked[0].Text, QString("Are you sure to overwrite file \"%1\" ?").arg(target));
            QCOMPARE(asked[0].Icon, TMsgIcon::Warning);
            QCOMPARE(asked[0].Buttons, TMsgButtons::YesNo);
            QCOMPARE(asked[0].Owner, &s.Preview);
            asked.erase(asked.begin());
        }
        if (outcome.isEmpty()) {
            QCOMPARE(asked.size(), size_t(0));
        } else {
            QCOMPARE(asked.size(), size_t(1));
            const bool success = outcome == "success";
            QCOMPARE(asked[0].Caption, QString(success ? "Success!" : "Error!"));
            QCOMPARE(asked[0].Text, QString(success ? "File copying \"%1\" to \"%2\" success!"
                                                    : "File copying \"%1\" to \"%2\" error!")
                                        .arg(s.ResultFile, target));
            QCOMPARE(asked[0].Icon, success ? TMsgIcon::Information : TMsgIcon::Error);
            QCOMPARE(asked[0].Owner, &s.Preview);
        }

        const QStringList left = QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
        if (targetHolds.isEmpty()) {
            QCOMPARE(left, QStringList());
        } else if (targetHolds == "folder") {
            QCOMPARE(left, QStringList{"ANIMATION_1.GIF"});
            QCOMPARE(QDir(target).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                     QStringList{"keep"});
        } else {
            QCOMPARE(left, QStringList{"ANIMATION_1.GIF"});
            QCOMPARE(ReadBytes(target), targetHolds == "old" ? existing : s.ResultBytes);
        }
        if (condition != "result gone")
            QCOMPARE(ReadBytes(s.ResultFile), s.ResultBytes);
        QVERIFY(!s.XdgEmail.WasRun());
    }
};

QTEST_MAIN(TestSendFlow)
#include "test_send_flow.moc"
