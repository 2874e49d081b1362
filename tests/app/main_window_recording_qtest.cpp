// The main window's recorder against the test pattern, where a take could be lost or kept
// waiting: a file that cannot be written (refused at Record; at Stop the take is saved
// elsewhere), Stop and closing at a slow speed, and Delete in the preview.
#include "ApplicationSetup.h"
#include "CameraPipeline.h"
#include "ElidedLabel.h"
#include "GifProbe.h"
#include "GradientButton.h"
#include "LangStr.h"
#include "MainWindow.h"
#include "MessageService.h"
#include "PreviewWindow.h"
#include "TextAndFileHelpers.h"
#include "UnusablePaths.h"
#include "VideoWindow.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

namespace {
// Upper bound for a short recording to end; tests never rely on it being fast.
constexpr int kSaveWaitMs = 60000;
// A stop that waited for the next frame at 0.01 fps would take 100 s: far above this.
constexpr int kPromptStopMs = 30000;
}  // namespace

class TestMainWindowRecording : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FDir;
    QString Gallery() const { return FDir.path() + "/Gallery/"; }

    void WriteConfig(const QString& source = "Test pattern=videotestsrc pattern=smpte is-live=true")
    {
        QFile ini(FDir.path() + "/pictova.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QTextStream out(&ini);
        out << "[Sources]\n"
            << source << "\n"
            << "[Video]\nShowVideoConfigurationOnStartup=0\n";
    }

    // Whether the video area shows the colour bars: their yellow bar at its place.
    static bool ShowsBars(TMainWindow& w)
    {
        const QImage shown = w.videoWindow->grab().toImage();
        const QRgb yellowBar = shown.pixel(shown.width() * 3 / 14, shown.height() / 4);
        return qRed(yellowBar) > 150 && qGreen(yellowBar) > 150 && qBlue(yellowBar) < 80;
    }

    void WaitForCamera(TMainWindow& w)
    {
        QVERIFY(w.videoWindow->Pipeline());
        QTRY_VERIFY_WITH_TIMEOUT(w.videoWindow->Pipeline()->PictureCount() > 0, kSaveWaitMs);
    }

    void CheckIdle(TMainWindow& w)
    {
        QCOMPARE(w.State(), TRecState::Idle);
        QVERIFY(w.actRec->isEnabled());
        QVERIFY(!w.actStop->isEnabled());
        QVERIFY(w.grpSet->isEnabled());
        QVERIFY(w.grpPth->isEnabled());
    }

private slots:
    void initTestCase()
    {
        SetUpApplication();
        QVERIFY(FDir.isValid());
        SetExeFileName(FDir.path() + "/pictova");
        QDir(FDir.path()).mkdir("Lang");  // a portable program folder, whatever init() removes
    }

    void init()
    {
        QDir(Gallery()).removeRecursively();
        QFile::remove(FDir.path() + "/pictova.ini");
        WriteConfig();
    }

    void cleanup() { ResetStrings(); }

    // A file that cannot be written is refused at Record, before the first frame, with the
    // file and the system's reason. The fixtures fail for root too.
    void unusableTargetIsRefusedAtRecord_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder is a file") << int(TUnusablePath::BelowAFile) << "Not a directory";
        QTest::newRow("a folder in the file's place")
            << int(TUnusablePath::FolderInItsPlace) << "Is a directory";
    }

    void unusableTargetIsRefusedAtRecord()
    {
        QFETCH(int, how);
        QFETCH(QString, reason);
        TMainWindow w;
        w.show();
        WaitForCamera(w);
        const QString target = MakeUnusable(FDir.path() + "/spoilt/out.gif", TUnusablePath(how));
        w.edtPath->setText(target);
        TDialogAnswerer answers;
        w.actRec->trigger();
        QCOMPARE(answers.Requests().size(), size_t(1));
        QCOMPARE(answers.Requests()[0].Caption, QString("Error!"));
        QCOMPARE(answers.Requests()[0].Text,
                 QString("The animation cannot be saved as \"%1\": %2").arg(target, reason));
        QVERIFY(!w.Recording());
        CheckIdle(w);
        QCOMPARE(w.lblStatr->text(), QString("Ready"));
        QCOMPARE(w.edtPath->text(), Gallery() + "ANIMATION_0.GIF");
        QVERIFY(!QFileInfo(target).isFile());
        QDir(FDir.path() + "/spoilt").removeRecursively();
        QFile::remove(FDir.path() + "/spoilt");
    }

    // The file cannot be written at Stop (a folder took its place during the take): the user
    // is told why and asked for another name; the take is saved there, whole.
    void takeIsSavedElsewhereWhenItsFileFailsAtStop()
    {
        TMainWindow w;
        w.show();
        const QString target = w.edtPath->text();
        const QString elsewhere = FDir.path() + "/elsewhere.gif";
        w.edtFPS->setText("20");
        WaitForCamera(w);
        TDialogAnswerer answers;
        answers.Push(TDialogAnswer::Button(TMsgResult::Yes));
        answers.Push(TDialogAnswer::Accept(elsewhere));
        w.actRec->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(w.lblStatr->text().startsWith("Recording time "), kSaveWaitMs);
        QVERIFY(QDir().mkpath(target));  // after the checks before the first frame
        w.actStop->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!w.Recording(), kSaveWaitMs);
        const auto asked = answers.Requests();
        QCOMPARE(asked.size(), size_t(2));
        QCOMPARE(asked[0].Buttons, TMsgButtons::YesNo);
        QCOMPARE(asked[0].Text,
                 QString("Error while saving the animation: \"%1\": Is a directory\n\nThe recording is "
                         "not lost. Save it under another name?")
                     .arg(target));
        QCOMPARE(asked[1].Kind, TDialogKind::Save);
        QCOMPARE(asked[1].Value, target);
        QCOMPARE(w.lblStatr->text(), QString("Animation Saved!"));
        TProbe p = ProbeGif(elsewhere.toStdString());
        QVERIFY2(p.Ok, p.Error.c_str());
        QVERIFY(!p.Frames.empty());
        QCOMPARE(p.Frames[0].Delay, 5);
        CheckIdle(w);
        QDir(target).removeRecursively();
        QFile::remove(elsewhere);
    }

    // At one frame in 100 seconds, Stop and closing end the recording at once: the file holds
    // the one frame taken, none is taken after the request.
    void stopAndCloseEndASlowRecordingAtOnce_data()
    {
        QTest::addColumn<bool>("byClosing");
        QTest::newRow("Stop") << false;
        QTest::newRow("closing the window") << true;
    }

    void stopAndCloseEndASlowRecordingAtOnce()
    {
        QFETCH(bool, byClosing);
        auto* w = new TMainWindow;
        w->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<TMainWindow> alive(w);
        w->show();
        const QString target = w->edtPath->text();
        w->edtFPS->setText("0.01");
        WaitForCamera(*w);
        TDialogAnswerer answers;
        w->actRec->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(w->lblStatr->text().startsWith("Recording time "), kSaveWaitMs);
        if (byClosing) {
            answers.Push(TDialogAnswer::Button(TMsgResult::Yes));
            w->close();
            QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), kPromptStopMs);
        } else {
            w->actStop->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(!w->Recording(), kPromptStopMs);
            QCOMPARE(w->lblStatr->text(), QString("Animation Saved!"));
            delete w;
        }
        TProbe p = ProbeGif(target.toStdString());
        QVERIFY2(p.Ok, p.Error.c_str());
        QCOMPARE(int(p.Frames.size()), 1);
        QCOMPARE(p.Frames[0].Delay, 10000);
    }

    // The camera stops while nothing records (a stream that ends stands for an unplugged
    // camera): a message and the status bar say so, the video area shows that no picture
    // comes, Record waits. When the device monitor reports the camera again it is opened.
    void cameraThatStopsIsSaidAndOpenedAgainWhenItComesBack()
    {
        WriteConfig("Camera=videotestsrc pattern=smpte is-live=true num-buffers=20");
        TDialogAnswerer answers;
        TMainWindow w;
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(w.CameraGone(), kSaveWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(int(answers.Requests().size()), 1, kSaveWaitMs);
        QCOMPARE(answers.Requests()[0].Icon, TMsgIcon::Error);
        const QString said = "The camera stopped: The camera stopped sending pictures ($1).";
        QCOMPARE(answers.Requests()[0].Text, said);
        QCOMPARE(w.lblStatr->text(), said);
        QCOMPARE(w.statusPanel->text(), QString("No camera"));
        QCOMPARE(w.videoWindow->Notice(), QString("No picture: the camera is not connected."));
        QVERIFY(!ShowsBars(w));
        QVERIFY(!w.actRec->isEnabled());
        QVERIFY(!w.btnRec->isEnabled());
        QVERIFY(!w.videoWindow->Pipeline()->IsActive());

        // Another camera arriving changes nothing; the one that stopped is opened again.
        WriteConfig("Other=videotestsrc pattern=smpte is-live=true");
        w.DeviceChanged({TDeviceChange::Added, "v4l2:/dev/video9", "Other"});
        QTest::qWait(200);
        QVERIFY(w.CameraGone());
        WriteConfig("Camera=videotestsrc pattern=smpte is-live=true");
        w.DeviceChanged({TDeviceChange::Added, "", "Camera"});
        QTRY_VERIFY_WITH_TIMEOUT(!w.CameraGone(), kSaveWaitMs);
        WaitForCamera(w);
        QTRY_VERIFY_WITH_TIMEOUT(ShowsBars(w), kSaveWaitMs);
        QVERIFY(w.videoWindow->Notice().isEmpty());
        CheckIdle(w);
        QCOMPARE(w.statusPanel->text(), QString("Ready"));
        QCOMPARE(int(answers.Requests().size()), 1);
    }

    // The camera stops during a recording: the recording ends at its last picture, what was
    // taken is saved, and the user is told why it ended.
    void cameraThatStopsWhileRecordingEndsTheTakeAndKeepsIt()
    {
        // 60 pictures at 30 per second: about two seconds of camera.
        WriteConfig(
            "Camera=videotestsrc pattern=smpte is-live=true num-buffers=60 ! video/x-raw,framerate=30/1");
        TDialogAnswerer answers;
        TMainWindow w;
        w.show();
        const QString target = w.edtPath->text();
        w.edtFPS->setText("10");
        WaitForCamera(w);
        w.actRec->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(w.Recording(), kSaveWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!w.Recording(), kSaveWaitMs);
        QVERIFY(w.CameraGone());
        QTRY_COMPARE_WITH_TIMEOUT(int(answers.Requests().size()), 1, kSaveWaitMs);
        const QString text = answers.Requests()[0].Text;
        QVERIFY2(
            text.startsWith(
                "The camera stopped during the recording: The camera stopped sending pictures ($1). The "),
            qPrintable(text));
        QVERIFY2(text.endsWith(" frames taken before are saved."), qPrintable(text));
        QCOMPARE(w.lblStatr->text(), text);
        TProbe p = ProbeGif(target.toStdString());
        QVERIFY2(p.Ok, p.Error.c_str());
        QVERIFY(p.Frames.size() >= 1 && p.Frames.size() <= 60);
        QVERIFY2(text.contains(QString(" %1 frames").arg(p.Frames.size())), qPrintable(text));
        QVERIFY(!w.actRec->isEnabled());
        QVERIFY(!ShowsBars(w));
    }

    // Delete in the preview: the status no longer speaks of a saved animation and the freed
    // name is proposed again.
    void deleteInThePreviewFreesTheName()
    {
        TMainWindow w;
        auto* preview = new TPreviewWindow(&w);
        w.SetPreviewWindow(preview);
        w.show();
        if (!w.cbxPrev->isChecked())
            w.cbxPrev->click();
        w.cbxFrm->click();
        w.spFrm->setValue(2);
        w.edtFPS->setText("20");
        WaitForCamera(w);
        TDialogAnswerer answers;
        answers.Push(TDialogAnswer::Button(TMsgResult::Yes));  // delete this result?
        QString statusWhileShown, pathWhileShown;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!preview->isVisible() || !statusWhileShown.isEmpty())
                return;
            statusWhileShown = w.lblStatr->text();
            pathWhileShown = w.edtPath->text();
            preview->btnDel->click();
        });
        poll.start(20);
        w.actRec->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!statusWhileShown.isEmpty(), kSaveWaitMs);
        QTRY_VERIFY(!preview->isVisible());
        QCOMPARE(statusWhileShown, QString("Animation Saved!"));
        QCOMPARE(pathWhileShown, Gallery() + "ANIMATION_1.GIF");
        QVERIFY(!QFile::exists(Gallery() + "ANIMATION_0.GIF"));
        QCOMPARE(w.lblStatr->text(), QString("Ready"));
        QCOMPARE(w.edtPath->text(), Gallery() + "ANIMATION_0.GIF");
        CheckIdle(w);
    }
};

QTEST_MAIN(TestMainWindowRecording)
#include "main_window_recording_qtest.moc"
