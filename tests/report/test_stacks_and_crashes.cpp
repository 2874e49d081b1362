// Stacks recorded when an error is thrown (on the main thread and on another
// thread handed over to the main thread), and the log entry a crash leaves.
// This file is built with line tables and without inlining, so its functions
// show in the stacks with their own file and line.
#include "ErrorReport.h"
#include "ExceptionLog.h"
#include "FatalSignals.h"
#include "TestPrint.h"
#include "ThreadErrors.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Outside any namespace and exported (the test links with -rdynamic), so that
// even glibc's plain backtrace of a crash can name it.
int kThrowLine = 0;

__attribute__((noinline)) void ThrowFromTestCode()
{
    kThrowLine = __LINE__ + 1;
    throw std::runtime_error("thrown by the test");
}

__attribute__((noinline)) void CrashInTestCode(const char* digits)
{
    // The address comes from a text, so the compiler cannot see the null pointer.
    volatile int* nowhere = reinterpret_cast<volatile int*>(std::strtoul(digits, nullptr, 10));
    *nowhere = 1;
}

namespace {

std::exception_ptr CaughtFromTestCode()
{
    try {
        ThrowFromTestCode();
    } catch (...) {
        return std::current_exception();
    }
    return {};
}

QString FirstLineWith(const QStringList& lines, const QString& part)
{
    for (const QString& line : lines)
        if (line.contains(part))
            return line;
    return {};
}

}  // namespace

TEST(Stacks, ThrowStackNamesTheThrowingFunctionWithFileAndLine)
{
    const TErrorFacts error = DescribeError(CaughtFromTestCode());
    ASSERT_TRUE(error.ThrowStack.has_value());
    const QStringList lines = StackLines(error.ThrowStack->Frames);
    // The first frame is the code that threw, not the hook that recorded it.
    const QString top = lines.value(0);
    EXPECT_TRUE(top.contains("ThrowFromTestCode()")) << lines.join(QChar(10)).toStdString();
    EXPECT_TRUE(top.contains(QString("(Line %1, \"").arg(kThrowLine))) << top.toStdString();
    EXPECT_TRUE(top.contains("test_stacks_and_crashes.cpp\")")) << top.toStdString();
    EXPECT_TRUE(top.contains("report_tests ")) << top.toStdString();  // the module
    EXPECT_FALSE(FirstLineWith(lines, "CaughtFromTestCode").isEmpty()) << lines.join(QChar(10)).toStdString();
    // The address line of the report is the top frame's.
    EXPECT_EQ(error.Address, error.ThrowStack->Frames[0].address());
}

TEST(Stacks, AThreadsErrorReachesTheMainThreadWithItsThreadAndStack)
{
    std::vector<TThreadError> received;
    const TThreadErrorHandler previous =
        SetThreadErrorHandler([&received](const TThreadError& e) { received.push_back(e); });
    std::thread worker([] {
        pthread_setname_np(pthread_self(), "report-worker");
        RunCatchingThreadErrors([] { ThrowFromTestCode(); });
    });
    worker.join();
    EXPECT_TRUE(received.empty());  // delivered by the main thread's event loop only
    QCoreApplication::sendPostedEvents();
    SetThreadErrorHandler(previous);

    ASSERT_EQ(received.size(), 1u);
    const TErrorFacts error = DescribeThreadError(received[0]);
    EXPECT_TRUE(error.FromThread);
    EXPECT_NE(error.ThreadId, MainThreadId());
    EXPECT_EQ(error.ThreadDescription, QString("report-worker (ID %1)").arg(error.ThreadId));
    EXPECT_EQ(error.Message, "thrown by the test");
    ASSERT_TRUE(error.ThrowStack.has_value());
    EXPECT_TRUE(StackLines(error.ThrowStack->Frames).value(0).contains("ThrowFromTestCode()"));
}

// Into the log's folder as it is, or, when it is missing (the installed program's
// ~/.local/state/pictova before its first entry), into the folders the handler makes.
TEST(Crashes, AFatalSignalLeavesAReportInTheDaysLog)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& folder : {dir.path(), dir.path() + "/state/pictova"}) {
        SCOPED_TRACE(folder.toStdString());
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            InstallFatalSignalHandlers(folder, "crashing", {"Orvantek Pictova", "/opt/crashing", ""});
            CrashInTestCode("0");
            _exit(0);  // not reached
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The signal still ends the process.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGSEGV);

        const QStringList logs = QDir(folder).entryList({"crashing-exception-*.log"}, QDir::Files);
        ASSERT_EQ(logs.size(), 1);
        QFile file(QDir(folder).filePath(logs[0]));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray log = file.readAll();
        EXPECT_TRUE(log.startsWith("\xEF\xBB\xBF" + QByteArray(78, '=') + "\r\n= 20"))
            << log.left(200).toStdString();
        EXPECT_TRUE(log.contains("\r\nFatal signal SIGSEGV (invalid memory access).\r\n"));
        EXPECT_TRUE(log.contains("\r\n Application file: /opt/crashing\r\n"));
        EXPECT_TRUE(log.contains("\r\nException class: SIGSEGV\r\n"));
        EXPECT_TRUE(log.contains("\r\nException stack\r\nStack list, generated "));
        EXPECT_TRUE(log.contains("CrashInTestCode")) << log.toStdString();
        EXPECT_TRUE(log.contains("\r\nSystem   : "));
        EXPECT_FALSE(log.contains("\n\n")) << "every line ends in CR LF";
        // The name's date is the day of the time stamp.
        EXPECT_TRUE(
            log.contains("\r\n= " + logs[0].mid(QString("crashing-exception-").size(), 10).toLatin1() + " "));
    }
}
