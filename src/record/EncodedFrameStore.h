#pragma once
// The encoded frames of a recording, kept by frame number until the file is
// written. They stay in memory up to a budget; beyond it they go to a
// scratch file beside the target that has no name (see OpenScratchFile), so
// nothing is left of it when the store or the process goes.
#include <QString>

#include <cstdint>
#include <mutex>
#include <vector>

#include "GIFTypes.h"

class TEncodedFrameStore {
public:
    // target: the file the frames are meant for; the spill file goes beside it.
    TEncodedFrameStore(const QString& target, size_t memoryBudget);
    ~TEncodedFrameStore();
    TEncodedFrameStore(const TEncodedFrameStore&) = delete;
    TEncodedFrameStore& operator=(const TEncodedFrameStore&) = delete;

    // Keeps frame index; safe to call from several threads. Raises
    // GIFException when the spill file cannot be made or written.
    void Put(int index, std::vector<uint8_t> bytes);
    // Copies frame index to stream (from memory or the spill file); not while
    // frames are still being put.
    void WriteTo(int index, TGIFStream& stream);
    // Bytes held in memory and in the spill file.
    size_t MemoryBytes() const;
    int64_t SpilledBytes() const;

private:
    struct TSlot {
        std::vector<uint8_t> Bytes;
        int64_t Offset = -1;  // position in the spill file, -1: in memory
        size_t Size = 0;
        bool Present = false;
    };
    void Spill(TSlot& slot, std::vector<uint8_t>& bytes);

    QString FTarget;
    size_t FMemoryBudget;
    mutable std::mutex FLock;
    std::vector<TSlot> FSlots;
    size_t FMemoryBytes = 0;
    int64_t FSpilledBytes = 0;
    int FSpillFile = -1;  // descriptor of the scratch file
};
