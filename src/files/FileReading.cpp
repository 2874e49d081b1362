/*
 * Opens a file only when it is a regular file within a size limit, then reads all of it into a
 * caller's sink. OpenRegularFile opens without blocking, checks the type and size with fstat,
 * clears O_NONBLOCK and hands the descriptor over. ReadRegularFile takes that descriptor and reads
 * to end of file, growing the sink as it goes. Every failure is thrown as EFileReadError, marked
 * with the step that failed (Open, Check or Read).
 */
#include "FileReading.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

[[noreturn]] void Fail(const std::string& path, TFileReadStep step, int error)
{
    throw EFileReadError(path, std::strerror(error), step, error);
}

// A directory gets the system's EISDIR text; other kinds are named so the message says what the
// path is.
std::string NotRegularReason(mode_t mode)
{
    if (S_ISDIR(mode))
        return std::strerror(EISDIR);
    if (S_ISFIFO(mode))
        return "not a regular file (a named pipe)";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "not a regular file (a device)";
    if (S_ISSOCK(mode))
        return "not a regular file (a socket)";
    return "not a regular file";
}

std::string TooLargeReason(int64_t limit)
{
    return "larger than " + DescribeSize(limit) + ", the most this program reads from such a file";
}

// Closes the descriptor on scope exit, so a throw from Fail leaks nothing; Release hands it to the
// caller instead.
class TFd {
public:
    explicit TFd(int fd)
        : FFd(fd)
    {
    }
    ~TFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    int Release() { return std::exchange(FFd, -1); }

private:
    int FFd;
};

}  // namespace

// Whole multiples only: 3 << 30 gives "3 GB", 1536 << 20 gives "1536 MB", 1000 gives "1000 bytes".
std::string DescribeSize(int64_t bytes)
{
    if (bytes >= (int64_t(1) << 30) && bytes % (int64_t(1) << 30) == 0)
        return std::to_string(bytes >> 30) + " GB";
    if (bytes >= (int64_t(1) << 20) && bytes % (int64_t(1) << 20) == 0)
        return std::to_string(bytes >> 20) + " MB";
    return std::to_string(bytes) + " bytes";
}

int OpenRegularFile(const std::string& path, int64_t limit, struct stat* status)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer; the check below refuses it.
    TFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0)
        Fail(path, TFileReadStep::Open, errno);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        Fail(path, TFileReadStep::Open, errno);
    if (!S_ISREG(st.st_mode))
        throw EFileReadError(path, NotRegularReason(st.st_mode), TFileReadStep::Check,
                             S_ISDIR(st.st_mode) ? EISDIR : 0);
    if (st.st_size > limit)
        throw EFileReadError(path, TooLargeReason(limit), TFileReadStep::Check);
    // Reads from here on wait for data as usual.
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        Fail(path, TFileReadStep::Open, errno);
    if (status)
        *status = st;
    return fd.Release();
}

void ReadRegularFile(const std::string& path, int64_t limit, TByteSink& sink, struct stat* status)
{
    struct stat st {};
    TFd fd(OpenRegularFile(path, limit, &st));
    // The size fstat gave, and one more byte to see the end; files of the kernel's
    // own (/proc) say 0 and grow as they are read.
    size_t capacity = static_cast<size_t>(std::min<int64_t>(st.st_size, limit)) + 1;
    // Resize may move the buffer, so the pointer is taken again after each call.
    char* buffer = sink.Resize(capacity);
    size_t got = 0;
    for (;;) {
        // With limit 100 and a /proc file that reports 0, capacity grows 1, 2, 4 … 101; reaching
        // 101 bytes throws, while exactly 100 bytes ends with read returning 0.
        if (got == capacity) {
            if (int64_t(got) > limit)
                throw EFileReadError(path, TooLargeReason(limit), TFileReadStep::Read);
            capacity = static_cast<size_t>(std::min<int64_t>(int64_t(capacity) * 2, limit + 1));
            buffer = sink.Resize(capacity);
        }
        const ssize_t n = ::read(fd.Get(), buffer + got, capacity - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(path, TFileReadStep::Read, errno);
        }
        if (n == 0)
            break;
        got += size_t(n);
    }
    if (int64_t(got) > limit)
        throw EFileReadError(path, TooLargeReason(limit), TFileReadStep::Read);
    // Trims the sink to the bytes actually read.
    sink.Resize(got);
    if (status)
        *status = st;
}
