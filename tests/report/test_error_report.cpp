// The report's text: the short text's wording for each kind of error, the
// order and wording of the detailed report's lines, the report as a whole.
#include "ErrorReport.h"
#include "TestPrint.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The fixed introduction every short text starts with; its lines end in CR LF and it closes with
// an empty line, so each case's ending follows right after that blank line.
const QString kIntro = "There was an error during the execution of this program.\r\n"
                       "The application might become unstable and even useless.\r\n"
                       "It's recommended that you save your work and close this application.\r\n\r\n";

// A thrown type that does not derive from std::exception: no message can be taken from it, so the
// short text falls back to its type name, and the facts show IsStdException false and an empty
// Message.
struct TNotAnError {
    int Code = 7;
};

// Inherits the runtime_error constructors. The cases show that a derived class's message is used
// and that ClassName is the demangled thrown type, anonymous namespace included.
class TDiskError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws the value and hands it back as an exception_ptr, so every case reaches DescribeError as a
// caught error would, whatever its type, an int too.
template <typename T>
std::exception_ptr Thrown(const T& error)
{
    try {
        throw error;
    } catch (...) {
        // Only inside a handler does current_exception hold the error in flight; outside one it
        // would be empty.
        return std::current_exception();
    }
}

// Name goes into SCOPED_TRACE, so a failing row names itself.
struct TShortTextCase {
    const char* Name;
    std::exception_ptr Error;
    QString Ending;  // what follows the fixed introduction
};

}  // namespace

TEST(ReportText, ShortTextEndsWithTheMessageOrTheClassName)
{
    // The ending is the message with each lone LF or CR turned into CR LF and one dot added unless
    // it already ends in a dot. For example, "Disk is full!" becomes "Disk is full!." and an empty
    // message becomes ".". An error without a message gives its type name with no dot.
    const TShortTextCase cases[] = {
        {"exclamation gets a dot", Thrown(std::runtime_error("Disk is full!")), "Disk is full!."},
        {"a dot stays single", Thrown(std::runtime_error("Disk is full.")), "Disk is full."},
        {"no punctuation", Thrown(std::runtime_error("Disk is full")), "Disk is full."},
        {"empty message", Thrown(std::runtime_error("")), "."},
        {"LF becomes CR LF", Thrown(std::runtime_error("first\nsecond")), "first\r\nsecond."},
        {"CR becomes CR LF", Thrown(std::runtime_error("first\rsecond")), "first\r\nsecond."},
        {"CR LF stays", Thrown(std::runtime_error("first\r\nsecond")), "first\r\nsecond."},
        {"derived class", Thrown(TDiskError("No room")), "No room."},
        {"UTF-8 message", Thrown(std::runtime_error("Datei \xc3\xbc")), QString::fromUtf8("Datei \xc3\xbc.")},
        {"not an error class: its name", Thrown(TNotAnError{}), "(anonymous namespace)::TNotAnError"},
        {"a plain value: its type", Thrown(42), "int"},
    };
    for (const TShortTextCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // ShortText works from the facts DescribeError extracts, not from the exception itself.
        EXPECT_EQ(ShortText(DescribeError(c.Error)), kIntro + c.Ending);
    }
}

TEST(ReportText, ClassNameAndMessageOfTheError)
{
    const TErrorFacts disk = DescribeError(Thrown(TDiskError("No room!")));
    EXPECT_EQ(disk.ClassName, "(anonymous namespace)::TDiskError");
    EXPECT_EQ(disk.Message, "No room!");
    EXPECT_TRUE(disk.IsStdException);
    // Thrown and described on this thread, so the facts carry the main thread's ID rather than a
    // thread description.
    EXPECT_FALSE(disk.FromThread);
    EXPECT_EQ(disk.ThreadId, MainThreadId());

    const TErrorFacts plain = DescribeError(Thrown(TNotAnError{}));
    EXPECT_FALSE(plain.IsStdException);
    EXPECT_TRUE(plain.Message.isEmpty());
}

