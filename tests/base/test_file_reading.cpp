// Reading input files whole: only regular files, only up to a limit, read once.
#include "FileReading.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string NativePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

void WriteFixture(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

}  // namespace

// Each kind of path that must not be read: refused with the path and a reason that says
// why. The FIFOs are refused at once, with or without a writer (a writer that never writes
// kept the old reading waiting); they also fail this way for root.
TEST(FileReading, RefusesWhatIsNotARegularFileOrTooLarge)
{
    QTemporaryDir dir;
    const QString d = dir.path() + u'/';
    ASSERT_EQ(mkfifo(NativePath(d + "fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(NativePath(d + "fifo-with-writer").c_str(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", d + "zero"));
    ASSERT_TRUE(QDir(d).mkdir("folder"));
    WriteFixture(d + "eleven", "12345678901");
    WriteFixture(d + "file", "x");
    // Held open read-write, this FIFO always has a writer.
    const int writer = ::open(NativePath(d + "fifo-with-writer").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const struct {
        const char* Path;
        int64_t Limit;
        const char* Reason;
    } cases[] = {
        {"fifo", 100, "not a regular file (a named pipe)"},
        {"fifo-with-writer", 100, "not a regular file (a named pipe)"},
        {"zero", 100, "not a regular file (a device)"},
        {"folder", 100, "Is a directory"},
        {"eleven", 10, "larger than 10 bytes"},
        {"missing", 100, "No such file or directory"},
        {"file/below-a-file", 100, "Not a directory"},
    };
    for (const auto& c : cases) {
        const std::string path = NativePath(d + c.Path);
        try {
            ReadRegularFileAs<std::string>(path, c.Limit);
            ADD_FAILURE() << c.Path << " was read";
        } catch (const EFileReadError& e) {
            EXPECT_EQ(e.Path(), path);
            EXPECT_NE(e.Reason().find(c.Reason), std::string::npos) << c.Path << ": " << e.Reason();
            EXPECT_EQ(std::string(e.what()), path + ": " + e.Reason());
        }
    }
    ::close(writer);
}

TEST(FileReading, ReadsRegularFilesWholeUpToTheLimit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ten");
    WriteFixture(path, QByteArray("0123456789"));
    struct stat st {};
    EXPECT_EQ(ReadRegularFileAs<QByteArray>(NativePath(path), 10, &st), QByteArray("0123456789"));
    EXPECT_EQ(st.st_size, 10);
    WriteFixture(dir.filePath("empty"), {});
    EXPECT_TRUE(ReadRegularFileAs<std::string>(NativePath(dir.filePath("empty")), 0).empty());
    // A link to a regular file is read as that file.
    ASSERT_TRUE(QFile::link(path, dir.filePath("link")));
    EXPECT_EQ(ReadRegularFileAs<std::string>(NativePath(dir.filePath("link")), 10), "0123456789");
    // The kernel's files say size 0 and are read to their end all the same.
    EXPECT_NE(ReadRegularFileAs<std::string>("/proc/self/status", 1 << 20).find("Pid:"), std::string::npos);
}

TEST(FileReading, LimitsAreNamedPlainly)
{
    EXPECT_EQ(DescribeSize(kLanguageFileLimit), "1 MB");
    EXPECT_EQ(DescribeSize(kConfigFileLimit), "16 MB");
    EXPECT_EQ(DescribeSize(kGifFileLimit), "1 GB");
    EXPECT_EQ(DescribeSize(1000), "1000 bytes");
}
