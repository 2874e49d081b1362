#pragma once
// Stack traces for the exception report. Every C++ throw of the program records
// the stack at the throw (a hook on the runtime's __cxa_throw), so a report
// shows the way to the fault, not only the way to the handler that caught it.
// Addresses are kept raw; names, files and lines are looked up from the
// executable's debug information (the build keeps line tables) only when a
// report is written.

#include <QDateTime>
#include <QStringList>

#include <boost/stacktrace/stacktrace.hpp>

#include <exception>
#include <optional>

struct TCapturedStack {
    boost::stacktrace::stacktrace Frames;
    QDateTime Taken;  // local time at which the stack was taken
};

// The calling thread's stack, starting with the caller of CaptureStack.
TCapturedStack CaptureStack();

// The stack at which `error` was thrown, when it was recorded. The last 32
// throws of the whole program are kept, so an error taken up much later may
// have none; so has an error not derived from std::exception, whose object
// cannot be told apart from others of its type.
std::optional<TCapturedStack> ThrowStackOf(const std::exception_ptr& error);

// One line per frame:
//   [<address>] <module file> <function> (Line <n>, "<source file>")
// The part in brackets after the function is left out when the debug
// information has no line for it; "?" stands for an unknown function.
QStringList StackLines(const boost::stacktrace::stacktrace& frames);