TEST(ReportText, HeadNamesTheProgramTheErrorAndWhereItHappened)
{
    const TProgramFacts program{"Orvantek Pictova", "/opt/pictova/pictova", "1.0.0.0 - 1.0.0"};
    const QDateTime now(QDate(2026, 12, 15), QTime(9, 5, 7));
    // A line of 78 hyphens that closes each block of the report.
    const QString rule(78, u'-');

    TErrorFacts error;
    error.ClassName = "std::runtime_error";
    error.Message = "Camera gone!";
    error.IsStdException = true;
    // The head prints the address as 16 upper-case hex digits, padded with zeros: 0x55aa00401f2c
    // shows as 000055AA00401F2C. The message gets its dot as in the short text, so "Camera gone!"
    // becomes "Camera gone!.".
    error.Address = reinterpret_cast<const void*>(quintptr(0x55aa00401f2c));
    EXPECT_EQ(
        ReportHead(error, program, now),
        rule + "\r\n"
            + "Exception log with detailed tech info. Generated on 2026-12-15 09:05:07.\r\n"
              "You may send it to the application vendor, helping him to understand what had happened.\r\n"
              " Application title: Orvantek Pictova\r\n"
              " Application file: /opt/pictova/pictova\r\n"
            + rule + "\r\n"
            + "Exception class: std::runtime_error\r\n"
              "Exception message: Camera gone!.\r\n"
              "Exception address: 000055AA00401F2C\r\n"
            + rule + "\r\n");

    // An error of a thread names the thread instead of the address; an error
    // that is no std::exception has no message line.
    TErrorFacts threadError;
    // IsStdException stays false here, which is what drops the message line.
    threadError.ClassName = "int";
    threadError.FromThread = true;
    // With FromThread set, this description takes the place of the address line.
    threadError.ThreadDescription = "pictova-rec (ID 4711)";
    const QString head = ReportHead(threadError, program, now);
    EXPECT_TRUE(head.endsWith("Exception class: int\r\nThread: pictova-rec (ID 4711)\r\n" + rule + "\r\n"))
        << head.toStdString();
    EXPECT_FALSE(head.contains("Exception message"));
    EXPECT_FALSE(head.contains("Exception address"));
}

TEST(ReportText, RestKeepsItsOrderAndLeavesOutBlocksWithoutFacts)
{
    // The rest runs: thread IDs, rule, the system lines with the display line formatted from its
    // three numbers, rule, modules, rule, focus chain, rule.
    const QString rule(78, u'-');
    TErrorFacts error;
    error.ThreadId = 4711;
    TReportEnvironment environment;
    environment.MainThreadId = 4700;
    environment.System = "System   : Linux 6.1.0-13-amd64, Version: 6.1, Build: 0, \"#1 SMP\"";
    environment.Processor = "Processor: GenuineIntel, Some CPU, 2400 MHz MMX SSE";
    environment.Memory = "Memory: 7936; free 5120";
    environment.Display = TDisplayFacts{1280, 720, 24};
    environment.Modules = {"List of loaded modules:", "[55aa00400000] /opt/pictova/pictova",
                           "           1.0.0.0 - 1.0.0"};
    environment.FocusChain = {"QPushButton \"btnRec\"", "TMainWindow \"frmMain\""};
    EXPECT_EQ(ReportRest(error, environment),
              "Main thread ID = 4700\r\nException thread ID = 4711\r\n" + rule + "\r\n" + environment.System
                  + "\r\n" + environment.Processor + "\r\n" + environment.Memory + "\r\n"
                  + "Display  : 1280x720 pixels, 24 bpp\r\n" + rule + "\r\n"
                  + "List of loaded modules:\r\n[55aa00400000] /opt/pictova/pictova\r\n"
                    "           1.0.0.0 - 1.0.0\r\n"
                  + rule + "\r\n"
                  + "Active Controls hierarchy:\r\nQPushButton \"btnRec\"\r\nTMainWindow \"frmMain\"\r\n"
                  + rule + "\r\n");

    // Only System is set, so every other block vanishes together with its closing rule, leaving
    // the IDs, rule, system line and rule.
    TReportEnvironment bare;
    bare.MainThreadId = 4700;
    bare.System = environment.System;
    EXPECT_EQ(ReportRest(error, bare), "Main thread ID = 4700\r\nException thread ID = 4711\r\n" + rule
                                           + "\r\n" + environment.System + "\r\n" + rule + "\r\n");
}

TEST(ReportText, StacksComeAfterTheThreadIdsExceptionFirst)
{
    TErrorFacts error;
    // The capture times are overwritten with fixed values, so each section's title and "Stack
    // list, generated" line can be searched for exactly. The trailing "[" requires at least one
    // frame line after them.
    error.ThrowStack = CaptureStack();
    error.ThrowStack->Taken = QDateTime(QDate(2026, 12, 15), QTime(9, 0, 1));
    TReportEnvironment environment;
    environment.MainStack = CaptureStack();
    environment.MainStack->Taken = QDateTime(QDate(2026, 12, 15), QTime(9, 0, 2));
    const QString rest = ReportRest(error, environment);
    const qsizetype ids = rest.indexOf("Exception thread ID = ");
    const qsizetype thrown =
        rest.indexOf("\r\nException stack\r\nStack list, generated 2026-12-15 09:00:01\r\n[");
    const qsizetype main =
        rest.indexOf("\r\nCall stack for main thread\r\nStack list, generated 2026-12-15 09:00:02\r\n[");
    // Order: thread IDs, then the exception's stack, then the main thread's.
    EXPECT_GT(thrown, ids);
    EXPECT_GT(main, thrown);
}

TEST(ReportText, WholeReportIsShortTextBlankLineAndDetails)
{
    EXPECT_EQ(ReportText("Short.", "Details\r\n"), "Short.\r\n\r\nDetails\r\n");
    // A short text that already ends in CR LF gets no second break: the two parts are still
    // separated by exactly one empty line.
    EXPECT_EQ(ReportText("Short.\r\n", "Details\r\n"), "Short.\r\n\r\nDetails\r\n");
}
