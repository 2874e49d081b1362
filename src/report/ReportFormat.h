#pragma once
// What the report, the daily log and the record of a crash share: the width of their rules,
// the time stamp, CR LF line ends and the facts of the program they are about. Kept apart
// from ErrorReport.h so that a crash can be logged without the throw-time stacks.

#include <QDateTime>
#include <QString>

// The program the report is about.
struct TProgramFacts {
    QString Title;        // "Orvantek Pictova"
    QString File;         // full path of the executable
    QString VersionText;  // its module version line, e.g. "1.0.0.0 - 1.0.0"
};

inline constexpr int kReportColumns = 78;

// The time stamp of reports and the log: "yyyy-MM-dd HH:mm:ss".
QString ReportTime(const QDateTime& time);

// Line breaks of any kind (CR LF, LF, CR) made CR LF.
QString WithCrLf(const QString& text);
