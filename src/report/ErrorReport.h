#pragma once
// The text of the exception report: a short text for the user and the
// detailed report with the error, its stack, the system facts and the loaded
// modules. Lines end in CR LF, as in the log file and the mail.
//
// The builders take everything as plain facts, so the layout can be tested
// without a window; DescribeError and GatherEnvironment collect the facts.

#include "CapturedStack.h"
#include "ReportFormat.h"
#include "SystemFacts.h"
#include "ThreadErrors.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

// What is known of one error.
struct TErrorFacts {
    QString ClassName;              // the error's type, e.g. "std::runtime_error", "GIFException"
    QString Message;                // what(), for errors derived from std::exception
    bool IsStdException = false;    // derived from std::exception, the program's error base class
    const void* Address = nullptr;  // code address of the throw, when its stack was recorded
    std::optional<TCapturedStack> ThrowStack;
    bool FromThread = false;  // handed over from another thread (ThreadErrors.h)
    QString ThreadDescription;
    long ThreadId = 0;  // the thread in which the error occurred
};

// The facts of an error of the calling (main) thread, or of one handed over
// from a thread.
TErrorFacts DescribeError(const std::exception_ptr& error);
TErrorFacts DescribeThreadError(const TThreadError& error);

// Everything the second half of the report shows besides the error.
struct TReportEnvironment {
    long MainThreadId = 0;
    std::optional<TCapturedStack> MainStack;
    QString System, Processor, Memory;
    std::optional<TDisplayFacts> Display;
    QStringList Modules;     // LoadedModuleLines(); empty leaves the block out
    QStringList FocusChain;  // "<class> \"<name>\"" from the focused control up to its window
};

// The delimiter line: 78 "-".
QString ReportDelimiter();

// The error as the user is told it: its message with a "." appended unless it
// ends with one, line breaks made CR LF; for an error not derived from
// std::exception its class name.
QString ErrorMessageText(const TErrorFacts& error);

// "There was an error ... this application.\r\n\r\n" and the message with a "."
// appended unless it ends with one, its line breaks made CR LF; the class name
// in place of the message for errors not derived from std::exception.
QString ShortText(const TErrorFacts& error);

// Report lines 1 to 7: the heading, the program, the error and where it
// happened; `now` is the time of the report.
QString ReportHead(const TErrorFacts& error, const TProgramFacts& program, const QDateTime& now);

// Report lines 8 to 18: thread IDs, stacks, system, processor, memory,
// display, modules and the focused controls. Blocks without facts are left out.
QString ReportRest(const TErrorFacts& error, const TReportEnvironment& environment);

// Collects the environment on the main thread; the display and the focus
// chain come from the window layer.
TReportEnvironment GatherEnvironment(const TProgramFacts& program, std::optional<TDisplayFacts> display,
                                     const QStringList& focusChain);

// What Ctrl+C copies, Send mails and the log receives: the short text (with a
// CR LF added if it does not end in one), CR LF, the details.
QString ReportText(const QString& shortText, const QString& details);
