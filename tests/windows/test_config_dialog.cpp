// The configuration dialog against a fake main window: what every show reads (with the
// dialog's own defaults), the language and camera lists, the gallery choice, Browse, the
// integer boxes, what OK writes and the order in which it has the host apply it, Cancel
// leaving the file alone. Its texts and their fit are checked with the other windows' in
// test_window_layouts.cpp.
#include "ApplicationSetup.h"
#include "Config.h"
#include "ConfigDialog.h"
#include "FileBytes.h"
#include "GradientBox.h"
#include "GradientButton.h"
#include "IConfigHost.h"
#include "IniFile.h"
#include "LangStr.h"
#include "Language.h"
#include "MessageService.h"
#include "RunModal.h"
#include "SpinEdit.h"
#include "TextAndFileHelpers.h"
#include "WindowChecks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <climits>

namespace {

// Stands in for the main window: lists two cameras and notes each step OK asks of it,
// with what the program looked like at that moment.
class TFakeConfigHost : public IConfigHost {
public:
    QStringList Names{"Integrated Camera", "USB Webcam C270"};
    QStringList Calls;
    QString CaptionAtReload;          // the dialog caption entry when settings are read again
    QString LanguageInFileAtClose;    // "General"/"Language" when the camera is closed
    bool DialogVisibleAtShow = true;  // whether the dialog was still up when the window re-showed
    QWidget* Dialog = nullptr;

    QStringList CaptureDeviceNames() const override { return Names; }
    void CloseCamera() override
    {
        Calls << "CloseCamera";
        LanguageInFileAtClose = TIniFile(ConfigFileName()).ReadString("General", "Language", "<none>");
    }
    void ReloadSettings() override
    {
        Calls << "ReloadSettings";
        CaptionAtReload = Str(TStrId::frmCfg_Caption);
    }
    void ShowAgain() override
    {
        Calls << "ShowAgain";
        DialogVisibleAtShow = Dialog && Dialog->isVisible();
    }
    void ReopenCamera() override { Calls << "ReopenCamera"; }
};

const QStringList kApplySequence{"CloseCamera", "ReloadSettings", "ShowAgain", "ReopenCamera"};

}  // namespace

class TestConfigDialog : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    TFakeConfigHost FHost;
    // Answers what a test does not expect (OK without a language reports the missing
    // file), so nothing ever waits for a person.
    std::unique_ptr<TDialogAnswerer> FUnexpected;

    QString LangFolder() const { return FDir.path() + "/Lang/"; }

    // The program folder's own configuration: with it the folder stays portable even when
    // a case takes its Lang folder away.
    void WriteConfig(const QByteArray& text)
    {
        QFile ini(FDir.path() + "/pictova.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(text);
    }

    // The Lang folder beside the test's program holds exactly `names`, copies of the
    // shipped English file unless a shipped file has that name.
    void SetLanguageFiles(const QStringList& names)
    {
        QDir(LangFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(LangFolder()));
        const QString shipped = qEnvironmentVariable("PICTOVA_BIN_DIR") + "/Lang/";
        for (const QString& name : names) {
            const QString source =
                QFile::exists(shipped + name + ".ini") ? shipped + name + ".ini" : shipped + "English.ini";
            QVERIFY2(QFile::copy(source, LangFolder() + name + ".ini"), qPrintable(source));
        }
    }

    static QStringList Items(const QComboBox* box)
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }

    // Replaces the text of an integer box by typing `keys` into it.
    static void Type(TSpinEdit* box, const QString& keys)
    {
        box->SetText(QString());
        QTest::keyClicks(box, keys);
    }

    // A click where the user clicks a radio button: on its circle, not in the empty room
    // to the right of its caption.
    static void ClickCaption(QWidget* button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }

    std::unique_ptr<TConfigDialog> NewDialog()
    {
        auto dlg = std::make_unique<TConfigDialog>();
        dlg->SetHost(&FHost);
        FHost.Dialog = dlg.get();
        return dlg;
    }

