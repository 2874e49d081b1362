#pragma once
// The daily exception log: "<executable file name>-exception-<yyyy-mm-dd>.log",
// one file per day, each report appended as one entry:
//
//   (an empty line, unless the file is new)
//   ==============================================================================
//   = 2026-12-15 09:12:44                                                        =
//   ==============================================================================
//   the report, line by line, trailing spaces removed
//
// UTF-8, lines ending in CR LF; a new file starts with the UTF-8 byte-order mark.
// The log lies beside the executable, with the program's other files.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

// "pictova-exception-2026-12-15.log" for the executable file name "pictova".
QString ExceptionLogName(const QString& executableFileName, const QDate& day);

// The bytes of one entry for `report`, stamped with `now`; `fileIsEmpty`
// decides between the byte-order mark and the separating empty line.
QByteArray ExceptionLogEntry(const QString& report, const QDateTime& now, bool fileIsEmpty);

// Appends the entry to the log `path` in a single write (O_APPEND), so an entry
// is there whole or not at all; a short write is cut off again. False when the
// file cannot be opened or written: the caller reports nothing, a log must not
// raise errors of its own.
bool AppendToExceptionLog(const QString& path, const QString& report, const QDateTime& now);
