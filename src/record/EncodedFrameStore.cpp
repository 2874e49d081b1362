#include "EncodedFrameStore.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <string>

TEncodedFrameStore::TEncodedFrameStore(const QString& Target, size_t MemoryBudget)
    : FTarget(Target)
    , FMemoryBudget(MemoryBudget)
{
}

TEncodedFrameStore::~TEncodedFrameStore() = default;  // QTemporaryFile removes the spill file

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
// the same disk the file goes to, and gone with the store.
void TEncodedFrameStore::Spill(TSlot& Slot, std::vector<uint8_t>& Bytes)
{
    if (!FSpillFile) {
        const QFileInfo target(FTarget);
        auto file = std::make_unique<QTemporaryFile>(target.absolutePath() + QStringLiteral("/.")
                                                     + target.fileName() + QStringLiteral(".frames-XXXXXX"));
        if (!file->open()) {
            // The target's folder may be gone (deleted while recording): the frames must not
            // be lost for that, the system's temporary folder keeps them instead.
            auto elsewhere =
                std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/.") + target.fileName()
                                                 + QStringLiteral(".frames-XXXXXX"));
            if (!elsewhere->open())
                throw GIFException("Cannot create a temporary file beside " + FTarget.toStdString() + ": "
                                   + file->errorString().toStdString());
            file = std::move(elsewhere);
        }
        FSpillFile = std::move(file);
    }
    const int64_t offset = FSpilledBytes;
    if (!FSpillFile->seek(offset)
        || FSpillFile->write(reinterpret_cast<const char*>(Bytes.data()), qint64(Bytes.size()))
               != qint64(Bytes.size()))
        throw GIFException("Cannot write the temporary file " + FSpillFile->fileName().toStdString() + ": "
                           + FSpillFile->errorString().toStdString());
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
    if (!FSpillFile->seek(slot.Offset)
        || FSpillFile->read(reinterpret_cast<char*>(buffer.data()), qint64(buffer.size()))
               != qint64(buffer.size()))
        throw GIFException("Cannot read the temporary file " + FSpillFile->fileName().toStdString() + ": "
                           + FSpillFile->errorString().toStdString());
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
