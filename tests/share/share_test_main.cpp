// Test entry for the hand-over suites: an application object (the processes
// they start live in its thread), and no session bus, so that showing a file
// takes the fallback that the stand-in programs record -- except in the run
// under dbus-run-session, which sets PICTOVA_TEST_SESSION_BUS.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("PICTOVA_TEST_SESSION_BUS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pictova-no-session-bus");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
