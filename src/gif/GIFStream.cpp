// Byte streams: the refusing base, memory and file streams.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "FileReading.h"
#include "GIFTypes.h"
#include "ReplacingFile.h"

// The base stream refuses every read, write and seek, so a derived stream overrides only what it
// supports. Any other call raises the invalid-stream error instead of quietly doing nothing.
size_t TGIFStream::Read(void*, size_t)
{
    throw GIFException(GIFMsg::kInvalidStream);
}
size_t TGIFStream::Write(const void*, size_t)
{
    throw GIFException(GIFMsg::kInvalidStream);
}
int64_t TGIFStream::Seek(int64_t, TSeekOrigin)
{
    throw GIFException(GIFMsg::kInvalidStream);
}

int64_t TGIFStream::Size()
{
    // Size finds the end by seeking there and then seeks back, so the caller's position is kept. A
    // stream that cannot seek fails at the first Seek, before its position has moved.
    const int64_t here = Seek(0, TSeekOrigin::Current);
    const int64_t end = Seek(0, TSeekOrigin::End);
    Seek(here, TSeekOrigin::Beginning);
    return end;
}

void TGIFStream::ReadBuffer(void* buffer, size_t count)
{
    // Unlike Read, which may return fewer bytes at the end of data, a short count is an error
    // here. A count of zero never calls Read, so it succeeds even on a stream that refuses reads.
    if (count != 0 && Read(buffer, count) != count)
        throw std::runtime_error(GIFMsg::kStreamRead);
}

void TGIFStream::WriteBuffer(const void* buffer, size_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw std::runtime_error(GIFMsg::kStreamWrite);
}

// --- memory -----------------------------------------------------------------------------------

size_t TGIFMemoryStream::Read(void* buffer, size_t count)
{
    // Seek may leave the position past the end. Such a position reads as end of data, and this
    // early return keeps the size subtraction below from wrapping.
    if (FPos >= FData.size())
        return 0;
    const size_t n = std::min(count, FData.size() - FPos);
    std::memcpy(buffer, FData.data() + FPos, n);
    FPos += n;
    return n;
}

size_t TGIFMemoryStream::Write(const void* buffer, size_t count)
{
    if (count == 0)
        return 0;
    // Writing past the end grows the buffer, and resize fills any gap left by an earlier seek with
    // zeros. Example: with size 10, FPos 12 and count 3, the buffer grows to 15 and bytes 10 and
    // 11 become 0.
    if (FPos + count > FData.size())
        FData.resize(FPos + count);
    std::memcpy(FData.data() + FPos, buffer, count);
    FPos += count;
    return count;
}

int64_t TGIFMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = 0;
    if (origin == TSeekOrigin::Current)
        base = int64_t(FPos);
    if (origin == TSeekOrigin::End)
        base = int64_t(FData.size());
    const int64_t target = base + offset;
    // Only a negative target is refused; a target past the end is kept, and reads there return 0.
    if (target < 0)
        throw std::runtime_error("Invalid stream position");
    FPos = size_t(target);
    return target;
}

// --- file -------------------------------------------------------------------------------------

namespace {
[[noreturn]] void RaiseFileError(const char* what, const std::string& name)
{
    throw GIFException(std::string(what) + " \"" + name + "\": " + std::strerror(errno));
}

}  // namespace

TGIFFileStream::TGIFFileStream(const std::string& fileName, TFileMode mode)
    : FFileName(fileName)
{
    // A read stream uses a raw descriptor with its own buffer, and a write stream uses a stdio
    // FILE. FReadFd >= 0 marks the first and FFile the second, and Read, Write, Seek and Size
    // branch on them.
    if (mode == TFileMode::OpenRead) {
        // Only a regular file of a bounded size: a FIFO or a device would hang or never end.
        int fd = -1;
        try {
            fd = OpenRegularFile(fileName, kGifFileLimit);
        } catch (const EFileReadError& e) {
            // The step at which the regular-file check failed picks the message, so an open
            // failure and a later failure are told apart.
            const char* what = e.Step() == TFileReadStep::Open ? "Cannot open file" : "Cannot read file";
            throw GIFException(std::string(what) + " \"" + fileName + "\": " + e.Reason());
        }
        FReadFd = fd;
        // The read buffer is 256 KiB. The early return skips the setvbuf below, which concerns
        // only the FILE of a write stream.
        FBufferSize = size_t(1) << 18;
        FReadBuffer.reset(new uint8_t[FBufferSize]);
        return;
    } else if (mode == TFileMode::Create) {
        FFile = std::fopen(fileName.c_str(), "wb");
        if (!FFile)
            RaiseFileError("Cannot create file", fileName);
    } else {
        try {
            // Any mode other than OpenRead and Create writes through a TReplacingFile, and the
            // writing is completed only by Commit.
            FReplacing = std::make_unique<TReplacingFile>(fileName);
        } catch (const TFileWriteError& error) {
            throw GIFException(error.what());
        }
        // The stream buffers through its own descriptor of the same open file.
        const int fd = ::dup(FReplacing->Handle());
        // dup gives the FILE its own descriptor, so closing the FILE does not close the handle
        // that FReplacing keeps for its own Commit.
        FFile = fd < 0 ? nullptr : fdopen(fd, "wb");
        if (!FFile) {
            // If fdopen failed, no FILE owns the duplicate yet, so it is closed here.
            if (fd >= 0)
                ::close(fd);
            RaiseFileError("Cannot create file", fileName);
        }
    }
    std::setvbuf(FFile, nullptr, _IOFBF, 1 << 16);
}

