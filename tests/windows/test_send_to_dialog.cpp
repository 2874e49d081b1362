// The send-to dialog: its layout, texts read anew at every showing, the raised frame following
// the chosen way, and the choice kept between showings. Its texts in each language and their
// fit are checked with the other windows' in test_window_layouts.cpp.
#include "ApplicationSetup.h"
#include "GradientBox.h"
#include "GradientButton.h"
#include "LangStr.h"
#include "RunModal.h"
#include "SendToDialog.h"
#include "TextAndFileHelpers.h"
#include "WindowChecks.h"

#include <QFrame>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

// Each slot builds its own TSendToDialog, so no choice or position carries from one test to the
// next; the string table is the only shared state, and cleanup puts it back after every test.
class TestSendToDialog : public QObject {
    Q_OBJECT

    // A click on the radio button's caption, where a user aims.
    static void ClickWay(QRadioButton* way)
    {
        // An x of 8 lands inside the left end of the 337-pixel-wide button whatever the caption's
        // length, and half of the 17-pixel height gives a y of 8.
        QTest::mouseClick(way, Qt::LeftButton, {}, QPoint(8, way->height() / 2));
    }

private slots:
    void initTestCase() { SetUpApplication(); }
    // Runs after every test, so the caption set in textsReadAtEveryShowing cannot reach the tests
    // after it.
    void cleanup() { ResetStrings(); }

