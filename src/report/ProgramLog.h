#pragma once
// The running program as its reports name it, and where they go: the day's log in the log
// folder (AppFolders.h). The program and the command-line tools record their crashes there
// alike.

#include "ReportFormat.h"

#include <QDate>
#include <QString>

// The program's title, shown in the report dialog's caption and in the report.
inline constexpr const char* kApplicationTitle = "Orvantek Pictova";

// The running program: its title, the executable's full path, its version line.
TProgramFacts ProgramFacts();

// The day's log of the running executable: "<log folder><executable>-exception-<day>.log".
QString ExceptionLogFile(const QDate& day);

// Records every crash of this process in the day's log (FatalSignals.h). Call once, on the
// main thread, at start-up.
void LogFatalSignals();
