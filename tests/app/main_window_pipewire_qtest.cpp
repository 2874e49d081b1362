// The main window with PipeWire cameras: virtual cameras on a private PipeWire daemon
// (tests/support/with_pipewire.sh) stand for a camera pulled out and plugged back in.
#include "ApplicationSetup.h"
#include "CameraPipeline.h"
#include "DeviceList.h"
#include "ElidedLabel.h"
#include "GifProbe.h"
#include "LangStr.h"
#include "MainWindow.h"
#include "MessageService.h"
#include "TextAndFileHelpers.h"
#include "VideoWindow.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <ctime>

namespace {
// Upper bounds only: a busy machine may be slow, the test never relies on being fast.
constexpr int kWaitMs = 30000;
const QString kCamera = QStringLiteral("Pictova Test Camera");

// CPU time this process used, in milliseconds.
double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}
}  // namespace

class TestMainWindowPipeWire : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FDir;
    QProcess FCameraProcess;

    // Starts the virtual camera and waits until the device list has it.
    void Plug()
    {
        FCameraProcess.start("bash", {PICTOVA_SUPPORT_DIR "/virtual_camera.sh", kCamera, "640x480", "30"});
        QVERIFY(FCameraProcess.waitForStarted());
    }
    void WaitListed() { QTRY_VERIFY_WITH_TIMEOUT(Listed(), kWaitMs); }
    static bool Listed()
    {
        TDeviceList list;
        list.Enumerate();
        return list.Names().contains(kCamera);
    }
    void Unplug()
    {
        FCameraProcess.terminate();
        QVERIFY(FCameraProcess.waitForFinished());
        // The device monitor has seen it go: a camera plugged in next is a new device, never
        // this one still listed.
        QTRY_VERIFY_WITH_TIMEOUT(!Listed(), kWaitMs);
    }
    static bool ShowsBars(TMainWindow& w)
    {
        const QImage shown = w.videoWindow->grab().toImage();
        const QRgb yellowBar = shown.pixel(shown.width() * 3 / 14, shown.height() / 4);
        return qRed(yellowBar) > 150 && qGreen(yellowBar) > 150 && qBlue(yellowBar) < 80;
    }
    static bool HasPicture(TMainWindow& w)
    {
        return w.videoWindow->Pipeline() && w.videoWindow->Pipeline()->PictureCount() > 0;
    }

private slots:
    void initTestCase()
    {
        SetUpApplication();
        if (!qEnvironmentVariableIsSet("PICTOVA_PIPEWIRE_SESSION"))
            QSKIP("needs a PipeWire session: run through tests/support/with_pipewire.sh");
        QVERIFY(FDir.isValid());
        SetExeFileName(FDir.path() + "/pictova");
        QFile ini(FDir.path() + "/pictova.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        QTextStream(&ini) << "[Video]\nShowVideoConfigurationOnStartup=0\n";
    }

    void cleanup()
    {
        if (FCameraProcess.state() != QProcess::NotRunning)
            Unplug();
    }

    // Pulled out during the preview: said, no picture shown, Record waits, nothing polls;
    // plugged back in: opened again without a restart.
    void cameraPulledOutAndPluggedBackIn()
    {
        Plug();
        WaitListed();
        TDialogAnswerer answers;
        QElapsedTimer clock;
        clock.start();
        TMainWindow w;
        QVERIFY(w.Created());
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(HasPicture(w), kWaitMs);
        qInfo("start to first picture: %lld ms", clock.elapsed());
        QTRY_VERIFY_WITH_TIMEOUT(ShowsBars(w), kWaitMs);
        QVERIFY2(w.cameraPanel->text().startsWith("Camera: " + kCamera + " (raw 640x480 30 fps)"),
                 qPrintable(w.cameraPanel->text()));
        QVERIFY(w.actRec->isEnabled());

        clock.restart();
        Unplug();
        QTRY_VERIFY_WITH_TIMEOUT(w.CameraGone(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(int(answers.Requests().size()), 1, kWaitMs);
        qInfo("unplug to message: %lld ms", clock.elapsed());
        QCOMPARE(answers.Requests()[0].Text,
                 QString("The camera stopped: The camera was disconnected ($3)."));
        QCOMPARE(w.statusPanel->text(), QString("No camera"));
        QVERIFY(!ShowsBars(w));
        QVERIFY(!w.actRec->isEnabled());

        // While the camera is away the program only waits for the device monitor.
        const double cpuBefore = CpuMs();
        QElapsedTimer away;
        away.start();
        QTest::qWait(2000);
        qInfo("CPU while the camera is away: %.1f ms in %lld ms", CpuMs() - cpuBefore, away.elapsed());

        clock.restart();
        Plug();
        QTRY_VERIFY2_WITH_TIMEOUT(!w.CameraGone() && HasPicture(w), qPrintable(w.lblStatr->text()), kWaitMs);
        qInfo("replug to picture again: %lld ms", clock.elapsed());
        QTRY_VERIFY_WITH_TIMEOUT(ShowsBars(w), kWaitMs);
        QVERIFY(w.actRec->isEnabled());
        QCOMPARE(w.statusPanel->text(), QString("Ready"));
    }

    // Pulled out during a recording: the take ends, is saved, and the user is told.
    void cameraPulledOutWhileRecording()
    {
        Plug();
        WaitListed();
        TDialogAnswerer answers;
        TMainWindow w;
        QVERIFY(w.Created());
        w.show();
        const QString target = w.edtPath->text();
        w.edtFPS->setText("10");
        QTRY_VERIFY_WITH_TIMEOUT(HasPicture(w), kWaitMs);
        w.actRec->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(w.lblStatr->text().startsWith("Recording time 0.30"), kWaitMs);
        Unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!w.Recording(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(int(answers.Requests().size()), 1, kWaitMs);
        const QString text = answers.Requests()[0].Text;
        QVERIFY2(text.startsWith(
                     "The camera stopped during the recording: The camera was disconnected ($3). The "),
                 qPrintable(text));
        TProbe p = ProbeGif(target.toStdString());
        QVERIFY2(p.Ok, p.Error.c_str());
        QVERIFY(p.Frames.size() >= 3);
        QVERIFY2(text.contains(QString(" %1 frames").arg(p.Frames.size())), qPrintable(text));
        QVERIFY(!w.actRec->isEnabled());
    }
};

QTEST_MAIN(TestMainWindowPipeWire)
#include "main_window_pipewire_qtest.moc"