private slots:
    void initTestCase()
    {
        SetUpApplication();
        QVERIFY(FDir.isValid());
        QVERIFY(QFile::exists(qEnvironmentVariable("PICTOVA_BIN_DIR") + "/Lang/Indonesia.ini"));
    }

    void init()
    {
        SetExeFileName(FDir.path() + "/pictova");
        QFile::remove(ConfigFileName());
        SetLanguageFiles({"English", "Indonesia"});
        FHost = TFakeConfigHost();
        FUnexpected = std::make_unique<TDialogAnswerer>();
    }

    void cleanup()
    {
        FUnexpected.reset();
        ResetStrings();
        SetDecimalSeparator(QChar());
    }

    void layout()
    {
        TConfigDialog dlg;
        QCOMPARE(dlg.objectName(), QString("frmCfg"));
        QCOMPARE(dlg.size(), QSize(460, 391));
        QVERIFY(dlg.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(dlg.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(dlg.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(dlg.pagesPanel->geometry(), QRect(0, 0, 460, 350));
        QCOMPARE(dlg.buttonPanel->geometry(), QRect(0, 350, 460, 41));
        QCOMPARE(dlg.pgcCfg->geometry(), dlg.pagesPanel->contentsRect());
        QCOMPARE(dlg.buttonGradient->geometry(), dlg.buttonPanel->contentsRect());
        QCOMPARE(dlg.btnOk->geometry(), QRect(245, 8, 100, 23));
        QCOMPARE(dlg.btnCancel->geometry(), QRect(349, 8, 100, 23));
        // The pages in order, each control on its page under its own name.
        QCOMPARE(dlg.pgcCfg->count(), 3);
        QCOMPARE(dlg.pgcCfg->widget(0), dlg.tbVid);
        QCOMPARE(dlg.pgcCfg->widget(1), dlg.tbGaly);
        QCOMPARE(dlg.pgcCfg->widget(2), dlg.tbLang);
        const auto on = [](QWidget* page, const char* name) { return page->findChild<QWidget*>(name); };
        for (const char* name : {"grpCapDev", "lblCapDevDesc", "cbxCam", "grpCapWnd", "lblWndW", "lblWndH",
                                 "spWndW", "spWndH", "cbxVsstr", "grpCapSet", "lblIdleSpeed", "spIdleSpd"})
            QVERIFY2(on(dlg.tbVid, name), name);
        for (const char* name : {"grpGalySet", "lblGalySetDesc", "rdAppdir", "rdCusdir", "edtGally",
                                 "btnBrowse", "grpFileSet", "cbxOptimize", "lblTolerance", "spTolerance",
                                 "cbxBestColors", "cbxDither", "cbxMaxSize", "spMaxSize", "lblMaxSizeUnit"})
            QVERIFY2(on(dlg.tbGaly, name), name);
        for (const char* name : {"grpLangSet", "lblLangSetDesc", "cbxLang"})
            QVERIFY2(on(dlg.tbLang, name), name);
        QCOMPARE(dlg.cbxCam->geometry(), QRect(16, 40, 265, 21));
        QCOMPARE(dlg.spWndH->geometry(), QRect(120, 40, 81, 22));
        QCOMPARE(dlg.grpCapSet->geometry(), QRect(8, 208, 433, 81));
        QCOMPARE(dlg.edtGally->geometry(), QRect(32, 96, 265, 21));
        QCOMPARE(dlg.btnBrowse->geometry(), QRect(304, 96, 100, 17));
        QCOMPARE(dlg.cbxLang->geometry(), QRect(16, 48, 249, 21));
        // Drop-down lists only: nothing can be typed into them.
        QVERIFY(!dlg.cbxCam->isEditable());
        QVERIFY(!dlg.cbxLang->isEditable());
        // Every group box fits on its page.
        dlg.show();
        for (QWidget* page : {dlg.tbVid, dlg.tbGaly, dlg.tbLang}) {
            dlg.pgcCfg->setCurrentWidget(page);
            for (const QGroupBox* group : page->findChildren<QGroupBox*>())
                QVERIFY2(page->rect().contains(group->geometry()), qPrintable(group->objectName()));
        }
    }

    // Without the dialog's keys (no file, or one with only the main window's keys) the
    // dialog shows its own defaults, and showing writes nothing.
    void defaults_data()
    {
        QTest::addColumn<QByteArray>("file");  // empty: no file
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("main window's keys only")
            << QByteArray("[Sources]\nTest pattern=videotestsrc\n[General]\nCaptureFrameRate=5\n"
                          "EnableFrameLimit=0\nFrameLimitRate=15\nUseCompression=1\n");
    }

    void defaults()
    {
        QFETCH(QByteArray, file);
        if (!file.isEmpty())
            WriteConfig(file);
        auto dlg = NewDialog();
        dlg->show();
        QCOMPARE(dlg->pgcCfg->currentWidget(), dlg->tbVid);
        QCOMPARE(Items(dlg->cbxCam), FHost.Names);
        QCOMPARE(dlg->cbxCam->currentIndex(), 0);
        QCOMPARE(dlg->spWndW->text(), QString("0"));
        QCOMPARE(dlg->spWndH->text(), QString("0"));
        QVERIFY(dlg->cbxVsstr->isChecked());
        QCOMPARE(dlg->spIdleSpd->text(), QString("-1"));
        QVERIFY(dlg->rdAppdir->isChecked());
        QVERIFY(!dlg->rdCusdir->isChecked());
        QCOMPARE(dlg->edtGally->text(), FDir.path() + "/Gallery/");
        QVERIFY(!dlg->edtGally->isEnabled());
        QVERIFY(!dlg->btnBrowse->isEnabled());
        QCOMPARE(Items(dlg->cbxLang), QStringList({"English", "Indonesia"}));
        QCOMPARE(dlg->cbxLang->currentIndex(), -1);
        dlg->hide();
        QCOMPARE(ReadBytes(ConfigFileName()), file.isEmpty() ? QByteArray("<unreadable>") : file);
        QVERIFY(FHost.Calls.isEmpty());
    }

    // The stored camera position selects that device; one outside the list selects nothing,
    // and OK then stores -1.
    void cameraIndex_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("selected");
        QTest::newRow("first") << "0" << 0;
        QTest::newRow("second") << "1" << 1;
        QTest::newRow("hexadecimal") << "0x1" << 1;
        QTest::newRow("past the list") << "2" << -1;
        QTest::newRow("none chosen") << "-1" << -1;
        QTest::newRow("not a number") << "first" << 0;  // unreadable: the default
    }

    void cameraIndex()
    {
        QFETCH(QString, stored);
        QFETCH(int, selected);
        WriteConfig("[Camera]\nIndex=" + stored.toUtf8() + "\n");
        auto dlg = NewDialog();
        const int result = RunModal(*dlg, [&] {
            QCOMPARE(dlg->cbxCam->currentIndex(), selected);
            dlg->btnOk->click();
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(TIniFile(ConfigFileName()).ReadString("Camera", "Index", "?"), QString::number(selected));
    }

    // The stored language selects the file of exactly that name, letter case included.
    // Without a match nothing is selected and OK keeps the language in use (an empty name
    // would make every start look for "Lang/.ini"); a stored name without a file is then
    // still reported by the reload.
    void languageSelection_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("selected");  // empty: no selection
        QTest::addColumn<QString>("kept");      // what OK stores
        QTest::addColumn<bool>("reported");     // the reload says the file is not found
        const QStringList shipped{"English", "Indonesia"};
        QTest::newRow("exact name") << shipped << "Indonesia"
                                    << "Indonesia"
                                    << "Indonesia" << false;
        QTest::newRow("other letter case") << shipped << "indonesia" << QString() << "indonesia" << true;
        QTest::newRow("empty name") << shipped << QString() << QString() << "Indonesia" << false;
        QTest::newRow("two files differing in case") << QStringList{"English", "english"} << "english"
                                                     << "english"
                                                     << "english" << false;
        QTest::newRow("no language files") << QStringList() << "English" << QString() << "English" << true;
    }

    void languageSelection()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, stored);
        QFETCH(QString, selected);
        QFETCH(QString, kept);
        QFETCH(bool, reported);
        SetLanguageFiles(files);
        if (files.isEmpty())
            QDir(LangFolder()).removeRecursively();
        WriteConfig("[General]\nLanguage=" + stored.toUtf8() + "\n");
        auto dlg = NewDialog();
        TDialogAnswerer answers;
        RunModal(*dlg, [&] {
            QCOMPARE(Items(dlg->cbxLang).size(), files.size());
            QCOMPARE(dlg->cbxLang->currentIndex(),
                     selected.isEmpty() ? -1 : Items(dlg->cbxLang).indexOf(selected));
            QCOMPARE(dlg->cbxLang->currentIndex() >= 0 ? dlg->cbxLang->currentText() : QString(), selected);
            dlg->btnOk->click();
        });
        QCOMPARE(TIniFile(ConfigFileName()).ReadString("General", "Language", "?"), kept);
        QCOMPARE(FHost.Calls, kApplySequence);
        const auto requests = answers.Requests();
        if (reported) {
            // The texts stay.
            QCOMPARE(int(requests.size()), 1);
            QCOMPARE(requests[0].Text, LanguageNotFoundText(LangFolder() + kept + ".ini"));
            QCOMPARE(requests[0].Icon, TMsgIcon::Information);
            QCOMPARE(Str(TStrId::frmCfg_Caption), QString("Configuration"));
        } else {
            QVERIFY(requests.empty());
        }
    }

    // Only "Other location" lets the path be edited or browsed; the path is kept and stored
    // whichever is chosen.
    void galleryChoice_data()
    {
        QTest::addColumn<bool>("storedInAppDir");
        QTest::addColumn<bool>("finallyInAppDir");
        QTest::newRow("application folder, other location, back") << true << true;
        QTest::newRow("application folder to other location") << true << false;
        QTest::newRow("other location stored") << false << false;
    }

    // The default gallery's choice names where it is: beside the program when portable, the
    // pictures folder when installed (where the path box shows it too, in either language).
    void galleryDefaultFollowsTheLayout()
    {
        QTemporaryDir root;
        QVERIFY(QDir().mkpath(root.path() + "/usr/bin"));
        const QByteArray savedHome = qgetenv("HOME"), savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(root.path() + "/home"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.path() + "/home/.config"));
        QStringList captions, paths;
        for (const QString& language : {QString("English"), QString("Indonesia")}) {
            QVERIFY(LoadShippedLanguage(language));
            for (const QString& exe : {FDir.path() + "/pictova", root.path() + "/usr/bin/pictova"}) {
                SetExeFileName(exe);
                auto dlg = NewDialog();
                RunModal(*dlg, [&] {
                    captions << dlg->rdAppdir->text();
                    paths << dlg->edtGally->text();
                    dlg->btnCancel->click();
                });
            }
        }
        SetExeFileName(FDir.path() + "/pictova");
        qputenv("HOME", savedHome);
        qputenv("XDG_CONFIG_HOME", savedConfig);
        QCOMPARE(captions, QStringList({"In application folder", "In the Pictures folder",
                                        "Di folder aplikasi", "Di folder Gambar"}));
        const QString pictures = root.path() + "/home/Pictures/Pictova/";
        QCOMPARE(paths,
                 QStringList({FDir.path() + "/Gallery/", pictures, FDir.path() + "/Gallery/", pictures}));
    }

    void galleryChoice()
    {
        QFETCH(bool, storedInAppDir);
        QFETCH(bool, finallyInAppDir);
        WriteConfig(QByteArray("[Gallery]\nCustomGalleryPath=/srv/old gifs\nSaveInAppDir=")
                    + (storedInAppDir ? "1" : "0") + "\n");
        auto dlg = NewDialog();
        RunModal(*dlg, [&] {
            QCOMPARE(dlg->edtGally->text(), QString("/srv/old gifs"));
            QCOMPARE(dlg->rdCusdir->isChecked(), !storedInAppDir);
            QCOMPARE(dlg->edtGally->isEnabled(), !storedInAppDir);
            QCOMPARE(dlg->btnBrowse->isEnabled(), !storedInAppDir);
            dlg->pgcCfg->setCurrentWidget(dlg->tbGaly);
            ClickCaption(dlg->rdCusdir);
            QVERIFY(dlg->rdCusdir->isChecked() && !dlg->rdAppdir->isChecked());
            QVERIFY(dlg->edtGally->isEnabled());
            QVERIFY(dlg->btnBrowse->isEnabled());
            dlg->edtGally->setText("/data/my gifs");
            if (finallyInAppDir) {
                ClickCaption(dlg->rdAppdir);
                QVERIFY(!dlg->edtGally->isEnabled());
                QVERIFY(!dlg->btnBrowse->isEnabled());
                QCOMPARE(dlg->edtGally->text(), QString("/data/my gifs"));
            }
            dlg->btnOk->click();
        });
        const TIniFile ini(ConfigFileName());
        QCOMPARE(ini.ReadString("Gallery", "CustomGalleryPath", "?"), QString("/data/my gifs"));
        QCOMPARE(ini.ReadString("Gallery", "SaveInAppDir", "?"), QString(finallyInAppDir ? "1" : "0"));
    }

    // The folder chosen with Browse goes into the path box as the folder dialog returns it;
    // Cancel leaves the box alone.
    void browse_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("shown");
        QTest::newRow("folder") << true << "/media/usb/My Gifs"
                                << "/media/usb/My Gifs";
        QTest::newRow("trailing slash") << true << "/media/usb/"
                                        << "/media/usb";
        QTest::newRow("cancelled") << false << QString() << "/srv/old";
    }

    void browse()
    {
        QFETCH(bool, accept);
        QFETCH(QString, chosen);
        QFETCH(QString, shown);
        WriteConfig("[Gallery]\nCustomGalleryPath=/srv/old\nSaveInAppDir=0\n[General]\nLanguage=English\n");
        auto dlg = NewDialog();
        TDialogAnswerer answers;
        answers.Push(accept ? TDialogAnswer::Accept(chosen) : TDialogAnswer::Cancel());
        RunModal(*dlg, [&] {
            dlg->pgcCfg->setCurrentWidget(dlg->tbGaly);
            QTest::mouseClick(dlg->btnBrowse, Qt::LeftButton);
            QCOMPARE(dlg->edtGally->text(), shown);
            dlg->btnOk->click();
        });
        const auto requests = answers.Requests();
        QCOMPARE(int(requests.size()), 1);
        QCOMPARE(requests[0].Kind, TDialogKind::Folder);
        QCOMPARE(requests[0].Caption, QString("Select the location of Gallery."));
        QCOMPARE(TIniFile(ConfigFileName()).ReadString("Gallery", "CustomGalleryPath", "?"), shown);
    }

    // The integer boxes take digits, signs and the decimal separator as keys and nothing
    // else; whatever they hold that is no whole number is stored as 0.
    void integerBoxes_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("stored");
        const QChar point(u'.'), comma(u',');
        QTest::newRow("number") << "320" << point << "320" << 320;
        QTest::newRow("negative") << "-5" << point << "-5" << -5;
        QTest::newRow("plus sign") << "+7" << point << "+7" << 7;
        QTest::newRow("letters refused") << "1a2b" << point << "12" << 12;
        QTest::newRow("decimal point") << "7.5" << point << "7.5" << 0;
        QTest::newRow("decimal comma") << "7,5" << comma << "7,5" << 0;
        QTest::newRow("point under a comma separator") << "7.5" << comma << "75" << 75;
        QTest::newRow("signs only") << "--" << point << "--" << 0;
        QTest::newRow("empty") << "" << point << "" << 0;
        QTest::newRow("beyond 32 bits") << "4294967296" << point << "4294967296" << 0;
        QTest::newRow("lowest") << "-2147483648" << point << "-2147483648" << INT_MIN;
    }

    void integerBoxes()
    {
        QFETCH(QString, keys);
        QFETCH(QChar, separator);
        QFETCH(QString, shown);
        QFETCH(int, stored);
        SetDecimalSeparator(separator);
        auto dlg = NewDialog();
        RunModal(*dlg, [&] {
            for (TSpinEdit* box : {dlg->spWndW, dlg->spWndH, dlg->spIdleSpd}) {
                Type(box, keys);
                QCOMPARE(box->text(), shown);
            }
            dlg->btnOk->click();
        });
        const TIniFile ini(ConfigFileName());
        QCOMPARE(ini.ReadInteger("Video", "Width", 12345), stored);
        QCOMPARE(ini.ReadInteger("Video", "Height", 12345), stored);
        QCOMPARE(ini.ReadInteger("Video", "IdleSpeed", 12345), stored);
    }

    // The arrows count from the value the text reads as, without limits.
    void integerBoxArrows()
    {
        TSpinEdit box;
        box.SetText("-1");
        QTest::keyClick(&box, Qt::Key_Up);
        QCOMPARE(box.text(), QString("0"));
        QTest::keyClick(&box, Qt::Key_Up);
        QCOMPARE(box.Value(), 1);
        box.SetText("1.5");  // reads as 0
        QTest::keyClick(&box, Qt::Key_Down);
        QCOMPARE(box.text(), QString("-1"));
        box.SetValue(INT_MAX);
        QTest::keyClick(&box, Qt::Key_Up);
        QCOMPARE(box.Value(), INT_MAX);
        box.SetValue(INT_MIN);
        QTest::keyClick(&box, Qt::Key_Down);
        QCOMPARE(box.Value(), INT_MIN);
    }

    // Cancel, the close box and Escape leave the file's bytes alone and apply nothing; the
    // next show displays the stored values again.
    void cancelChangesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel button") << "cancel";
        QTest::newRow("close box") << "close";
        QTest::newRow("Escape") << "escape";
    }

    void cancelChangesNothing()
    {
        QFETCH(QString, how);
        const QByteArray stored("[Camera]\nIndex=1\n[Video]\nWidth=320\nHeight=240\n"
                                "ShowVideoConfigurationOnStartup=0\nIdleSpeed=15\n[Gallery]\n"
                                "CustomGalleryPath=/srv/gifs\nSaveInAppDir=1\n[General]\nLanguage=English\n");
        WriteConfig(stored);
        auto dlg = NewDialog();
        const int result = RunModal(*dlg, [&] {
            dlg->cbxCam->setCurrentIndex(0);
            Type(dlg->spWndW, "800");
            Type(dlg->spWndH, "600");
            dlg->cbxVsstr->setChecked(true);
            Type(dlg->spIdleSpd, "30");
            dlg->rdCusdir->click();
            dlg->edtGally->setText("/elsewhere");
            dlg->cbxLang->setCurrentIndex(1);
            if (how == "cancel")
                QTest::mouseClick(dlg->btnCancel, Qt::LeftButton);
            else if (how == "close")
                dlg->close();
            else
                QTest::keyClick(dlg.get(), Qt::Key_Escape);
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(ReadBytes(ConfigFileName()), stored);
        QVERIFY(FHost.Calls.isEmpty());

        RunModal(*dlg, [&] {
            QCOMPARE(dlg->cbxCam->currentIndex(), 1);
            QCOMPARE(dlg->spWndW->text(), QString("320"));
            QCOMPARE(dlg->spWndH->text(), QString("240"));
            QVERIFY(!dlg->cbxVsstr->isChecked());
            QCOMPARE(dlg->spIdleSpd->text(), QString("15"));
            QVERIFY(dlg->rdAppdir->isChecked());
            QCOMPARE(dlg->edtGally->text(), QString("/srv/gifs"));
            QCOMPARE(dlg->cbxLang->currentText(), QString("English"));
        });
    }

    // A new file holds exactly the dialog's keys, in their order.
    void okWritesTheKeysInOrder()
    {
        auto dlg = NewDialog();
        RunModal(*dlg, [&] {
            dlg->cbxCam->setCurrentIndex(1);
            Type(dlg->spWndW, "320");
            Type(dlg->spWndH, "240");
            dlg->cbxVsstr->setChecked(false);
            Type(dlg->spIdleSpd, "15");
            dlg->rdCusdir->click();
            dlg->edtGally->setText("/data/gifs");
            dlg->cbxLang->setCurrentText("English");
            dlg->btnOk->click();
        });
        QCOMPARE(ReadBytes(ConfigFileName()),
                 QByteArray("[Camera]\nIndex=1\n[Video]\nWidth=320\nHeight=240\n"
                            "ShowVideoConfigurationOnStartup=0\nIdleSpeed=15\n[Gallery]\n"
                            "CustomGalleryPath=/data/gifs\nSaveInAppDir=0\n[General]\nLanguage=English\n"
                            "[Animation]\nOptimizeForSize=0\nOptimizeTolerance=0\nBestColors=0\n"
                            "BestColorsDither=0\nMaxFileSizeMB=0\n"));
    }

    // The file options: shown as stored, the tolerance and dithering usable only with their
    // option, the tolerance box limited to 0..32, and OK stores what the boxes hold.
    void fileOptions()
    {
        WriteConfig(
            "[Animation]\nOptimizeForSize=0\nOptimizeTolerance=40\nBestColors=1\nBestColorsDither=1\n");
        auto dlg = NewDialog();
        RunModal(*dlg, [&] {
            QVERIFY(!dlg->cbxOptimize->isChecked());
            QCOMPARE(dlg->spTolerance->value(), 32);
            QVERIFY(!dlg->spTolerance->isEnabled());
            QVERIFY(dlg->cbxBestColors->isChecked());
            QVERIFY(dlg->cbxDither->isEnabled() && dlg->cbxDither->isChecked());
            dlg->cbxOptimize->click();
            QVERIFY(dlg->spTolerance->isEnabled());
            dlg->spTolerance->setValue(99);
            QCOMPARE(dlg->spTolerance->value(), 32);
            dlg->spTolerance->setValue(6);
            dlg->cbxBestColors->click();
            QVERIFY(!dlg->cbxDither->isEnabled());
            dlg->btnOk->click();
        });
        const TOutputSettings stored = ReadOutputSettings();
        QVERIFY(stored.OptimizeForSize);
        QCOMPARE(stored.OptimizeTolerance, 6);
        QVERIFY(!stored.BestColors);
        QVERIFY(stored.BestColorsDither);  // kept as set, used only with best colours
    }

    // "Keep files under ... MB": off by default; shown as stored (a value the file cannot mean
    // is no limit), the size usable only when ticked, and OK stores the size or 0 for off.
    void maxFileSize_data()
    {
        QTest::addColumn<QByteArray>("stored");  // the key's line, empty: no key
        QTest::addColumn<bool>("shownTicked");
        QTest::addColumn<double>("shownMB");
        QTest::addColumn<bool>("tick");      // the box as OK finds it
        QTest::addColumn<QString>("typed");  // typed into the size box, empty: left as shown
        QTest::addColumn<QString>("written");
        QTest::newRow("no key, left off") << QByteArray() << false << 8.0 << false << ""
                                          << "0";
        QTest::newRow("no key, ticked") << QByteArray() << false << 8.0 << true << ""
                                        << "8";
        QTest::newRow("stored, kept") << QByteArray("MaxFileSizeMB=2.5") << true << 2.5 << true << ""
                                      << "2.5";
        QTest::newRow("stored, changed") << QByteArray("MaxFileSizeMB=2.5") << true << 2.5 << true << "0.5"
                                         << "0.5";
        QTest::newRow("stored, turned off") << QByteArray("MaxFileSizeMB=16") << true << 16.0 << false << ""
                                            << "0";
        QTest::newRow("negative is off") << QByteArray("MaxFileSizeMB=-3") << false << 8.0 << false << ""
                                         << "0";
        QTest::newRow("words are off") << QByteArray("MaxFileSizeMB=big") << false << 8.0 << false << ""
                                       << "0";
    }
    void maxFileSize()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, shownTicked);
        QFETCH(double, shownMB);
        QFETCH(bool, tick);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        WriteConfig("[Animation]\n" + stored + "\n");
        auto dlg = NewDialog();
        RunModal(*dlg, [&] {
            QCOMPARE(dlg->cbxMaxSize->isChecked(), shownTicked);
            QCOMPARE(dlg->spMaxSize->value(), shownMB);
            QCOMPARE(dlg->spMaxSize->isEnabled(), shownTicked);
            QCOMPARE(dlg->lblMaxSizeUnit->isEnabled(), shownTicked);
            if (dlg->cbxMaxSize->isChecked() != tick)
                dlg->cbxMaxSize->click();
            QCOMPARE(dlg->spMaxSize->isEnabled(), tick);
            if (!typed.isEmpty()) {
                dlg->spMaxSize->selectAll();
                QTest::keyClicks(dlg->spMaxSize, typed);
            }
            dlg->btnOk->click();
        });
        QCOMPARE(TIniFile(ConfigFileName()).ReadString("Animation", "MaxFileSizeMB", "?"), written);
    }

    // In a file that has other keys, OK replaces or adds only its own and leaves the rest.
    void okKeepsTheOtherKeys()
    {
        WriteConfig("[Sources]\nTest pattern=videotestsrc pattern=smpte\n[Video]\nIdleSpeed=50\n"
                    "[General]\nCaptureFrameRate=7.5\nLanguage=English\nPreviewAfterCapture=1\n");
        auto dlg = NewDialog();
        RunModal(*dlg, [&] {
            Type(dlg->spIdleSpd, "12");
            dlg->cbxLang->setCurrentText("Indonesia");
            dlg->btnOk->click();
        });
        const TIniFile ini(ConfigFileName());
        QCOMPARE(ini.ReadSection("Sources"), QStringList({"Test pattern"}));
        QCOMPARE(ini.ReadString("Sources", "Test pattern", "?"), QString("videotestsrc pattern=smpte"));
        QCOMPARE(ini.ReadSection("Camera"), QStringList({"Index"}));
        QCOMPARE(ini.ReadSection("Video"),
                 QStringList({"IdleSpeed", "Width", "Height", "ShowVideoConfigurationOnStartup"}));
        QCOMPARE(ini.ReadInteger("Video", "IdleSpeed", 0), 12);
        QCOMPARE(ini.ReadSection("Gallery"), QStringList({"CustomGalleryPath", "SaveInAppDir"}));
        QCOMPARE(ini.ReadSection("General"),
                 QStringList({"CaptureFrameRate", "Language", "PreviewAfterCapture"}));
        QCOMPARE(ini.ReadString("General", "CaptureFrameRate", "?"), QString("7.5"));
        QCOMPARE(ini.ReadString("General", "Language", "?"), QString("Indonesia"));
        QCOMPARE(ini.ReadSection("Animation"),
                 QStringList({"OptimizeForSize", "OptimizeTolerance", "BestColors", "BestColorsDither",
                              "MaxFileSizeMB"}));
    }

    // OK stores first, then the host closes the camera, the new language is loaded, the
    // host reads its settings and shows itself again (this dialog already gone) and reopens
    // the camera; also when nothing was changed. The new language shows at the next show.
    void okAppliesInOrder_data()
    {
        QTest::addColumn<QString>("choose");  // empty: leave the language as stored
        QTest::addColumn<QString>("caption");
        QTest::newRow("unchanged values") << QString() << "Configuration";
        QTest::newRow("Indonesia chosen") << "Indonesia"
                                          << "Konfigurasi";
    }

    void okAppliesInOrder()
    {
        QFETCH(QString, choose);
        QFETCH(QString, caption);
        WriteConfig("[General]\nLanguage=English\n");
        auto dlg = NewDialog();
        TDialogAnswerer answers;
        const int result = RunModal(*dlg, [&] {
            if (!choose.isEmpty())
                dlg->cbxLang->setCurrentText(choose);
            QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(FHost.Calls, kApplySequence);
        QCOMPARE(FHost.LanguageInFileAtClose, choose.isEmpty() ? QString("English") : choose);
        QCOMPARE(FHost.CaptionAtReload, caption);
        QVERIFY(!FHost.DialogVisibleAtShow);
        QVERIFY(answers.Requests().empty());

        RunModal(*dlg, [&] {
            QCOMPARE(dlg->windowTitle(), caption);
            QCOMPARE(dlg->pgcCfg->tabText(1), Str(TStrId::frmCfg_tbGaly_Caption));
            QCOMPARE(dlg->btnCancel->text(), QString(choose.isEmpty() ? "&Cancel" : "&Batal"));
        });
    }

    // A configuration file that cannot be written is reported; the dialog stays open and
    // nothing is applied, so the camera keeps running.
    void unwritableFileKeepsTheDialogOpen()
    {
        QVERIFY(QDir().mkdir(ConfigFileName()));  // a folder in the file's place
        auto dlg = NewDialog();
        TDialogAnswerer answers;
        bool stillOpen = false;
        const int result = RunModal(*dlg, [&] {
            dlg->btnOk->click();
            stillOpen = dlg->isVisible();
        });
        QVERIFY(QDir().rmdir(ConfigFileName()));
        QVERIFY(stillOpen);
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(FHost.Calls.isEmpty());
        const auto requests = answers.Requests();
        QCOMPARE(int(requests.size()), 1);
        QCOMPARE(requests[0].Caption, QString("Error!"));
        QCOMPARE(requests[0].Icon, TMsgIcon::Error);
        QVERIFY(requests[0].Text.contains("Unable to write"));
    }

    // Without a host OK stores and loads the language; there is nothing else to apply.
    void okWithoutHost()
    {
        WriteConfig("[General]\nLanguage=English\n");
        TConfigDialog dlg;
        RunModal(dlg, [&] {
            QCOMPARE(dlg.cbxCam->count(), 0);
            dlg.cbxLang->setCurrentText("Indonesia");
            dlg.btnOk->click();
        });
        QCOMPARE(TIniFile(ConfigFileName()).ReadInteger("Camera", "Index", 99), -1);
        QCOMPARE(Str(TStrId::frmCfg_Caption), QString("Konfigurasi"));
    }

    // The dialog opens over the middle of the window that owns it.
    void centredOnTheOwner()
    {
        QWidget owner;
        owner.setGeometry(40, 30, 700, 600);
        owner.show();
        TConfigDialog dlg(&owner);
        dlg.show();
        const QPoint offset = dlg.frameGeometry().center() - owner.frameGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QString("%1,%2").arg(offset.x()).arg(offset.y())));
        dlg.hide();
    }
};

QTEST_MAIN(TestConfigDialog)
#include "test_config_dialog.moc"
