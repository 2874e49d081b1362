// The one safe-replace path: whole or nothing, nothing followed, nothing left behind, the
// old file's mode kept. Every failure case works for root too (no permission tricks).
#include "ReplacingFile.h"
#include "TextAndFileHelpers.h"

#include "TestPrint.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

void Put(const QString& path, const QByteArray& bytes, mode_t mode)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode;
}

}  // namespace

// Links planted at every name a temporary file has had beside the target (NAME.tmp,
// NAME.XXXXXX) are left alone: the file they point to keeps its bytes and the result is a
// regular file. An existing target keeps its mode; a new one gets 0666 less the umask.
TEST(ReplacingFile, FollowsNothingAndKeepsTheMode)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    ASSERT_TRUE(QDir().mkdir(out));
    Put(dir.filePath("victim"), "victim", 0644);
    for (const char* name : {"old.ppm.tmp", "old.ppm.XXXXXX", "new.ppm.tmp", "new.ppm.XXXXXX"})
        ASSERT_TRUE(QFile::link(dir.filePath("victim"), out + "/" + name));
    Put(out + "/old.ppm", "old", 0600);

    const mode_t mask = ::umask(027);
    const QString oldResult = ReplaceFileContent(out + "/old.ppm", "new bytes");
    const QString newResult = ReplaceFileContent(out + "/new.ppm", "new file");
    ::umask(mask);

    EXPECT_EQ(oldResult, "");
    EXPECT_EQ(newResult, "");
    EXPECT_EQ(Bytes(dir.filePath("victim")), "victim");
    EXPECT_EQ(Bytes(out + "/old.ppm"), "new bytes");
    EXPECT_EQ(Bytes(out + "/new.ppm"), "new file");
    EXPECT_EQ(ModeOf(out + "/old.ppm"), S_IFREG | 0600);
    EXPECT_EQ(ModeOf(out + "/new.ppm"), S_IFREG | 0640);
    EXPECT_EQ(Entries(out), (QStringList{"new.ppm", "new.ppm.XXXXXX", "new.ppm.tmp", "old.ppm",
                                         "old.ppm.XXXXXX", "old.ppm.tmp"}));
}

// Failures name the system's reason, keep the old file and leave nothing beside it.
TEST(ReplacingFile, FailuresKeepTheOldFileAndLeaveNothing)
{
    QTemporaryDir dir;
    Put(dir.filePath("plain"), "plain", 0644);
    ASSERT_TRUE(QDir().mkdir(dir.filePath("folder")));
    const struct {
        QString Target;
        QString Reason;
        bool Creating;
    } cases[] = {
        {dir.filePath("plain/below.gif"), "Not a directory", true},
        {dir.filePath("missing/out.gif"), "No such file or directory", true},
        {dir.filePath("folder"), "Is a directory", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Target.toStdString());
        bool creating = false;
        EXPECT_EQ(ReplaceFileContent(c.Target, "bytes", &creating), c.Reason);
        EXPECT_EQ(creating, c.Creating);
    }
    EXPECT_EQ(Bytes(dir.filePath("plain")), "plain");
    EXPECT_EQ(Entries(dir.path()), (QStringList{"folder", "plain"}));
    EXPECT_TRUE(Entries(dir.filePath("folder")).isEmpty());
}

// A file dropped before Commit (an error half way, or the process killed: an unnamed file has
// no name to leave) leaves the target as it was and no other entry; the full message names
// the file.
TEST(ReplacingFile, UncommittedLeavesNoTrace)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("out.gif");
    Put(target, "old", 0644);
    {
        TReplacingFile file(QFile::encodeName(target).toStdString());
        file.Write("half", 4);
        EXPECT_EQ(Entries(dir.path()), QStringList{"out.gif"});  // nothing named while writing
    }
    EXPECT_EQ(Bytes(target), "old");
    EXPECT_EQ(Entries(dir.path()), QStringList{"out.gif"});
    try {
        TReplacingFile file(QFile::encodeName(dir.path()).toStdString());
        FAIL() << "a folder was taken as the file";
    } catch (const TFileWriteError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file \"" + dir.path().toStdString() + "\": Is a directory");
    }
}

// The spill file of a recording has no name from the start.
TEST(ReplacingFile, ScratchFileHasNoName)
{
    QTemporaryDir dir;
    const int fd = OpenScratchFile(QFile::encodeName(dir.path()).toStdString());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "spill", 5), 5);
    char back[5] = {};
    EXPECT_EQ(::pread(fd, back, 5, 0), 5);
    EXPECT_EQ(std::string(back, 5), "spill");
    EXPECT_TRUE(Entries(dir.path()).isEmpty());
    ::close(fd);
    EXPECT_EQ(OpenScratchFile(QFile::encodeName(dir.filePath("missing")).toStdString()), -1);
}