TGIFFileStream::~TGIFFileStream()
{
    if (FFile)
        std::fclose(FFile);
    if (FReadFd >= 0)
        ::close(FReadFd);
}

// Bytes at offset; fewer only at the end of the file. A failing read is an error, not the end:
// a failing disk must not read as a short file.
size_t TGIFFileStream::ReadAt(void* buffer, size_t count, int64_t offset)
{
    for (;;) {
        // pread reads at an explicit offset, so the descriptor's own file position is neither used
        // nor moved. A read interrupted by a signal (EINTR) is retried.
        const ssize_t got = ::pread(FReadFd, buffer, count, off_t(offset));
        if (got >= 0)
            return size_t(got);
        if (errno != EINTR)
            RaiseFileError("Cannot read file", FFileName);
    }
}

size_t TGIFFileStream::Read(void* buffer, size_t count)
{
    if (FReadFd < 0)
        throw GIFException(GIFMsg::kInvalidStream);
    auto* to = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        // inBuffer is the position relative to the buffered window. A negative value, or one at or
        // beyond FBufferLength, means the window does not cover it, for example after a Seek.
        const int64_t inBuffer = FPosition - FBufferStart;
        if (inBuffer >= 0 && inBuffer < int64_t(FBufferLength)) {
            const size_t n = std::min(count - done, FBufferLength - size_t(inBuffer));
            std::memcpy(to + done, FReadBuffer.get() + inBuffer, n);
            done += n;
            FPosition += int64_t(n);
            continue;
        }
        size_t got;
        // Example with a 262144-byte buffer: a remaining 300000 bytes are read straight into the
        // caller's memory, skipping a copy. A remaining 100 bytes refill the buffer with up to
        // 262144 bytes from FPosition, and the loop then copies them out.
        if (count - done >= FBufferSize) {  // a large read goes straight to the caller
            got = ReadAt(to + done, count - done, FPosition);
            done += got;
            FPosition += int64_t(got);
        } else {
            got = ReadAt(FReadBuffer.get(), FBufferSize, FPosition);
            FBufferStart = FPosition;
            FBufferLength = got;
        }
        // Zero bytes means end of file, so Read returns fewer than count.
        if (got == 0)
            break;
    }
    return done;
}

size_t TGIFFileStream::Write(const void* buffer, size_t count)
{
    if (!FFile)
        throw GIFException(GIFMsg::kInvalidStream);
    // errno is cleared so that a short fwrite which sets no error is reported as EIO rather than
    // with a stale code.
    errno = 0;
    const size_t written = std::fwrite(buffer, 1, count, FFile);
    if (written < count) {
        if (errno == 0)
            errno = EIO;
        RaiseFileError("Cannot write file", FFileName);
    }
    return written;
}

int64_t TGIFFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    if (FReadFd >= 0) {
        // On a read stream a seek only moves FPosition, with no system call. The buffered window
        // stays and is reused if the new position falls inside it; the end comes from fstat
        // through Size.
        const int64_t base = origin == TSeekOrigin::Beginning ? 0
                             : origin == TSeekOrigin::Current ? FPosition
                                                              : Size();
        if (base + offset < 0) {
            errno = EINVAL;
            RaiseFileError("Cannot seek in file", FFileName);
        }
        FPosition = base + offset;
        return FPosition;
    }
    if (!FFile)
        throw GIFException(GIFMsg::kInvalidStream);
    const int whence = origin == TSeekOrigin::Beginning ? SEEK_SET
                       : origin == TSeekOrigin::Current ? SEEK_CUR
                                                        : SEEK_END;
    // Seek(0, Current) is only a position query, so it skips fseeko and just reports ftello.
    if (!(origin == TSeekOrigin::Current && offset == 0) && fseeko(FFile, off_t(offset), whence) != 0)
        RaiseFileError("Cannot seek in file", FFileName);
    return int64_t(ftello(FFile));
}

int64_t TGIFFileStream::Size()
{
    if (FReadFd >= 0) {
        struct stat status {};
        if (::fstat(FReadFd, &status) != 0)
            RaiseFileError("Cannot read file", FFileName);
        return int64_t(status.st_size);
    }
    // Flushing first lets the base class's seek to the end count every byte written so far.
    std::fflush(FFile);
    return TGIFStream::Size();
}

void TGIFFileStream::Commit()
{
    if (!FFile)
        return;
    errno = 0;
    // Both flush and close run even when the flush failed. errno keeps the flush's error, or the
    // close's when only the close failed, and falls back to EIO when none was recorded. FFile is
    // cleared before raising, so the destructor does not close it a second time.
    const bool flushed = std::fflush(FFile) == 0;
    int error = errno;
    const bool closed = std::fclose(FFile) == 0;
    if (flushed && !closed)
        error = errno;
    FFile = nullptr;
    if (!flushed || !closed) {
        errno = error ? error : EIO;
        RaiseFileError("Cannot write file", FFileName);
    }
    // Only a replacing stream has a second step: TReplacingFile's own Commit, whose failure
    // becomes a GIFException. FReplacing is released only after that Commit succeeds.
    if (!FReplacing)
        return;
    try {
        FReplacing->Commit();
    } catch (const TFileWriteError& failure) {
        throw GIFException(failure.what());
    }
    FReplacing.reset();
}
