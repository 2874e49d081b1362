// The program under a Wayland compositor, with Qt's own wayland platform: the main window is
// mapped by the compositor, a recording from the test pattern is saved, the preview maps and
// plays it; copying it puts the animation on the Wayland clipboard. Run inside weston by
// test_wayland.sh (the clipboard needs a compositor with an input seat).
#include "AnimatedView.h"
#include "ApplicationSetup.h"
#include "CameraPipeline.h"
#include "GifProbe.h"
#include "GradientButton.h"
#include "LangStr.h"
#include "MainWindow.h"
#include "PreviewWindow.h"
#include "TextAndFileHelpers.h"
#include "VideoWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <set>

namespace {
constexpr int kWaitMs = 30000;
}

class TestWayland : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FDir;

private slots:
    void initTestCase()
    {
        // Natively on the compositor, not through Xwayland or the offscreen platform.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        SetUpApplication();
        QVERIFY(FDir.isValid());
        SetExeFileName(FDir.path() + "/pictova");
        // A portable program folder; the moving ball, so that the frames differ.
        QFile ini(FDir.path() + "/pictova.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        QTextStream(&ini) << "[Sources]\nTest pattern=videotestsrc pattern=ball is-live=true\n"
                          << "[Video]\nShowVideoConfigurationOnStartup=0\nWidth=320\nHeight=240\n"
                          << "[General]\nLanguage=English\nCaptureFrameRate=10\nEnableFrameLimit=1\n"
                          << "FrameLimitRate=8\nPreviewAfterCapture=1\n";
    }

    void mainWindowRecordsAndThePreviewPlays()
    {
        TMainWindow w;
        auto* preview = new TPreviewWindow(&w);
        w.SetPreviewWindow(preview);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, kWaitMs));
        QVERIFY(w.videoWindow->Pipeline());
        QTRY_VERIFY_WITH_TIMEOUT(w.videoWindow->Pipeline()->PictureCount() > 0, kWaitMs);
        const QString file = w.edtPath->text();

        // The preview is modal: watch it from inside its own loop for a while, copy the
        // animation, then close it.
        bool exposed = false;
        std::set<QByteArray> picturesSeen;
        QElapsedTimer watched;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!preview->isVisible())
                return;
            if (!watched.isValid()) {
                exposed = QTest::qWaitForWindowExposed(preview, kWaitMs);
                watched.start();
            }
            const QImage shot = preview->pictureView->grab().toImage();
            picturesSeen.insert(QCryptographicHash::hash(
                QByteArray(reinterpret_cast<const char*>(shot.constBits()), shot.sizeInBytes()),
                QCryptographicHash::Md5));
            if (watched.elapsed() < 2000)
                return;
            poll.stop();
            preview->btnOk->click();
        });
        poll.start(40);
        w.actRec->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!w.Recording(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!poll.isActive(), kWaitMs);

        const TProbe gif = ProbeGif(file.toStdString());
        QVERIFY2(gif.Ok, gif.Error.c_str());
        QCOMPARE(int(gif.Frames.size()), 8);
        QVERIFY(exposed);
        // The 8 frames at 10 per second, watched for 2 s: the preview showed several of them.
        QVERIFY2(picturesSeen.size() >= 3, qPrintable(QString::number(picturesSeen.size())));
        w.close();
    }

    // The preview's copy offers the file's bytes as image/gif through the compositor.
    void previewCopyReachesTheClipboard()
    {
        const QString file = qEnvironmentVariable("PICTOVA_TEST_DATA") + "/demo.gif";
        QFile gif(file);
        QVERIFY(gif.open(QIODevice::ReadOnly));
        const QByteArray bytes = gif.readAll();
        TPreviewWindow preview;
        preview.LoadResult(file);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview, kWaitMs));
        preview.CopyPicture();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QVERIFY2(data->hasFormat("image/gif"), qPrintable(data->formats().join(", ")));
        QCOMPARE(data->data("image/gif"), bytes);
        QCOMPARE(data->urls(), QList<QUrl>{QUrl::fromLocalFile(file)});
    }
};

QTEST_MAIN(TestWayland)
#include "wayland_qtest.moc"
