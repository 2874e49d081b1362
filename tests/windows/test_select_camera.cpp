// The camera selection dialog: names listed in device order, the first one chosen at every
// show, the choice reported to the caller. Its texts are checked with the other windows' in
// test_window_layouts.cpp.
#include "ApplicationSetup.h"
#include "GradientButton.h"
#include "LangStr.h"
#include "Language.h"
#include "MessageService.h"
#include "RunModal.h"
#include "SelectCameraDialog.h"
#include "TextAndFileHelpers.h"
#include "WindowChecks.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Each test builds its own dialog and feeds it camera names through SetCamNamesSource; FNames
// holds three names, so indices 0 to 2 are valid choices.
class TestSelectCamera : public QObject {
    Q_OBJECT

    QStringList FNames{"Integrated Camera", "USB Webcam C270", "Test pattern"};

private slots:
    void initTestCase() { SetUpApplication(); }
    // Qt Test calls cleanup after every test function, so ResetStrings runs between tests.
    void cleanup() { ResetStrings(); }

    // OK and Cancel are the program's gradient buttons, each showing its own glyph.
    void buttonsShowTheirGlyphs()
    {
        TSelectCameraDialog dlg;
        dlg.show();
        // Each button is grabbed as shown, and its icon, drawn at the button's icon size, must
        // appear somewhere in that grab; the object name is printed if it does not.
        for (TGradientButton* button : {dlg.btnOk, dlg.btnCancel}) {
            QVERIFY(!button->icon().isNull());
            const QImage shown = button->grab().toImage();
            const QImage glyph = button->icon().pixmap(button->iconSize()).toImage();
            QVERIFY2(FindPicture(shown, glyph).has_value(), qPrintable(button->objectName()));
        }
        // Two different pictures: the OK glyph is not on Cancel.
        QVERIFY(!FindPicture(dlg.btnCancel->grab().toImage(), dlg.btnOk->icon().pixmap(16).toImage()));
    }

    // The object names must match the members so that lookups by name with findChild find the same
    // widgets.
    void layout()
    {
        TSelectCameraDialog dlg;
        QCOMPARE(dlg.objectName(), QString("frmSelCam"));
        QCOMPARE(dlg.size(), QSize(291, 98));
        QVERIFY(!dlg.cbxCam->isEditable());
        QCOMPARE(dlg.findChild<QComboBox*>("cbxCam"), dlg.cbxCam);
        QCOMPARE(dlg.findChild<QPushButton*>("btnOk"), dlg.btnOk);
        QCOMPARE(dlg.findChild<QPushButton*>("btnCancel"), dlg.btnCancel);
        QCOMPARE(dlg.findChild<QLabel*>("lblCamSel"), dlg.lblCamSel);
        QVERIFY(dlg.lblCamSel->font().bold());
        // None of the three window hints may be set, so the title bar offers no close, system menu
        // or minimize.
        QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(dlg.windowFlags() & Qt::WindowSystemMenuHint));
        QVERIFY(!(dlg.windowFlags() & Qt::WindowMinimizeButtonHint));
    }

    // The "cancel" row still expects index 2: the combo's selection is what SelectedIndex reports,
    // whether the dialog was accepted or rejected.
    void choosingReturnsThePosition_data()
    {
        QTest::addColumn<int>("choice");  // -1: leave the selection as shown
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("index");
        QTest::newRow("OK without a change") << -1 << true << int(QDialog::Accepted) << 0;
        QTest::newRow("second camera") << 1 << true << int(QDialog::Accepted) << 1;
        QTest::newRow("last source") << 2 << true << int(QDialog::Accepted) << 2;
        QTest::newRow("cancel") << 2 << false << int(QDialog::Rejected) << 2;
    }

    void choosingReturnsThePosition()
    {
        QFETCH(int, choice);
        QFETCH(bool, ok);
        QFETCH(int, result);
        QFETCH(int, index);
        TSelectCameraDialog dlg;
        dlg.SetCamNamesSource([this] { return FNames; });
        // RunModal returns the dialog's result code, compared as an int with QDialog::Accepted or
        // QDialog::Rejected.
        const int r = RunModal(dlg, [&] {
            if (choice >= 0)
                dlg.cbxCam->setCurrentIndex(choice);
            QTest::mouseClick(ok ? dlg.btnOk : dlg.btnCancel, Qt::LeftButton);
        });
        QCOMPARE(r, result);
        QCOMPARE(dlg.SelectedIndex(), index);
    }

    void everyShowListsAnewAndSelectsTheFirst()
    {
        QStringList names = FNames;
        TSelectCameraDialog dlg;
        // names is captured by reference, so reassigning it before the second RunModal changes
        // what the source returns at that showing.
        dlg.SetCamNamesSource([&names] { return names; });
        RunModal(dlg, [&] {
            QStringList shown;
            for (int i = 0; i < dlg.cbxCam->count(); ++i)
                shown << dlg.cbxCam->itemText(i);
            QCOMPARE(shown, names);
            QCOMPARE(dlg.cbxCam->currentIndex(), 0);
            dlg.cbxCam->setCurrentIndex(2);
            dlg.btnOk->click();
        });
        QCOMPARE(dlg.SelectedIndex(), 2);

        // Two names after three: the second showing must list 2 entries with the first selected,
        // not keep the earlier list or the earlier choice of 2.
        names = {"Only camera", "Screen"};
        RunModal(dlg, [&] {
            QCOMPARE(dlg.cbxCam->count(), 2);
            QCOMPARE(dlg.cbxCam->itemText(1), QString("Screen"));
            QCOMPARE(dlg.cbxCam->currentIndex(), 0);
            dlg.btnCancel->click();
        });
    }

    void keyboardChoice()
    {
        TSelectCameraDialog dlg;
        dlg.SetCamNamesSource([this] { return FNames; });
        const int r = RunModal(dlg, [&] {
            dlg.cbxCam->setFocus();
            // Down moves the selection from the first entry, 0, to 1; Return then activates the
            // default button.
            QTest::keyClick(dlg.cbxCam, Qt::Key_Down);
            QTest::keyClick(&dlg, Qt::Key_Return);  // OK is the default button
        });
        QCOMPARE(r, int(QDialog::Accepted));
        QCOMPARE(dlg.SelectedIndex(), 1);
    }

    void emptyListSelectsNothing()
    {
        TSelectCameraDialog dlg;
        dlg.SetCamNamesSource([] { return QStringList(); });
        // A plain show() is enough here, since nothing needs clicking and no modal loop has to
        // end.
        dlg.show();
        QCOMPARE(dlg.cbxCam->count(), 0);
        // With no entries the combo has no current item, so SelectedIndex reports -1.
        QCOMPARE(dlg.SelectedIndex(), -1);
    }
};

QTEST_MAIN(TestSelectCamera)
#include "test_select_camera.moc"
