// The camera portal conversation against a stand-in portal on a private session bus
// (dbus-run-session): the stand-in lives on a connection and thread of its own, as the real
// one lives in another process.
#include "CameraPortal.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QThread>
#include <QTimer>
#include <QVariantMap>
#include <QtTest>

#include <unistd.h>

class TStandInPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Camera")
    Q_PROPERTY(bool IsCameraPresent READ IsCameraPresent)
    Q_PROPERTY(uint version READ Version)

public:
    uint Answer = 0;    // what the user answers: 0 granted, 1 refused
    int PipeEnd = -1;   // what OpenPipeWireRemote hands out
    QString AskedFrom;  // the request path the answer went to

    bool IsCameraPresent() const { return true; }
    uint Version() const { return 1; }

public slots:
    QDBusObjectPath AccessCamera(const QVariantMap& options)
    {
        const QString path = PortalRequestPath(message().service(), options.value("handle_token").toString());
        AskedFrom = path;
        // The user answers a moment later, after the call has returned.
        QTimer::singleShot(50, this, [this, path] {
            QDBusMessage response =
                QDBusMessage::createSignal(path, "org.freedesktop.portal.Request", "Response");
            response << Answer << QVariantMap();
            QDBusConnection(QStringLiteral("portal")).send(response);
        });
        return QDBusObjectPath(path);
    }
    QDBusUnixFileDescriptor OpenPipeWireRemote(const QVariantMap&)
    {
        return QDBusUnixFileDescriptor(PipeEnd);
    }
};

class TestCameraPortal : public QObject {
    Q_OBJECT

private:
    QThread FThread;
    TStandInPortal* FPortal = nullptr;
    int FPipe[2] = {-1, -1};

private slots:
    void initTestCase()
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "portal");
        if (!bus.isConnected())
            QSKIP("no session bus: run through dbus-run-session");
        QVERIFY(::pipe(FPipe) == 0);
        FPortal = new TStandInPortal;
        FPortal->PipeEnd = FPipe[0];
        FPortal->moveToThread(&FThread);
        FThread.start();
        QVERIFY(bus.registerObject("/org/freedesktop/portal/desktop", FPortal,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        QVERIFY(bus.registerService("org.freedesktop.portal.Desktop"));
    }

    void cleanupTestCase()
    {
        FThread.quit();
        FThread.wait();
        delete FPortal;
        ::close(FPipe[0]);
        ::close(FPipe[1]);
    }

    // Granted: the descriptor handed out is the portal's connection (here the read end of a
    // pipe: what is written at the other end comes out of it).
    void grantedGivesThePipeWireConnection()
    {
        FPortal->Answer = 0;
        const TPortalResult result = OpenCameraPortal(std::chrono::seconds(20));
        QVERIFY2(result.Fd >= 0, qPrintable(result.Error));
        QVERIFY(FPortal->AskedFrom.startsWith("/org/freedesktop/portal/desktop/request/"));
        QCOMPARE(::write(FPipe[1], "x", 1), ssize_t(1));
        char got = 0;
        QCOMPARE(::read(result.Fd, &got, 1), ssize_t(1));
        QCOMPARE(got, 'x');
        ::close(result.Fd);
    }

    void refusedIsSaid()
    {
        FPortal->Answer = 1;
        const TPortalResult result = OpenCameraPortal(std::chrono::seconds(20));
        QCOMPARE(result.Fd, -1);
        QCOMPARE(result.Error, QString("Access to the camera was not granted"));
    }
};

QTEST_MAIN(TestCameraPortal)
#include "test_camera_portal_dbus.moc"
