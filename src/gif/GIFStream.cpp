// Byte streams: the refusing base, memory and file streams.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "FileReading.h"
#include "GIFTypes.h"
#include "ReplacingFile.h"

size_t TGIFStream::Read(void*, size_t)
{
    throw GIFException(GIFMsg::InvalidStream);
}
size_t TGIFStream::Write(const void*, size_t)
{
    throw GIFException(GIFMsg::InvalidStream);
}
int64_t TGIFStream::Seek(int64_t, TSeekOrigin)
{
    throw GIFException(GIFMsg::InvalidStream);
}

int64_t TGIFStream::Size()
{
    const int64_t Here = Seek(0, soCurrent);
    const int64_t End = Seek(0, soEnd);
    Seek(Here, soBeginning);
    return End;
}

void TGIFStream::ReadBuffer(void* Buffer, size_t Count)
{
    if (Count != 0 && Read(Buffer, Count) != Count)
        throw std::runtime_error(GIFMsg::StreamRead);
}

void TGIFStream::WriteBuffer(const void* Buffer, size_t Count)
{
    if (Count != 0 && Write(Buffer, Count) != Count)
        throw std::runtime_error(GIFMsg::StreamWrite);
}

// --- memory -----------------------------------------------------------------------------------

size_t TGIFMemoryStream::Read(void* Buffer, size_t Count)
{
    if (FPos >= FData.size())
        return 0;
    const size_t N = std::min(Count, FData.size() - FPos);
    std::memcpy(Buffer, FData.data() + FPos, N);
    FPos += N;
    return N;
}

size_t TGIFMemoryStream::Write(const void* Buffer, size_t Count)
{
    if (Count == 0)
        return 0;
    if (FPos + Count > FData.size())
        FData.resize(FPos + Count);
    std::memcpy(FData.data() + FPos, Buffer, Count);
    FPos += Count;
    return Count;
}

int64_t TGIFMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    int64_t Base = 0;
    if (Origin == soCurrent)
        Base = int64_t(FPos);
    if (Origin == soEnd)
        Base = int64_t(FData.size());
    const int64_t Target = Base + Offset;
    if (Target < 0)
        throw std::runtime_error("Invalid stream position");
    FPos = size_t(Target);
    return Target;
}

// --- file -------------------------------------------------------------------------------------

namespace {
[[noreturn]] void RaiseFileError(const char* What, const std::string& Name)
{
    throw GIFException(std::string(What) + " \"" + Name + "\": " + std::strerror(errno));
}

}  // namespace

TGIFFileStream::TGIFFileStream(const std::string& FileName, TFileMode Mode)
    : FFileName(FileName)
{
    if (Mode == fmOpenRead) {
        // Only a regular file of a bounded size: a FIFO or a device would hang or never end.
        int Fd = -1;
        try {
            Fd = OpenRegularFile(FileName, kGifFileLimit);
        } catch (const EFileReadError& E) {
            const char* What = E.Step() == TFileReadStep::Open ? "Cannot open file" : "Cannot read file";
            throw GIFException(std::string(What) + " \"" + FileName + "\": " + E.Reason());
        }
        FReadFd = Fd;
        FBufferSize = size_t(1) << 18;
        FReadBuffer.reset(new uint8_t[FBufferSize]);
        return;
    } else if (Mode == fmCreate) {
        FFile = std::fopen(FileName.c_str(), "wb");
        if (!FFile)
            RaiseFileError("Cannot create file", FileName);
    } else {
        try {
            FReplacing = std::make_unique<TReplacingFile>(FileName);
        } catch (const TFileWriteError& Error) {
            throw GIFException(Error.what());
        }
        // The stream buffers through its own descriptor of the same open file.
        const int Fd = ::dup(FReplacing->Handle());
        FFile = Fd < 0 ? nullptr : fdopen(Fd, "wb");
        if (!FFile) {
            if (Fd >= 0)
                ::close(Fd);
            RaiseFileError("Cannot create file", FileName);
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

// Bytes at Offset; fewer only at the end of the file. A failing read is an error, not the end:
// a failing disk must not read as a short file.
size_t TGIFFileStream::ReadAt(void* Buffer, size_t Count, int64_t Offset)
{
    for (;;) {
        const ssize_t Got = ::pread(FReadFd, Buffer, Count, off_t(Offset));
        if (Got >= 0)
            return size_t(Got);
        if (errno != EINTR)
            RaiseFileError("Cannot read file", FFileName);
    }
}

size_t TGIFFileStream::Read(void* Buffer, size_t Count)
{
    if (FReadFd < 0)
        throw GIFException(GIFMsg::InvalidStream);
    auto* To = static_cast<uint8_t*>(Buffer);
    size_t Done = 0;
    while (Done < Count) {
        const int64_t InBuffer = FPosition - FBufferStart;
        if (InBuffer >= 0 && InBuffer < int64_t(FBufferLength)) {
            const size_t N = std::min(Count - Done, FBufferLength - size_t(InBuffer));
            std::memcpy(To + Done, FReadBuffer.get() + InBuffer, N);
            Done += N;
            FPosition += int64_t(N);
            continue;
        }
        size_t Got;
        if (Count - Done >= FBufferSize) {  // a large read goes straight to the caller
            Got = ReadAt(To + Done, Count - Done, FPosition);
            Done += Got;
            FPosition += int64_t(Got);
        } else {
            Got = ReadAt(FReadBuffer.get(), FBufferSize, FPosition);
            FBufferStart = FPosition;
            FBufferLength = Got;
        }
        if (Got == 0)
            break;
    }
    return Done;
}

size_t TGIFFileStream::Write(const void* Buffer, size_t Count)
{
    if (!FFile)
        throw GIFException(GIFMsg::InvalidStream);
    errno = 0;
    const size_t Written = std::fwrite(Buffer, 1, Count, FFile);
    if (Written < Count) {
        if (errno == 0)
            errno = EIO;
        RaiseFileError("Cannot write file", FFileName);
    }
    return Written;
}

int64_t TGIFFileStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    if (FReadFd >= 0) {
        const int64_t Base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : Size();
        if (Base + Offset < 0) {
            errno = EINVAL;
            RaiseFileError("Cannot seek in file", FFileName);
        }
        FPosition = Base + Offset;
        return FPosition;
    }
    if (!FFile)
        throw GIFException(GIFMsg::InvalidStream);
    const int Whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
    if (!(Origin == soCurrent && Offset == 0) && fseeko(FFile, off_t(Offset), Whence) != 0)
        RaiseFileError("Cannot seek in file", FFileName);
    return int64_t(ftello(FFile));
}

int64_t TGIFFileStream::Size()
{
    if (FReadFd >= 0) {
        struct stat Status {};
        if (::fstat(FReadFd, &Status) != 0)
            RaiseFileError("Cannot read file", FFileName);
        return int64_t(Status.st_size);
    }
    std::fflush(FFile);
    return TGIFStream::Size();
}

void TGIFFileStream::Commit()
{
    if (!FFile)
        return;
    errno = 0;
    const bool Flushed = std::fflush(FFile) == 0;
    int Error = errno;
    const bool Closed = std::fclose(FFile) == 0;
    if (Flushed && !Closed)
        Error = errno;
    FFile = nullptr;
    if (!Flushed || !Closed) {
        errno = Error ? Error : EIO;
        RaiseFileError("Cannot write file", FFileName);
    }
    if (!FReplacing)
        return;
    try {
        FReplacing->Commit();
    } catch (const TFileWriteError& Failure) {
        throw GIFException(Failure.what());
    }
    FReplacing.reset();
}
