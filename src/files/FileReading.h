#pragma once
// Reading a whole input file, safely: every file the program reads (language
// files, mail texts, the configuration file, GIF files) goes through here, so
// that none of them can hang the program or exhaust its memory.
//  - the path is opened once, without blocking (a FIFO with no writer would
//    stop the program in open()), and what was opened is checked with fstat:
//    anything but a regular file (a FIFO, a device such as a link to
//    /dev/zero, a folder, a socket) is refused;
//  - a file larger than the caller's limit is refused before it is read, and
//    one that grows past the limit while it is read is refused too;
//  - failures raise EFileReadError with the path and the reason.
// Standard library and POSIX only: the GIF codec uses it as well.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

// Limits for the kinds of files the program reads.
inline constexpr int64_t kLanguageFileLimit = int64_t(1) << 20;  // 1 MB
inline constexpr int64_t kMailTextFileLimit = int64_t(1) << 20;  // 1 MB
inline constexpr int64_t kConfigFileLimit = int64_t(16) << 20;   // 16 MB
inline constexpr int64_t kGifFileLimit = int64_t(1) << 30;       // 1 GB

// Where reading failed: opening the path, checking what was opened (not a regular file,
// too large), or reading it.
enum class TFileReadStep { Open, Check, Read };

class EFileReadError : public std::runtime_error {
public:
    EFileReadError(const std::string& path, const std::string& reason, TFileReadStep step, int error = 0)
        : std::runtime_error(path + ": " + reason)
        , FPath(path)
        , FReason(reason)
        , FStep(step)
        , FError(error)
    {
    }
    const std::string& Path() const { return FPath; }
    const std::string& Reason() const { return FReason; }
    TFileReadStep Step() const { return FStep; }
    int Error() const { return FError; }  // the errno behind it; EISDIR for a folder; 0 for the rest

private:
    std::string FPath;
    std::string FReason;
    TFileReadStep FStep;
    int FError;
};

// Opens `path` for reading and checks it is a regular file of at most
// `limit` bytes. Returns the descriptor (blocking mode, close-on-exec), which
// the caller closes; `status`, when given, receives the file's fstat.
int OpenRegularFile(const std::string& path, int64_t limit, struct stat* status = nullptr);

// Where ReadRegularFile puts the bytes: Resize(n) makes room for n bytes and
// returns the start of the buffer.
class TByteSink {
public:
    virtual char* Resize(size_t size) = 0;

protected:
    ~TByteSink() = default;
};

// The whole file through OpenRegularFile.
void ReadRegularFile(const std::string& path, int64_t limit, TByteSink& sink, struct stat* status = nullptr);

// The same into any byte container with resize() and data() (std::string,
// std::vector<uint8_t>, QByteArray). A container read into again keeps its memory: files of
// one size read one after another claim no fresh pages.
template <class TBytes>
void ReadRegularFileInto(const std::string& path, int64_t limit, TBytes& bytes, struct stat* status = nullptr)
{
    struct TSink final : TByteSink {
        explicit TSink(TBytes& target)
            : Bytes(target)
        {
        }
        TBytes& Bytes;
        char* Resize(size_t size) override
        {
            Bytes.resize(static_cast<decltype(Bytes.size())>(size));
            return reinterpret_cast<char*>(Bytes.data());
        }
    } sink(bytes);
    ReadRegularFile(path, limit, sink, status);
}

template <class TBytes>
TBytes ReadRegularFileAs(const std::string& path, int64_t limit, struct stat* status = nullptr)
{
    TBytes bytes;
    ReadRegularFileInto(path, limit, bytes, status);
    return bytes;
}

// "1 MB", "16 MB", "1 GB", or a number of bytes: how the limits are named in messages.
std::string DescribeSize(int64_t bytes);
