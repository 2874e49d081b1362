// Test entry for the hand-over suites: an application object (the processes
// they start live in its thread), and no session bus, so that showing a file
// always takes the fallback that the stand-in programs record.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pictova-no-session-bus");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
