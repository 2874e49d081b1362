/*
 * Builds one daily-log entry and appends it to the file in a single write. ExceptionLogEntry lays
 * out the stamp block and the report lines. AppendToExceptionLog opens the file and uses its
 * current size to choose the leading bytes; if a write is only partly done, it cuts the file back.
 */
#include "ExceptionLog.h"

#include "ReportFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString TrimmedRight(const QString& line)
{
    qsizetype end = line.size();
    // Only spaces are cut; tabs and other white space stay.
    while (end > 0 && line[end - 1] == u' ')
        --end;
    return line.left(end);
}

}  // namespace

QString ExceptionLogName(const QString& executableFileName, const QDate& day)
{
    return executableFileName + QStringLiteral("-exception-") + day.toString(QStringLiteral("yyyy-MM-dd"))
           + QStringLiteral(".log");
}

QByteArray ExceptionLogEntry(const QString& report, const QDateTime& now, bool fileIsEmpty)
{
    const QString rule(kReportColumns, u'=');
    // The negative field width left-aligns the stamp and pads it with spaces to kReportColumns -
    // 4. With "= " and " =" around it, the line is as wide as the rules.
    QStringList lines{rule, QStringLiteral("= %1 =").arg(ReportTime(now), -(kReportColumns - 4)), rule};
    // For example, "a\r\nb\r\n" splits into "a", "b" and an empty last item.
    QStringList reportLines = WithCrLf(report).split(QStringLiteral("\r\n"));
    // A report ending in a line break has no empty line after it.
    if (!reportLines.isEmpty() && reportLines.last().isEmpty())
        reportLines.removeLast();
    lines << reportLines;
    QString text;
    for (const QString& line : lines)
        text += TrimmedRight(line) + QStringLiteral("\r\n");
    // An empty file gets the leading mark; a file that already has entries gets an empty line to
    // part this entry from the last one.
    QByteArray bytes = fileIsEmpty ? QByteArray("\xEF\xBB\xBF") : QByteArray("\r\n");
    return bytes + text.toUtf8();
}

bool AppendToExceptionLog(const QString& path, const QString& report, const QDateTime& now)
{
    const QByteArray name = QFile::encodeName(path);
    // O_APPEND puts each write at the current end of the file. Only on ENOENT is the folder made
    // and the open tried a second time; any other failure returns false.
    int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    // The log's folder (~/.local/state/pictova) is made by the first entry, not at start.
    if (fd < 0 && errno == ENOENT && QDir().mkpath(QFileInfo(path).absolutePath()))
        fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    struct stat info {};
    bool written = false;
    if (::fstat(fd, &info) == 0) {
        // The size taken before writing serves twice: as the test for an empty file and as the
        // length a partial write is cut back to.
        const QByteArray entry = ExceptionLogEntry(report, now, info.st_size == 0);
        // A write interrupted by a signal before it wrote anything is retried.
        ssize_t n;
        do
            n = ::write(fd, entry.constData(), static_cast<size_t>(entry.size()));
        while (n < 0 && errno == EINTR);
        written = n == entry.size();
        // A part of an entry is worse than none (the disk filled up): take it back.
        if (n > 0 && !written)
            (void)::ftruncate(fd, info.st_size);
    }
    ::close(fd);
    return written;
}
