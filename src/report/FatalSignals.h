#pragma once
// A crash (invalid memory access, abort, bus error, arithmetic fault, illegal
// instruction) cannot be shown in the report dialog, but it should not pass
// unrecorded: the handlers installed here append a report of the crash to the
// day's exception log and then let the signal end the process as it would
// have without them (exit status and core dump unchanged).
//
// Inside a signal handler only a few system calls are safe. Everything that
// can be prepared is prepared at installation: the log's folder and name, the
// program lines, the system and processor lines. The handler formats the
// time, the signal and the stack (glibc's backtrace) into a static buffer and
// appends it in one write.

#include "ReportFormat.h"

#include <QString>

// Installs the handlers for SIGSEGV, SIGABRT, SIGBUS, SIGFPE and SIGILL.
// The log is `logFolder` + ExceptionLogName(`executableFileName`, day of the crash).
// Call once, on the main thread, at start-up; a second call replaces the
// prepared texts.
void InstallFatalSignalHandlers(const QString& logFolder, const QString& executableFileName,
                                const TProgramFacts& program);
