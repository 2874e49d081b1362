/*
 * Holds each frame's encoded bytes by frame number until the file is written. Frames stay in
 * memory up to a byte budget; past it they are appended to an unnamed scratch file. Workers may
 * call Put in any order, and WriteTo then copies frames out. One mutex guards the slots, counters
 * and descriptor, and the destructor closes the descriptor.
 */
#include "EncodedFrameStore.h"

#include "ReplacingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <string>

#include <unistd.h>

TEncodedFrameStore::TEncodedFrameStore(const QString& target, size_t memoryBudget)
    : FTarget(target)
    , FMemoryBudget(memoryBudget)
{
}

TEncodedFrameStore::~TEncodedFrameStore()
{
    if (FSpillFile >= 0)
        ::close(FSpillFile);
}

// Slots grow to index + 1; skipped numbers stay absent until put. Example with a budget of 1000
// and 900 held: a 200-byte frame spills (1100 > 1000), while a 100-byte frame stays, since exactly
// 1000 still fits.
void TEncodedFrameStore::Put(int index, std::vector<uint8_t> bytes)
{
    std::lock_guard<std::mutex> lock(FLock);
    if (index < 0)
        throw std::invalid_argument("Negative frame number");
    if (size_t(index) >= FSlots.size())
        FSlots.resize(size_t(index) + 1);
    TSlot& slot = FSlots[size_t(index)];
    if (slot.Present)
        throw std::logic_error("Frame stored twice");
    slot.Size = bytes.size();
    if (FMemoryBytes + bytes.size() > FMemoryBudget) {
        Spill(slot, bytes);
    } else {
        FMemoryBytes += bytes.size();
        slot.Bytes = std::move(bytes);
    }
    slot.Present = true;
}

// Appends the frame to the spill file, made on first use next to the target:
// the same disk the file goes to.
void TEncodedFrameStore::Spill(TSlot& slot, std::vector<uint8_t>& bytes)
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
    // Frames are appended back to back, so a frame's offset is the total size spilled before it.
    const int64_t offset = FSpilledBytes;
    size_t done = 0;
    // pwrite may write less than asked. The loop continues from where it stopped, retries on
    // EINTR, and treats a zero-byte write as EIO.
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(FSpillFile, bytes.data() + done, bytes.size() - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw GIFException("Cannot write a temporary file in \"" + folder
                               + "\": " + std::strerror(n < 0 ? errno : EIO));
        done += size_t(n);
    }
    slot.Offset = offset;
    FSpilledBytes += int64_t(bytes.size());
    // Swapping with an empty vector releases the buffer's capacity, which clear would keep.
    std::vector<uint8_t>().swap(bytes);
}

void TEncodedFrameStore::WriteTo(int index, TGIFStream& stream)
{
    std::lock_guard<std::mutex> lock(FLock);
    if (index < 0 || size_t(index) >= FSlots.size() || !FSlots[size_t(index)].Present)
        throw std::logic_error("Frame " + std::to_string(index) + " was never stored");
    const TSlot& slot = FSlots[size_t(index)];
    // Offset −1 marks a frame kept in memory.
    if (slot.Offset < 0) {
        stream.WriteBuffer(slot.Bytes.data(), slot.Bytes.size());
        return;
    }
    std::vector<uint8_t> buffer(slot.Size);
    size_t done = 0;
    // A read returning 0 means the file ended before Size bytes; it is reported as EIO. The lock
    // stays held while the frame is copied to the stream.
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
    stream.WriteBuffer(buffer.data(), buffer.size());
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
