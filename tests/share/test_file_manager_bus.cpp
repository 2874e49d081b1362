// Showing a file over a real session bus (the suite runs these cases a second
// time under dbus-run-session; without a bus they are skipped). A stand-in file
// manager answers on its own connection and thread, so the program's blocking
// call can reach it.
#include "FileManager.h"

#include "StandInProgram.h"
#include "TestPrint.h"
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Records the URIs of every ShowItems call; answers with an error when told.
class TStandInFileManager : public QDBusVirtualObject {
public:
    // Only ShowItems on the FileManager1 interface is taken; returning false leaves any other
    // message unhandled. The first argument's list and the signature are recorded under the mutex,
    // because this runs on FThread while the test reads from its own thread. A reply or an error
    // reply is sent on every call, so the caller's blocking call ends.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != "org.freedesktop.FileManager1" || message.member() != "ShowItems")
            return false;
        QMutexLocker lock(&FMutex);
        FCalls.append(message.arguments().value(0).toStringList());
        FSignatures.append(message.signature());
        connection.send(FFail ? message.createErrorReply(QDBusError::Failed, "no window")
                              : message.createReply());
        return true;
    }
    // Describes ShowItems as taking a string array and a string, the "ass" signature the tests
    // expect.
    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"org.freedesktop.FileManager1\"><method name=\"ShowItems\">"
                              "<arg type=\"as\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
                              "</method></interface>");
    }
    // Set under the lock because handleMessage reads FFail on the other thread.
    void SetFail(bool fail)
    {
        QMutexLocker lock(&FMutex);
        FFail = fail;
    }
    // Returns a copy taken under the lock, so the test never reads the list while handleMessage
    // appends to it.
    QList<QStringList> Calls()
    {
        QMutexLocker lock(&FMutex);
        return FCalls;
    }
    QStringList Signatures()
    {
        QMutexLocker lock(&FMutex);
        return FSignatures;
    }

private:
    QMutex FMutex;
    bool FFail = false;
    QList<QStringList> FCalls;
    QStringList FSignatures;
};

// Both conditions are needed. The variable is set only in the dbus-run-session run; otherwise main
// points the session bus address at a path that cannot be reached.
bool OnTestBus()
{
    return qEnvironmentVariableIsSet("PICTOVA_TEST_SESSION_BUS")
           && QDBusConnection::sessionBus().isConnected();
}

class FileManagerOnBus : public ::testing::Test {
protected:
    // The object is moved to FThread so handleMessage runs there. This leaves the test thread free
    // to block inside ShowInFileManager while the reply is made.
    void SetUp() override
    {
        if (!OnTestBus())
            GTEST_SKIP() << "runs under dbus-run-session only";
        FThread.start();
        FManager.moveToThread(&FThread);
    }
    // The service is released only when Register got through all three steps. The thread is then
    // stopped and waited for, so it no longer delivers messages to FManager when the fixture is
    // destroyed.
    void TearDown() override
    {
        if (FRegistered) {
            FConnection.unregisterObject("/org/freedesktop/FileManager1");
            FConnection.unregisterService("org.freedesktop.FileManager1");
            QDBusConnection::disconnectFromBus("pictova-standin-file-manager");
        }
        FThread.quit();
        FThread.wait();
    }
    // A separately named connection owns the service, so the call that ShowInFileManager makes
    // goes out over the bus to another connection.
    void Register()
    {
        FConnection =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, "pictova-standin-file-manager");
        ASSERT_TRUE(FConnection.isConnected());
        ASSERT_TRUE(FConnection.registerVirtualObject("/org/freedesktop/FileManager1", &FManager));
        ASSERT_TRUE(FConnection.registerService("org.freedesktop.FileManager1"));
        FRegistered = true;
    }

    QThread FThread;
    TStandInFileManager FManager;
    // Starts as an unnamed connection and is replaced in Register.
    QDBusConnection FConnection{QString()};
    bool FRegistered = false;
};

}  // namespace

// With a manager answering, exactly one call arrives, carrying the encoded URI and the signature
// "ass", and xdg-open is not run.
TEST_F(FileManagerOnBus, FileManagerShowsTheFile)
{
    Register();
    TStandInProgram xdgOpen(QStringLiteral("xdg-open"));
    EXPECT_EQ(ShowInFileManager("/g/a b/ANIMATION_1.GIF"), TShowOutcome::ShownByFileManager);
    EXPECT_EQ(FManager.Calls(), QList<QStringList>{QStringList{"file:///g/a%20b/ANIMATION_1.GIF"}});
    EXPECT_EQ(FManager.Signatures(), QStringList{"ass"});
    EXPECT_FALSE(xdgOpen.WasRun());
}

// An error reply still counts as one call. The fallback then opens the folder, passed as a plain
// unencoded path.
TEST_F(FileManagerOnBus, FileManagerErrorOpensTheFolder)
{
    Register();
    FManager.SetFail(true);
    TStandInProgram xdgOpen(QStringLiteral("xdg-open"));
    EXPECT_EQ(ShowInFileManager("/g/a b/ANIMATION_1.GIF"), TShowOutcome::FolderOpened);
    EXPECT_EQ(FManager.Calls().size(), 1);
    EXPECT_EQ(xdgOpen.Arguments(), QStringList{"/g/a b"});
}

// Nothing is registered here, so the bus call fails and the folder is opened.
TEST_F(FileManagerOnBus, NoFileManagerOnTheBusOpensTheFolder)
{
    TStandInProgram xdgOpen(QStringLiteral("xdg-open"));
    EXPECT_EQ(ShowInFileManager("/g/ANIMATION_1.GIF"), TShowOutcome::FolderOpened);
    EXPECT_EQ(xdgOpen.Arguments(), QStringList{"/g"});
}
