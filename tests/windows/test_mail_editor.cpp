// The mail editor: layout (its texts are checked with the other windows'), the mail files shown as they are
// stored in any of the encodings they may have, a fresh load at every showing, Clear All touching only the
// fields, and what the editor reports back.
#include "ApplicationSetup.h"
#include "FileBytes.h"
#include "GradientBox.h"
#include "GradientButton.h"
#include "LangStr.h"
#include "MailEditor.h"
#include "RunModal.h"
#include "TextAndFileHelpers.h"
#include "UnusablePaths.h"
#include "WindowChecks.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

}  // namespace

class TestMailEditor : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;

    QString SubjectFile() const { return FDir.filePath("MailSubject.dat"); }
    QString BodyFile() const { return FDir.filePath("MailBody.dat"); }

private slots:
    void initTestCase() { SetUpApplication(); }
    void init()
    {
        QVERIFY(WriteBytes(SubjectFile(), Utf16Le("Hello!\r\n")));
        QVERIFY(WriteBytes(BodyFile(), Utf16Le("Here is my animation.\r\n")));
    }
    void cleanup() { ResetStrings(); }

    void layout()
    {
        TMailEditor dlg;
        QCOMPARE(dlg.objectName(), QString("frmMailEdt"));
        QCOMPARE(dlg.size(), QSize(418, 320));
        QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
        QVERIFY(dlg.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(dlg.windowFlags() & Qt::WindowMinimizeButtonHint));
        QCOMPARE(dlg.findChild<QFrame*>("upperPanel")->geometry(), QRect(0, 0, 418, 274));
        QCOMPARE(dlg.findChild<QFrame*>("bottomPanel")->geometry(), QRect(0, 274, 418, 46));
        QVERIFY(dlg.findChild<TGradientBox*>("upperGradient")->TopToBottom());
        QVERIFY(!dlg.findChild<TGradientBox*>("bottomGradient")->TopToBottom());
        QCOMPARE(dlg.findChild<QLabel*>("lblSubjDesc")->pos(), QPoint(16, 16));
        QVERIFY(dlg.lblSubjDesc->font().bold());
        QCOMPARE(dlg.findChild<QLineEdit*>("edtSubj")->geometry(), QRect(16, 32, 385, 21));
        QCOMPARE(dlg.findChild<QLabel*>("lblBodyDesc")->pos(), QPoint(16, 64));
        QVERIFY(dlg.lblBodyDesc->font().bold());
        QCOMPARE(dlg.findChild<QPlainTextEdit*>("mmBody")->geometry(), QRect(16, 80, 385, 153));
        QCOMPARE(dlg.findChild<TGradientButton*>("btnClr")->geometry(), QRect(16, 240, 100, 23));
        QCOMPARE(dlg.findChild<TGradientButton*>("btnOk")->geometry(), QRect(203, 10, 100, 25));
        QCOMPARE(dlg.btnOk->Glyph(), TButtonGlyph::Ok);
        QCOMPARE(dlg.findChild<TGradientButton*>("btnCancel")->geometry(), QRect(307, 10, 100, 25));
        QCOMPARE(dlg.btnCancel->Glyph(), TButtonGlyph::Cancel);
    }

    // Files another editor saved are shown as their author wrote them.
    void showsTheMailFiles_data()
    {
        QTest::addColumn<QByteArray>("subjectBytes");
        QTest::addColumn<QByteArray>("bodyBytes");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::newRow("UTF-16 LE, as written here")
            << Utf16Le("Gr\u00FC\u00DFe\r\n") << Utf16Le("Line one\r\nLine two\r\n") << "Gr\u00FC\u00DFe"
            << "Line one\nLine two";
        QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\x00S\x00\xE9\x00\n", 8)
                                   << QByteArray("\xFE\xFF\x20\xAC\x00\r\x00\n\x00x", 10) << "S\u00E9"
                                   << "\u20AC\nx";
        QTest::newRow("UTF-8 with its mark")
            << QByteArray("\xEF\xBB\xBF\xC5\xA0kola\r\n")
            << QByteArray("\xEF\xBB\xBF\xE2\x82\xAC 5\nna\xC3\xAFve") << "\u0160kola"
            << "\u20AC 5\nna\u00EFve";
        QTest::newRow("8-bit text") << QByteArray("Caf\xE9\r\nsecond line is not shown\r\n")
                                    << QByteArray("Gr\xFC\xDF"
                                                  "e\r\n\x80 10\r\n\r\nend")
                                    << "Caf\u00E9"
                                    << "Gr\u00FC\u00DFe\n\u20AC 10\n\nend";
        QTest::newRow("empty files") << QByteArray() << QByteArray() << QString() << QString();
        QTest::newRow("only the marks")
            << QByteArray("\xFF\xFE") << QByteArray("\xEF\xBB\xBF") << QString() << QString();
    }

    void showsTheMailFiles()
    {
        QFETCH(QByteArray, subjectBytes);
        QFETCH(QByteArray, bodyBytes);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QVERIFY(WriteBytes(SubjectFile(), subjectBytes));
        QVERIFY(WriteBytes(BodyFile(), bodyBytes));
        TMailEditor dlg;
        dlg.SetMailFolder(FDir.path());
        dlg.show();
        QCOMPARE(dlg.LoadError(), QString());
        QCOMPARE(dlg.edtSubj->text(), subject);
        QCOMPARE(dlg.mmBody->toPlainText(), body);
        QCOMPARE(dlg.Texts().Subject, subject);
        QCOMPARE(dlg.Texts().BodyLines, body.isEmpty() ? QStringList() : body.split(u'\n'));
    }

    // What the user typed comes back line by line; an empty memo has no lines at all.
    void reportsWhatWasTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("nothing") << "" << QStringList();
        QTest::newRow("one line") << "Hi" << QStringList{"Hi"};
        QTest::newRow("three lines") << "Dear Ann,\nsee the animation.\nBob"
                                     << QStringList{"Dear Ann,", "see the animation.", "Bob"};
        QTest::newRow("empty line between") << "a\n\nb" << QStringList{"a", "", "b"};
        QTest::newRow("ends with a line break") << "a\n" << QStringList{"a", ""};
    }

    void reportsWhatWasTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, lines);
        TMailEditor dlg;
        dlg.SetMailFolder(FDir.path());
        const int r = RunModal(dlg, [&] {
            dlg.mmBody->clear();
            dlg.mmBody->setFocus();
            QTest::keyClicks(dlg.mmBody, QString(typed).replace(u'\n', u'\r'));
            dlg.edtSubj->setFocus();
            dlg.edtSubj->selectAll();
            QTest::keyClicks(dlg.edtSubj, "New subject");
            QTest::keyClick(dlg.edtSubj, Qt::Key_Return);  // OK is the default button
        });
        QCOMPARE(r, int(QDialog::Accepted));
        QCOMPARE(dlg.Texts().Subject, QString("New subject"));
        QCOMPARE(dlg.Texts().BodyLines, lines);
    }

    // Clear All empties both fields and nothing else; Cancel leaves the files as they were,
    // and the next showing brings their texts back.
    void clearAllThenCancel()
    {
        const QByteArray subjectBefore = ReadBytes(SubjectFile());
        const QByteArray bodyBefore = ReadBytes(BodyFile());
        TMailEditor dlg;
        dlg.SetMailFolder(FDir.path());
        const int r = RunModal(dlg, [&] {
            QCOMPARE(dlg.edtSubj->text(), QString("Hello!"));
            QTest::mouseClick(dlg.btnClr, Qt::LeftButton);
            QCOMPARE(dlg.edtSubj->text(), QString());
            QCOMPARE(dlg.mmBody->toPlainText(), QString());
            QVERIFY(dlg.isVisible());
            QCOMPARE(ReadBytes(SubjectFile()), subjectBefore);
            QCOMPARE(ReadBytes(BodyFile()), bodyBefore);
            dlg.btnCancel->click();
        });
        QCOMPARE(r, int(QDialog::Rejected));
        QCOMPARE(ReadBytes(SubjectFile()), subjectBefore);
        QCOMPARE(ReadBytes(BodyFile()), bodyBefore);
        RunModal(dlg, [&] {
            QCOMPARE(dlg.edtSubj->text(), QString("Hello!"));
            QCOMPARE(dlg.mmBody->toPlainText(), QString("Here is my animation."));
            dlg.btnCancel->click();
        });
    }

    // Files changed while the editor was hidden show at its next showing.
    void everyShowingLoadsAnew()
    {
        TMailEditor dlg;
        dlg.SetMailFolder(FDir.path());
        dlg.show();
        dlg.edtSubj->setText("typed, never confirmed");
        dlg.hide();
        QVERIFY(WriteBytes(SubjectFile(), Utf16Le("Second\r\n")));
        dlg.show();
        QCOMPARE(dlg.edtSubj->text(), QString("Second"));
    }

    // A mail file that cannot be read: the editor tells why and closes itself at once.
    void unreadableFileClosesTheEditor_data()
    {
        QTest::addColumn<QString>("file");
        // A missing file is no error (the editor starts from the language's texts); a folder
        // in its place is, for root too.
        QTest::newRow("folder for subject") << "MailSubject.dat";
        QTest::newRow("folder for body") << "MailBody.dat";
    }

    void unreadableFileClosesTheEditor()
    {
        QFETCH(QString, file);
        const QString path = MakeUnusable(FDir.filePath(file), TUnusablePath::FolderInItsPlace);
        TMailEditor dlg;
        dlg.SetMailFolder(FDir.path());
        bool closedItself = false;
        const int r = RunModal(dlg, [&] {
            closedItself = QTest::qWaitFor([&] { return !dlg.isVisible(); });
            if (!closedItself)
                dlg.reject();  // never leave a test waiting for a person
        });
        QDir(path).removeRecursively();
        QVERIFY(closedItself);
        QCOMPARE(r, int(QDialog::Rejected));
        QVERIFY2(dlg.LoadError().contains(file), qPrintable(dlg.LoadError()));

        // Once the file is back, the editor works again.
        QDir(path).removeRecursively();
        init();
        dlg.show();
        QCOMPARE(dlg.LoadError(), QString());
        QCOMPARE(dlg.edtSubj->text(), QString("Hello!"));
    }

    // Before the first confirmed mail there are no mail files: the editor shows the texts
    // of the current language and writes nothing by itself.
    void missingFilesShowTheLanguagesTexts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("lastBodyLine");
        QTest::newRow("built-in") << QString() << "An animated GIF for you"
                                  << "Enjoy!";
        QTest::newRow("Indonesia") << "Indonesia"
                                   << "Sebuah GIF animasi untuk Anda"
                                   << "Selamat menikmati!";
    }

    void missingFilesShowTheLanguagesTexts()
    {
        QFETCH(QString, language);
        QFETCH(QString, subject);
        QFETCH(QString, lastBodyLine);
        if (!language.isEmpty())
            QVERIFY(LoadShippedLanguage(language));
        SetExeFileName({});
        QVERIFY(QFile::remove(SubjectFile()) && QFile::remove(BodyFile()));
        TMailEditor dlg;
        dlg.SetMailFolder(FDir.path());
        dlg.show();
        QCOMPARE(dlg.LoadError(), QString());
        QCOMPARE(dlg.edtSubj->text(), subject);
        const QStringList body = dlg.mmBody->toPlainText().split(u'\n');
        QCOMPARE(body.size(), 5);
        QCOMPARE(body[1], QString());
        QCOMPARE(body.last(), lastBodyLine);
        QVERIFY(!QFile::exists(SubjectFile()) && !QFile::exists(BodyFile()));
    }
};

QTEST_MAIN(TestMailEditor)
#include "test_mail_editor.moc"
