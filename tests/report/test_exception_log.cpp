// The daily exception log: its name, the bytes of a first and a second entry
// of a day, and a log that cannot be written.
#include "ExceptionLog.h"
#include "FileBytes.h"
#include "TestPrint.h"
#include "UnusablePaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

QByteArray ExpectedEntryBody(const char* time, const QByteArray& reportLines)
{
    const QByteArray rule(78, '=');
    QByteArray stamp = QByteArray("= ") + time;
    stamp += QByteArray(78 - 2 - stamp.size(), ' ');
    stamp += " =";
    return rule + "\r\n" + stamp + "\r\n" + rule + "\r\n" + reportLines;
}

}  // namespace

TEST(ExceptionLog, NameIsExecutableDateAndLog)
{
    EXPECT_EQ(ExceptionLogName("pictova", QDate(2026, 3, 7)), "pictova-exception-2026-03-07.log");
    EXPECT_EQ(ExceptionLogName("pictova.bin", QDate(2026, 12, 15)), "pictova.bin-exception-2026-12-15.log");
}

TEST(ExceptionLog, FirstEntryStartsWithTheMarkAndSecondWithAnEmptyLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(ExceptionLogName("pictova", QDate(2026, 12, 15)));
    // Trailing spaces go, any line break becomes CR LF, a final break adds no empty line.
    const QString first = "Short text.  \r\nsecond line\n\r\n---   \r\n";
    const QString second = "Another error.\rlast line";

    ASSERT_TRUE(AppendToExceptionLog(path, first, QDateTime(QDate(2026, 12, 15), QTime(9, 12, 44))));
    const QByteArray firstEntry =
        "\xEF\xBB\xBF"
        + ExpectedEntryBody("2026-12-15 09:12:44", "Short text.\r\nsecond line\r\n\r\n---\r\n");
    EXPECT_EQ(ReadBytes(path), firstEntry);

    ASSERT_TRUE(AppendToExceptionLog(path, second, QDateTime(QDate(2026, 12, 15), QTime(17, 0, 3))));
    EXPECT_EQ(ReadBytes(path),
              firstEntry + "\r\n"
                  + ExpectedEntryBody("2026-12-15 17:00:03", "Another error.\r\nlast line\r\n"));
}

TEST(ExceptionLog, TimeLineIsSeventyEightColumnsWide)
{
    const QByteArray entry = ExceptionLogEntry("x", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), true);
    const QList<QByteArray> lines = entry.mid(3).split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QByteArray(78, '=') + "\r");
    EXPECT_EQ(lines[1].size(), 79);  // 78 and the CR
    EXPECT_TRUE(lines[1].startsWith("= 2026-01-02 03:04:05 "));
    EXPECT_TRUE(lines[1].endsWith(" =\r"));
}

TEST(ExceptionLog, AFolderInTheLogsPlaceIsLeftAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("pictova-exception-2026-12-15.log");
    ASSERT_TRUE(QDir().mkdir(path));
    EXPECT_FALSE(AppendToExceptionLog(path, "Report", QDateTime::currentDateTime()));
    EXPECT_TRUE(QFileInfo(path).isDir());
}

// A log that cannot be written (fixtures that stop root too): nothing is written, and the
// caller is told.
TEST(ExceptionLog, UnwritablePlaceWritesNothingAndSaysSo)
{
    for (TUnusablePath how : kUnusablePaths) {
        SCOPED_TRACE(UnusablePathName(how));
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = MakeUnusable(dir.filePath("pictova-exception-2026-12-15.log"), how);
        EXPECT_FALSE(AppendToExceptionLog(path, "Report", QDateTime::currentDateTime()));
        EXPECT_FALSE(QFileInfo(path).isFile());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                  QStringList{"pictova-exception-2026-12-15.log"});
    }
}