    void layout()
    {
        TSendToDialog dlg;
        QCOMPARE(dlg.objectName(), QString("frmSendConf"));
        QCOMPARE(dlg.size(), QSize(388, 243));
        // Equal minimum and maximum sizes mean the user cannot resize the dialog.
        QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
        QVERIFY(dlg.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(dlg.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(dlg.windowFlags() & Qt::WindowMaximizeButtonHint));

        QCOMPARE(dlg.findChild<QFrame*>("upperPanel"), dlg.upperPanel);
        QCOMPARE(dlg.upperPanel->geometry(), QRect(0, 0, 388, 197));
        QCOMPARE(dlg.findChild<QFrame*>("bottomPanel"), dlg.bottomPanel);
        // The panels stack with no gap: 197 + 46 = 243, the dialog's whole height.
        QCOMPARE(dlg.bottomPanel->geometry(), QRect(0, 197, 388, 46));
        QCOMPARE(dlg.findChild<TGradientBox*>("upperGradient"), dlg.upperGradient);
        QCOMPARE(dlg.upperGradient->geometry(), dlg.upperPanel->contentsRect());
        QVERIFY(dlg.upperGradient->TopToBottom());
        QCOMPARE(dlg.findChild<TGradientBox*>("bottomGradient"), dlg.bottomGradient);
        QCOMPARE(dlg.bottomGradient->geometry(), dlg.bottomPanel->contentsRect());
        // Both gradients fill their panels' contents but run in opposite directions, which these
        // two checks tell apart.
        QVERIFY(!dlg.bottomGradient->TopToBottom());

        QCOMPARE(dlg.findChild<QFrame*>("bvSel"), dlg.bvSel);
        // The frame top of 48 is 8 above rbSendMail at 56; the same 8 above rbSendDev at 120 gives
        // 112, the top used when the drive way is chosen.
        QCOMPARE(dlg.bvSel->geometry(), QRect(16, 48, 353, 57));
        QCOMPARE(dlg.bvSel->frameShadow(), QFrame::Raised);

        QCOMPARE(dlg.findChild<QLabel*>("lblSendDesc"), dlg.lblSendDesc);
        QVERIFY(dlg.lblSendDesc->font().bold());
        QCOMPARE(dlg.lblSendDesc->font().pixelSize(), 13);
        QCOMPARE(dlg.lblSendDesc->pos(), QPoint(16, 16));
        QCOMPARE(dlg.lblSendMailDesc->pos(), QPoint(40, 80));
        QCOMPARE(dlg.lblSendDevDesc->pos(), QPoint(40, 144));
        for (QRadioButton* way : {dlg.rbSendMail, dlg.rbSendDev}) {
            QVERIFY(way->font().bold());
            QCOMPARE(way->cursor().shape(), Qt::PointingHandCursor);
        }
        QCOMPARE(dlg.findChild<QRadioButton*>("rbSendMail")->geometry(), QRect(24, 56, 337, 17));
        QCOMPARE(dlg.findChild<QRadioButton*>("rbSendDev")->geometry(), QRect(24, 120, 337, 17));
        QVERIFY(dlg.rbSendMail->isChecked());
        QVERIFY(dlg.MailChosen());

        QCOMPARE(dlg.findChild<TGradientButton*>("btnOk"), dlg.btnOk);
        // These positions are within bottomPanel: OK ends at 276, Cancel starts 4 pixels later at
        // 280 and ends at 380, which leaves 8 to the 388-pixel edge.
        QCOMPARE(dlg.btnOk->geometry(), QRect(176, 10, 100, 25));
        QCOMPARE(dlg.btnOk->Glyph(), TButtonGlyph::Ok);
        QVERIFY(dlg.btnOk->isDefault());
        QCOMPARE(dlg.findChild<TGradientButton*>("btnCancel"), dlg.btnCancel);
        QCOMPARE(dlg.btnCancel->geometry(), QRect(280, 10, 100, 25));
        QCOMPARE(dlg.btnCancel->Glyph(), TButtonGlyph::Cancel);
    }

    // The frame and the controls over it lie above the gradient, not under it.
    void controlsAreDrawnOverTheGradient()
    {
        TSendToDialog dlg;
        dlg.show();
        for (QWidget* w :
             std::initializer_list<QWidget*>{dlg.bvSel, dlg.lblSendDesc, dlg.rbSendMail, dlg.lblSendMailDesc,
                                             dlg.rbSendDev, dlg.lblSendDevDesc}) {
            // childAt returns the topmost child at a point, so getting the gradient back would
            // mean this control lies beneath it.
            QVERIFY2(dlg.upperPanel->childAt(w->geometry().center()) != dlg.upperGradient,
                     qPrintable(w->objectName()));
        }
        QCOMPARE(dlg.bottomPanel->childAt(dlg.btnOk->geometry().center()), dlg.btnOk);
    }

    // A new language shows at the next showing.
    void textsReadAtEveryShowing()
    {
        TSendToDialog dlg;
        dlg.show();
        QCOMPARE(dlg.rbSendDev->text(), QString("Send to portable drive"));
        dlg.hide();
        SetStr(TStrId::frmSendConf_rbSendDev_Caption, "Ke drive");
        // The caption is changed while the dialog is hidden, so only a fresh reading at show can
        // bring in "Ke drive".
        dlg.show();
        QCOMPARE(dlg.rbSendDev->text(), QString("Ke drive"));
    }

    void centredOnTheMainWindow()
    {
        QWidget mainWindow;
        mainWindow.setGeometry(100, 80, 640, 640);
        mainWindow.show();
        TSendToDialog dlg(&mainWindow);
        dlg.show();
        const QPoint offset = dlg.frameGeometry().center() - mainWindow.frameGeometry().center();
        // A 1-pixel allowance covers rounding when an odd width or height is halved to centre the
        // dialog.
        QVERIFY2(offset.manhattanLength() <= 1,
                 qPrintable(QString("off by %1,%2").arg(offset.x()).arg(offset.y())));
    }

    // The raised frame marks the chosen way after each click, by mouse or keyboard, and the
    // dialog reports that way.
    void frameFollowsTheChoice_data()
    {
        QTest::addColumn<QString>("clicks");  // M: mail, D: drive, d: arrow key down, u: up
        QTest::addColumn<int>("frameTop");
        QTest::addColumn<bool>("mail");
        // With no click the dialog keeps its starting state from layout(): mail chosen and the
        // frame at 48.
        QTest::newRow("no click") << "" << 48 << true;
        QTest::newRow("drive") << "D" << 112 << false;
        QTest::newRow("drive, then mail") << "DM" << 48 << true;
        QTest::newRow("mail twice") << "MM" << 48 << true;
        QTest::newRow("drive twice") << "DMD" << 112 << false;
        QTest::newRow("arrow down") << "Md" << 112 << false;
        QTest::newRow("arrow up") << "Du" << 48 << true;
    }

    void frameFollowsTheChoice()
    {
        QFETCH(QString, clicks);
        QFETCH(int, frameTop);
        QFETCH(bool, mail);
        TSendToDialog dlg;
        // r is compared with QDialog result codes after the lambda's last click on OK ends the
        // dialog.
        const int r = RunModal(dlg, [&] {
            dlg.activateWindow();  // arrow keys move between the ways of the active window only
            QVERIFY(QTest::qWaitForWindowActive(&dlg));
            for (QChar c : clicks) {
                if (c == u'M')
                    ClickWay(dlg.rbSendMail);
                else if (c == u'D')
                    ClickWay(dlg.rbSendDev);
                else
                    QTest::keyClick(dlg.MailChosen() ? dlg.rbSendMail : dlg.rbSendDev,
                                    c == u'd' ? Qt::Key_Down : Qt::Key_Up);
            }
            QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        });
        QCOMPARE(r, int(QDialog::Accepted));
        // This is read after the dialog has closed, so the frame has to stay where the last choice
        // put it.
        QCOMPARE(dlg.bvSel->geometry(), QRect(16, frameTop, 353, 57));
        QCOMPARE(dlg.MailChosen(), mail);
        QCOMPARE(dlg.rbSendDev->isChecked(), !mail);
    }

    // Nothing resets the choice: not a new showing, not Cancel.
    void choiceStaysForTheNextShowing()
    {
        TSendToDialog dlg;
        RunModal(dlg, [&] {
            ClickWay(dlg.rbSendDev);
            // The first showing leaves the drive chosen and is accepted.
            dlg.btnOk->click();
        });
        int r = RunModal(dlg, [&] {
            QVERIFY(dlg.rbSendDev->isChecked());
            // The second showing starts where the first ended, with the drive checked and the
            // frame at 112.
            QCOMPARE(dlg.bvSel->y(), 112);
            ClickWay(dlg.rbSendMail);
            QCOMPARE(dlg.bvSel->y(), 48);
            dlg.btnCancel->click();
        });
        // Cancel gives Rejected, yet the mail choice made before it stays for the third showing.
        QCOMPARE(r, int(QDialog::Rejected));
        r = RunModal(dlg, [&] {
            QVERIFY(dlg.rbSendMail->isChecked());
            QCOMPARE(dlg.bvSel->y(), 48);
            // Return closes the dialog with Accepted only because btnOk is the default button, as
            // layout() checks.
            QTest::keyClick(&dlg, Qt::Key_Return);  // OK is the default button
        });
        QCOMPARE(r, int(QDialog::Accepted));
        QVERIFY(dlg.MailChosen());
    }
};

QTEST_MAIN(TestSendToDialog)
#include "test_send_to_dialog.moc"
