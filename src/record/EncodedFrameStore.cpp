#include "EncodedFrameStore.h"

#include "ReplacingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <string>

#include <unistd.h>

TEncodedFrameStore::TEncodedFrameStore(const QString& Target, size_t MemoryBudget)
    : FTarget(Target)
    , FMemoryBudget(MemoryBudget)
{
}

TEncodedFrameStore::~TEncodedFrameStore()
{
    if (FSpillFile >= 0)
        ::close(FSpillFile);
}

void TEncodedFrameStore::Put(int Index, std::vector<uint8_t> Bytes)
{
    std::lock_guard<std::mutex> lock(FLock);
    if (Index < 0)
        throw std::invalid_argument("Negative frame number");
    if (size_t(Index) >= FSlots.size())
        FSlots.resize(size_t(Index) + 1);
    TSlot& slot = FSlots[size_t(Index)];
    if (slot.Present)
        throw std::logic_error("Frame stored twice");
    slot.Size = Bytes.size();
    if (FMemoryBytes + Bytes.size() > FMemoryBudget) {
        Spill(slot, Bytes);
    } else {
        FMemoryBytes += Bytes.size();
        slot.Bytes = std::move(Bytes);
    }
    slot.Present = true;
}

// Appends the frame to the spill file, made on first use next to the target:
// the same disk the file goes to.
void TEncodedFrameStore::Spill(TSlot& Slot, std::vector<uint8_t>& Bytes)
{
    const std::string folder = QFile::encodeName(QFileInfo(FTarget).absolutePath()).toStdString();
    if (FSpillFile < 0) {
        FSpillFile = OpenScratchFile(folder);
        // The target's folder may be gone (deleted while recording): the frames must not
        // be lost for that, the system's temporary folder keeps them instead.
        const int error = errno;
        if (FSpillFile < 0)
            FSpillFile = OpenScratchFile(QFile::encodeName(QDir::tempPath()).toStdString());
        if (FSpillFile < 0)
            throw GIFException("Cannot create a temporary file in \"" + folder
                               + "\": " + std::strerror(error));
    }
    const int64_t offset = FSpilledBytes;
    size_t done = 0;
    while (done < Bytes.size()) {
        const ssize_t n =
            ::pwrite(FSpillFile, Bytes.data() + done, Bytes.size() - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw GIFException("Cannot write a temporary file in \"" + folder
                               + "\": " + std::strerror(n < 0 ? errno : EIO));
        done += size_t(n);
    }
    Slot.Offset = offset;
    FSpilledBytes += int64_t(Bytes.size());
    std::vector<uint8_t>().swap(Bytes);
}

void TEncodedFrameStore::WriteTo(int Index, TGIFStream& Stream)
{
    std::lock_guard<std::mutex> lock(FLock);
    if (Index < 0 || size_t(Index) >= FSlots.size() || !FSlots[size_t(Index)].Present)
        throw std::logic_error("Frame " + std::to_string(Index) + " was never stored");
    const TSlot& slot = FSlots[size_t(Index)];
    if (slot.Offset < 0) {
        Stream.WriteBuffer(slot.Bytes.data(), slot.Bytes.size());
        return;
    }
    std::vector<uint8_t> buffer(slot.Size);
    size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n =
            ::pread(FSpillFile, buffer.data() + done, buffer.size() - done, off_t(slot.Offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw GIFException("Cannot read the temporary file of \"" + FTarget.toStdString()
                               + "\": " + std::strerror(n < 0 ? errno : EIO));
        done += size_t(n);
    }
    Stream.WriteBuffer(buffer.data(), buffer.size());
}

size_t TEncodedFrameStore::MemoryBytes() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FMemoryBytes;
}

int64_t TEncodedFrameStore::SpilledBytes() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FSpilledBytes;
}
