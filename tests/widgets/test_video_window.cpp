// The preview widget paints the latest picture scaled to fit its own size.
#include "CameraPipeline.h"
#include "DeviceList.h"
#include "SmpteBars.h"
#include "VideoWindow.h"

#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

class TestVideoWindow : public QObject {
    Q_OBJECT

    static bool AllBlack(const QImage& image)
    {
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                if (image.pixelColor(x, y) != QColor(Qt::black))
                    return false;
        return true;
    }

    static void VerifyBars(const QImage& shot)
    {
        for (int i = 0; i < 7; ++i) {
            const QColor c = shot.pixelColor(BarX(i, shot.width()), BarY(shot.height()));
            QVERIFY2(NearBar(SmpteBars[i], c.red(), c.green(), c.blue()),
                     qPrintable(QString("%1 bar is %2 in %3x%4")
                                    .arg(SmpteBars[i].Name, c.name())
                                    .arg(shot.width())
                                    .arg(shot.height())));
        }
    }

private slots:
    void initTestCase() { FDevices.Enumerate({{"Bars", "videotestsrc is-live=true pattern=smpte"}}); }

    void blackWithoutPicture()
    {
        TVideoWindow w;
        QCOMPARE(w.objectName(), QString("vWnd"));
        w.resize(80, 60);
        QVERIFY(AllBlack(w.grab().toImage()));
        TCameraPipeline p(FDevices);  // bound to nothing: still black
        w.SetPipeline(&p);
        QVERIFY(AllBlack(w.grab().toImage()));
    }

    // The picture fills the widget where their shapes agree; otherwise it keeps its aspect
    // ratio, centred on black (a capture larger than the screen allows is shown smaller).
    void paintsThePictureScaledToItsSize_data()
    {
        QTest::addColumn<QSize>("capture");
        QTest::addColumn<QSize>("widget");
        QTest::addColumn<QRect>("shown");
        QTest::newRow("same size") << QSize(322, 242) << QSize(322, 242) << QRect(0, 0, 322, 242);
        QTest::newRow("enlarged") << QSize(161, 121) << QSize(644, 484) << QRect(0, 0, 644, 484);
        QTest::newRow("reduced") << QSize(800, 600) << QSize(400, 300) << QRect(0, 0, 400, 300);
        QTest::newRow("wider widget") << QSize(320, 240) << QSize(640, 240) << QRect(160, 0, 320, 240);
        QTest::newRow("reduced, other aspect")
            << QSize(640, 480) << QSize(350, 150) << QRect(75, 0, 200, 150);
    }

    void paintsThePictureScaledToItsSize()
    {
        QFETCH(QSize, capture);
        QFETCH(QSize, widget);
        QFETCH(QRect, shown);
        TCameraPipeline p(FDevices);
        p.SetRequestedFormat({capture.width(), capture.height(), 30});
        p.SetCameraIndex(FDevices.CameraCount());
        QVERIFY(p.WaitForPicture(0, 10s));
        TVideoWindow w;
        w.SetPipeline(&p);
        w.resize(widget);
        QCOMPARE(w.PictureRect(capture), shown);
        const QImage shot = w.grab().toImage();
        QCOMPARE(shot.size(), widget);
        VerifyBars(shot.copy(shown));
        // The white bar starts at the picture's left edge, the blue one ends at its right edge,
        // and the grey end of the reversed strip below the bars (from two thirds to three
        // quarters of the height) reaches the right edge at that height.
        const auto verifyAt = [&](int x, int y, const TBar& bar) {
            const QColor c = shot.pixelColor(x, y);
            QVERIFY2(NearBar(bar, c.red(), c.green(), c.blue()),
                     qPrintable(QString("(%1,%2) is %3").arg(x).arg(y).arg(c.name())));
        };
        verifyAt(shown.left(), 2, SmpteBars[0]);
        verifyAt(shown.right(), 2, SmpteBars[6]);
        verifyAt(shown.right(), shown.height() * 17 / 24, SmpteBars[0]);
        // Black on both sides of a picture narrower than the widget.
        if (shown.left() > 0) {
            QCOMPARE(shot.pixelColor(shown.left() - 1, widget.height() / 2), QColor(Qt::black));
            QCOMPARE(shot.pixelColor(shown.right() + 1, widget.height() / 2), QColor(Qt::black));
            QCOMPARE(shot.pixelColor(0, 0), QColor(Qt::black));
        }
    }

    void repaintsWhenPicturesArrive()
    {
        TCameraPipeline p(FDevices);
        p.SetRequestedFormat({64, 48, 30});
        TVideoWindow w;
        w.resize(64, 48);
        int paints = 0;
        struct TCounter : QObject {
            int* Count;
            explicit TCounter(int* c)
                : Count(c)
            {
            }
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint)
                    ++*Count;
                return false;
            }
        } counter(&paints);
        w.installEventFilter(&counter);
        w.SetPipeline(&p);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        p.SetCameraIndex(FDevices.CameraCount());
        const int before = paints;
        QTRY_VERIFY_WITH_TIMEOUT(paints > before + 2, 10000);
        w.removeEventFilter(&counter);
    }

    void outlivesItsPipeline()
    {
        TVideoWindow w;
        w.resize(70, 50);
        {
            auto p = std::make_unique<TCameraPipeline>(FDevices);
            p->SetRequestedFormat({70, 50, 30});
            w.SetPipeline(p.get());
            p->SetCameraIndex(FDevices.CameraCount());
            QVERIFY(p->WaitForPicture(0, 10s));
            QVERIFY(!AllBlack(w.grab().toImage()));
        }
        QCOMPARE(w.Pipeline(), nullptr);
        QVERIFY(AllBlack(w.grab().toImage()));
        QCoreApplication::processEvents();  // late queued repaints must find nothing to touch
    }

private:
    TDeviceList FDevices;
};

QTEST_MAIN(TestVideoWindow)
#include "test_video_window.moc"
