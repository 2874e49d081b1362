// Test entry: a QApplication for the widgets, and the child mode that the
// single-instance tests start as a second process:
//   PICTOVA_INSTANCE_CHILD=<title> [PICTOVA_INSTANCE_HOLD=1] app_tests
// prints "first" or "not first"; a second instance then asks the first to
// come forward and prints "activated" or "not activated"; with HOLD a first
// instance keeps its lock until it is killed; with PICTOVA_INSTANCE_RECORD=1 a
// second instance asks the first to record as well (`pictova --record`).
#include "SingleInstance.h"

#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

int RunInstanceChild(const QString& title)
{
    const bool first = TakeFirstInstanceLock(title);
    std::printf("%s\n", first ? "first" : "not first");
    std::fflush(stdout);
    if (first) {
        // Hold the lock and answer activation requests until killed.
        if (qEnvironmentVariableIsSet("PICTOVA_INSTANCE_HOLD"))
            return QCoreApplication::exec();
        return 0;
    }
    const TInstanceRequest request = qEnvironmentVariableIsSet("PICTOVA_INSTANCE_RECORD")
                                         ? TInstanceRequest::Record
                                         : TInstanceRequest::Activate;
    std::printf("%s\n", ActivateFirstInstance(request) ? "activated" : "not activated");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString child = qEnvironmentVariable("PICTOVA_INSTANCE_CHILD");
    if (!child.isEmpty())
        return RunInstanceChild(child);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
