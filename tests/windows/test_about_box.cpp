// The about box and the splash: texts, facts, the credits page, the links, the keyword box, the
// hidden animation, and the pictures the program carries.
#include "AboutBox.h"
#include "AnimatedView.h"
#include "AppVersion.h"
#include "ApplicationSetup.h"
#include "GIFImage.h"
#include "GifProbe.h"
#include "GradientButton.h"
#include "LangStr.h"
#include "Language.h"
#include "MessageService.h"
#include "ProgramPictures.h"
#include "RunModal.h"
#include "SplashWindow.h"
#include "TextAndFileHelpers.h"
#include "WindowChecks.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QTimer>
#include <QtTest>

// Takes the URLs the program asks the desktop to open.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    // Makes this object the handler for mail and web schemes, so the desktop calls the Open slot
    // instead of starting a program. The destructor removes these handlers again.
    TUrlCatcher()
    {
        for (const char* scheme : {"mailto", "https", "http"})
            QDesktopServices::setUrlHandler(scheme, this, "Open");
    }
    ~TUrlCatcher() override
    {
        for (const char* scheme : {"mailto", "https", "http"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    // Each URL in the order it was requested.
    QList<QUrl> Urls;
public slots:
    void Open(const QUrl& url) { Urls << url; }
};

// Most tests run the box through RunModal, with a callback that inspects it while it is on screen.
class TestAboutBox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SetUpApplication(); }
    // Strings changed with SetStr in one test are reset, so they never reach the next.
    void cleanup() { ResetStrings(); }

    // Each row gives the typed answer, whether it asks the program to close, and the expected
    // reply. Matching is exact: a capitalised word or an empty answer gets the default reply.
    void keywordReplies_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("reply");
        QTest::newRow("love") << "nwvidunqzbf" << false
                              << "Don't worry about love, God will makes your love if possible :)";
        QTest::newRow("relationship")
            << "jihzggihd" << false << "Forget it and just make new relationship with other people :p";
        QTest::newRow("quality") << "quality" << false << "Quality! Not Quantity!";
        QTest::newRow("dev") << "dev" << false << "Developed by the Orvantek Pictova team.";
        QTest::newRow("long") << "wcgbyfoxhjdfsbqqufzboxykqrvhctvczjbenliqaqlxy" << false << "Damn 2 VAREVU!";
        QTest::newRow("receipe") << "receipe" << false << "Just using your brain man!";
        QTest::newRow("letter case counts") << "Quality" << false << "Nothing magic man!";
        QTest::newRow("Close is not close") << "Close" << false << "Nothing magic man!";
        QTest::newRow("empty") << "" << false << "Nothing magic man!";
        QTest::newRow("close") << "close" << true << "";
    }

    // Through the box: F9 opens the keyword box, the reply is a warning signed "... Says..".
    void keywordReplies()
    {
        QFETCH(QString, answer);
        QFETCH(bool, closes);
        QFETCH(QString, reply);
        TAboutBox box;
        int closeRequests = 0;
        // A counter replaces the close action, so the closing answer is counted instead of ending
        // the test program.
        box.SetCloseProgram([&] { ++closeRequests; });
        TDialogAnswerer answers;
        answers.Push(TDialogAnswer::Accept(answer));
        // F9 is sent while the box runs modally; the keyword box it opens is answered from the
        // queue.
        RunModal(box, [&] { QTest::keyClick(&box, Qt::Key_F9); });
        const auto requests = answers.Requests();
        QVERIFY(!requests.empty());
        QCOMPARE(requests[0].Kind, TDialogKind::Input);
        QCOMPARE(requests[0].Caption, QString("Get wise info"));
        QCOMPARE(requests[0].Text, QString("Type the possible value here!"));
        QCOMPARE(requests[0].Value, QString());
        QCOMPARE(closeRequests, closes ? 1 : 0);
        // A closing answer shows no reply, so only the input request is logged.
        if (closes) {
            QCOMPARE(requests.size(), size_t(1));
            return;
        }
        QCOMPARE(requests.size(), size_t(2));
        QCOMPARE(requests[1].Text, reply);
        QCOMPARE(requests[1].Caption, QString("Pictova Says.."));
        QCOMPARE(requests[1].Icon, TMsgIcon::Warning);
        // The reply is owned by the about box.
        QCOMPARE(requests[1].Owner, &box);
        QVERIFY(!ReplyToKeyword("orvantek").Text.isEmpty());
    }

    void cancelledKeywordBoxGivesTheDefaultReply()
    {
        TAboutBox box;
        TDialogAnswerer answers;
        // A cancelled keyword box still leads to a second request: the default reply.
        answers.Push(TDialogAnswer::Cancel());
        RunModal(box, [&] { box.OpenKeywordBox(); });
        QCOMPARE(answers.Requests().size(), size_t(2));
        QCOMPARE(answers.Requests()[1].Text, QString("Nothing magic man!"));
    }

    void memoryText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("text");
        // 2,097,152 KB is 2 GB in kilobytes. Digit grouping follows the default locale, a comma in
        // English and a dot in German; numbers below a thousand have none.
        QTest::newRow("2 GB, English") << "en_US" << quint64(2097152) * 1024 << "2,097,152 KB";
        QTest::newRow("2 GB, German") << "de_DE" << quint64(2097152) * 1024 << "2.097.152 KB";
        QTest::newRow("below a thousand") << "en_US" << quint64(512) * 1024 << "512 KB";
    }

    void memoryText()
    {
        QFETCH(QString, locale);
        QFETCH(quint64, bytes);
        QFETCH(QString, text);
        // Holds the current default and restores it before comparing, so a failing row does not
        // change the locale for the rows after it.
        const QLocale previous;
        QLocale::setDefault(QLocale(locale));
        const QString shown = MemoryText(bytes);
        QLocale::setDefault(previous);
        QCOMPARE(shown, text);
    }

    void operatingSystemText_data()
    {
        QTest::addColumn<QString>("release");
        QTest::addColumn<QString>("text");
        // The first two numbers give the version, the third the build (0 when absent), and the
        // text after the first dash the update. So "6.1.0-13-amd64" gives 6.1, build 0, update
        // 13-amd64.
        QTest::newRow("distribution kernel") << "6.1.0-13-amd64"
                                             << "Linux 6.1 (Build 0), Update 13-amd64.";
        QTest::newRow("plain numbers") << "6.18.44"
                                       << "Linux 6.18 (Build 44).";
        QTest::newRow("two numbers") << "5.15"
                                     << "Linux 5.15 (Build 0).";
        QTest::newRow("release candidate") << "6.7.0-rc3"
                                           << "Linux 6.7 (Build 0), Update rc3.";
    }

    void operatingSystemText()
    {
        QFETCH(QString, release);
        QFETCH(QString, text);
        QCOMPARE(OperatingSystemText("Linux", release), text);
    }

    // What the box shows: texts from the string table, product facts, this computer's facts.
    void shownTexts()
    {
        // Set before the box is built, so its caption comes from the string table.
        SetStr(TStrId::frmAbt_Caption, "Tentang");
        TAboutBox box;
        RunModal(box, [&] {
            QCOMPARE(box.windowTitle(), QString("Tentang"));
            QCOMPARE(TitleShownByWindowSystem(box), QString("Tentang"));
            QCOMPARE(box.ProductName->text(), QString("Orvantek Pictova"));
            QCOMPARE(box.Version->text(), "Version " + GetAppVer());
            QCOMPARE(box.PhysMemDesc->text(), QString("Physical Memory Available:"));
            QVERIFY(box.PhysMem->text().endsWith(" KB"));
            QVERIFY(box.FreeRes->text().endsWith(" %"));
            QVERIFY(box.OsName->text().startsWith("Linux "));
            QVERIFY(box.OsName->text().endsWith("."));
            QCOMPARE(box.lblMail->toolTip(), QString("Send eMail to ") + kContactMail);
            QCOMPARE(box.lblWeb->toolTip(), QString("Goto our website at ") + kWebAddress);
            QCOMPARE(box.btnOk->text(), QString("&OK"));
            QCOMPARE(box.imgLogo->pixmap().size(), QSize(256, 256));
            // The box opens at a fixed size.
            QCOMPARE(box.size(), QSize(626, 314));
        });
    }

    // The credits page takes the place of the two panels and back; every opening starts with
    // the panels. The text has its titles underlined with "_" of the same length.
    void creditsPage()
    {
        TAboutBox box;
        // The same box opened twice: credits shown during the first opening must not remain in the
        // second.
        RunModal(box, [&] {
            QVERIFY(box.pnlCredits->isHidden());
            box.btnCredits->click();
            QVERIFY(box.pnlCredits->isVisible());
            QVERIFY(box.productPanel->isHidden());
            QVERIFY(box.factsPanel->isHidden());
            QCOMPARE(box.btnCredits->text(), QString("&Credits"));
        });
        RunModal(box, [&] {
            QVERIFY(box.pnlCredits->isHidden());
            QVERIFY(box.productPanel->isVisible());
            QVERIFY(box.factsPanel->isVisible());
        });
        const QStringList lines = box.creds->toPlainText().split('\n');
        QCOMPARE(lines.value(0), QString("Orvantek Pictova"));
        int titles = 0;
        for (int i = 1; i < lines.size(); ++i) {
            // A line made only of underscores is a title's underline; it must be as long as the
            // line above it.
            if (!lines[i].isEmpty() && lines[i].count('_') == lines[i].size()) {
                QCOMPARE(lines[i].size(), lines[i - 1].size());
                ++titles;
            }
        }
        QCOMPARE(titles, 3);
        for (const char* library : {"Qt", "GStreamer", "xdg-utils"})
            QVERIFY2(box.creds->toPlainText().contains(library), library);
    }

    // The credits wrap at the memo's width: no line runs out of sight to the right.
    void creditsWrap()
    {
        TAboutBox box;
        RunModal(box, [&] {
            box.btnCredits->click();
            // The viewport width is the room for text. At least one line must be wider than that,
            // so the check really needs wrapping; then there is no horizontal scrolling and the
            // layout is no wider.
            const int room = box.creds->viewport()->width();
            int widest = 0;
            for (const QString& line : box.creds->toPlainText().split('\n'))
                widest = qMax(widest, box.creds->fontMetrics().horizontalAdvance(line));
            QVERIFY2(widest > room, "no credits line is long enough to need wrapping");
            QCOMPARE(box.creds->horizontalScrollBar()->maximum(), 0);
            QVERIFY(box.creds->document()->documentLayout()->documentSize().width() <= room);
        });
    }

    // OK has the focus when the box opens, so Enter closes it (and does not show the credits).
    void enterCloses()
    {
        TAboutBox box;
        const int result = RunModal(box, [&] {
            // Waits for activation, so the focus widget belongs to the box.
            QVERIFY(QTest::qWaitForWindowActive(&box));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box.btnOk));
            QVERIFY(box.btnOk->isDefault());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // Return on the focused OK accepts the box; the credits staying hidden shows the
            // credits button was not triggered.
            QVERIFY(box.pnlCredits->isHidden());
        });
        QCOMPARE(result, int(QDialog::Accepted));
    }

    // The credits file itself: 8-bit text with CR LF line ends.
    void creditsFileForm()
    {
        QFile file(":/pictova/Credits.txt");
        // Called before opening, since the resource must be registered before the QFile can open
        // it.
        CreditsText();  // registers the resources
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.endsWith("\r\n"));
        // Equal counts mean every line feed follows a carriage return; the file must also not
        // start with a UTF-8 byte order mark.
        QCOMPARE(bytes.count("\r\n"), bytes.count('\n'));
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    }

    void linksOpenWithTheDesktop()
    {
        TUrlCatcher catcher;
        TAboutBox box;
        RunModal(box, [&] {
            // Clicks each link label near its top-left corner.
            for (QLabel* link : {box.lblMail, box.lblWeb, box.lblUpd})
                QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, 2));
        });
        // The order of clicks: mail, website, update page.
        QCOMPARE(catcher.Urls, (QList<QUrl>{QUrl(QString("mailto:") + kContactMail), QUrl(kWebAddress),
                                            QUrl(kUpdatePage)}));
    }

    // Over a link it is bold (the others not); elsewhere none is bold; all stay underlined.
    void hoveringLinks()
    {
        TAboutBox box;
        RunModal(box, [&] {
            // Enter events are sent directly instead of moving the mouse. Entering one link makes
            // it bold and unbolds the one before; entering the panel unbolds all three.
            QEvent enter(QEvent::Enter);
            QCoreApplication::sendEvent(box.lblWeb, &enter);
            QVERIFY(box.lblWeb->font().bold());
            QVERIFY(!box.lblMail->font().bold());
            QCoreApplication::sendEvent(box.lblUpd, &enter);
            QVERIFY(box.lblUpd->font().bold());
            QVERIFY(!box.lblWeb->font().bold());
            QCoreApplication::sendEvent(box.productPanel, &enter);
            for (QLabel* link : {box.lblMail, box.lblWeb, box.lblUpd}) {
                QVERIFY(!link->font().bold());
                QVERIFY(link->font().underline());
            }
        });
    }

    // Ctrl-click on the logo's middle plays the animation; a plain click does nothing; the
    // next opening starts without it.
    void hiddenAnimation()
    {
        TAboutBox box;
        // The centre of the animation's place, moved into the logo label's coordinates by
        // subtracting the logo's position.
        const QPoint middle = box.burstView->geometry().center() - box.imgLogo->pos();
        RunModal(box, [&] {
            QTest::mouseClick(box.imgLogo, Qt::LeftButton, {}, middle);
            QVERIFY(box.burstView->isHidden());
            // Ctrl-click at the corner misses the animation's place, so only the last click, Ctrl
            // at the middle, starts it.
            QTest::mouseClick(box.imgLogo, Qt::LeftButton, Qt::ControlModifier, QPoint(2, 2));
            QVERIFY(box.burstView->isHidden());  // outside the animation's place
            QTest::mouseClick(box.imgLogo, Qt::LeftButton, Qt::ControlModifier, middle);
            QVERIFY(box.burstView->isVisible());
            QVERIFY(box.burstView->Picture());
            // 19 frames, as in the carried GIF that carriedPictures checks.
            QCOMPARE(box.burstView->Picture()->Images().Count(), 19);
        });
        // The picture is released once the modal run ends, and the next opening starts with the
        // view hidden.
        QVERIFY(!box.burstView->Picture());
        RunModal(box, [&] { QVERIFY(box.burstView->isHidden()); });
    }

    // The pictures the program carries, checked by giflib and Qt's readers.
    void carriedPictures()
    {
        const QImage logo = ProgramLogo();
        QCOMPARE(logo.size(), QSize(256, 256));
        // Three 8-bit channels with no alpha.
        QCOMPARE(logo.format(), QImage::Format_RGB888);
        QVERIFY(!ProgramIcon().isNull());
        QTemporaryFile file;
        QVERIFY(file.open());
        // ProbeGif reads a file, so the bytes go to a temporary file; closing it writes them out
        // before probing.
        file.write(CameraBurstGif());
        file.close();
        const TProbe probe = ProbeGif(file.fileName().toStdString());
        QVERIFY2(probe.Ok, probe.Error.c_str());
        // A logical screen of 96 by 90 pixels, 19 frames, and a loop.
        QCOMPARE(probe.ScreenWidth, 96);
        QCOMPARE(probe.ScreenHeight, 90);
        QCOMPARE(int(probe.Frames.size()), 19);
        QVERIFY(probe.Looping);
    }

    // The splash shows the logo in the middle of the desktop, fully faded in when it returns.
    void splash()
    {
        TSplashWindow splash;
        // ShowSplash returns with opacity already at 1.0. The 264-pixel square holds the 256-pixel
        // logo with a 4-pixel margin on each side.
        splash.ShowSplash(50);
        QVERIFY(splash.isVisible());
        QCOMPARE(splash.windowOpacity(), 1.0);
        QCOMPARE(splash.size(), QSize(264, 264));
        QCOMPARE(splash.imgSpl->geometry(), QRect(4, 4, 256, 256));
        QCOMPARE(splash.imgSpl->pixmap().toImage().convertToFormat(QImage::Format_RGB888), ProgramLogo());
        const QRect desktop = splash.screen()->geometry();
        // Centred on the screen's full geometry, not only its available area.
        QCOMPARE(splash.geometry().center(), desktop.center());
    }
};

// QTEST_MAIN provides main; the included moc file carries the meta-object code for the Q_OBJECT
// classes defined here.
QTEST_MAIN(TestAboutBox)
#include "test_about_box.moc"
