// The camera selection dialog: names listed in device order, the first one chosen at every
// show, texts from the UI string table shown whole and as the title, the choice reported to
// the caller.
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

class TestSelectCamera : public QObject {
    Q_OBJECT

    QStringList FNames{"Integrated Camera", "USB Webcam C270", "Test pattern"};

private slots:
    void initTestCase() { SetUpApplication(); }
    void cleanup() { ResetStrings(); }

    void texts_data()
    {
        QTest::addColumn<QString>("replacement");  // empty: the English defaults
        QTest::newRow("defaults") << QString();
        QTest::newRow("language file") << QString("Pilih");
    }

    void texts()
    {
        QFETCH(QString, replacement);
        if (!replacement.isEmpty()) {
            for (TStrId id :
                 {TStrId::frmSelCam_Caption, TStrId::frmSelCam_lblCamSel_Caption, TStrId::Ok, TStrId::Cancel})
                SetStr(id, ReplacedText(replacement, id));
        }
        const auto expected = [&](TStrId id, const char* english) {
            return ExpectedText(replacement, id, english);
        };
        TSelectCameraDialog dlg;
        dlg.show();
        // The caption alone, on the window and in the title bar the desktop draws.
        QCOMPARE(dlg.windowTitle(), expected(TStrId::frmSelCam_Caption, "Select Webcam"));
        QVERIFY(dlg.windowHandle());
        QCOMPARE(dlg.windowHandle()->title(), dlg.windowTitle());
        QCOMPARE(TitleShownByWindowSystem(dlg), dlg.windowTitle());
        QCOMPARE(dlg.lblCamSel->text(),
                 expected(TStrId::frmSelCam_lblCamSel_Caption, "Select webcam that do you want to use"));
        QCOMPARE(dlg.btnOk->text(), expected(TStrId::Ok, "&OK"));
        QCOMPARE(dlg.btnCancel->text(), expected(TStrId::Cancel, "&Cancel"));
        // The prompt is never cut off.
        QVERIFY(dlg.lblCamSel->width() >= dlg.lblCamSel->sizeHint().width());
        dlg.hide();
    }

    // Every caption is shown whole with the language files the program ships.
    void captionsFitInShippedLanguages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("English") << "English"
                                 << "&Cancel";
        QTest::newRow("Indonesia") << "Indonesia"
                                   << "&Batal";
    }

    void captionsFitInShippedLanguages()
    {
        QFETCH(QString, language);
        QFETCH(QString, cancel);
        QVERIFY(LoadShippedLanguage(language));
        SetExeFileNameW({});
        TSelectCameraDialog dlg;
        dlg.SetCamNamesSource([this] { return FNames; });
        dlg.show();
        QCOMPARE(dlg.btnCancel->text(), cancel);
        const QStringList clipped = ClippedCaptions(dlg);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join("; ")));
        // The prompt stays inside the dialog.
        QVERIFY(dlg.lblCamSel->geometry().right() < dlg.width());
        dlg.hide();
    }

    // OK and Cancel are the program's gradient buttons, each showing its own glyph.
    void buttonsShowTheirGlyphs()
    {
        TSelectCameraDialog dlg;
        dlg.show();
        for (TGradientButton* button : {dlg.btnOk, dlg.btnCancel}) {
            QVERIFY(!button->icon().isNull());
            const QImage shown = button->grab().toImage();
            const QImage glyph = button->icon().pixmap(button->iconSize()).toImage();
            QVERIFY2(FindPicture(shown, glyph).has_value(), qPrintable(button->objectName()));
        }
        // Two different pictures: the OK glyph is not on Cancel.
        QVERIFY(!FindPicture(dlg.btnCancel->grab().toImage(), dlg.btnOk->icon().pixmap(16).toImage()));
    }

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
        QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(dlg.windowFlags() & Qt::WindowSystemMenuHint));
        QVERIFY(!(dlg.windowFlags() & Qt::WindowMinimizeButtonHint));
    }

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
        dlg.show();
        QCOMPARE(dlg.cbxCam->count(), 0);
        QCOMPARE(dlg.SelectedIndex(), -1);
    }
};

QTEST_MAIN(TestSelectCamera)
#include "test_select_camera.moc"
