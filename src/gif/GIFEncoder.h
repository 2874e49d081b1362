// Pixel-data encoders: a frame's colour indices -> GIF image data
//   minimum code size byte | data sub-blocks (1..255 bytes each) | 0x00
// TLZWEncoder compresses; TRLEEncoder writes only codes that a standard decoder expands into
// runs of one colour, so its output is valid LZW data built without a dictionary.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "GIFTypes.h"

// Packs bytes into data sub-blocks: a length byte, then 1..255 bytes. A full block goes out at
// once; a partial one when the writer is flushed or destroyed. No empty block is ever written.
class TSubBlockWriter : public TGIFStream {
public:
    explicit TSubBlockWriter(TGIFStream& stream)
        : FStream(stream)
    {
    }
    ~TSubBlockWriter() override;
    size_t Write(const void* buffer, size_t count) override;
    void WriteByte(uint8_t value)
    {
        FOutputDirty = true;
        FBuffer[size_t(FBufferCount++)] = value;
        if (FBufferCount == 256)
            FlushBuffer();
    }
    void FlushBuffer();

private:
    TGIFStream& FStream;
    std::array<uint8_t, 256> FBuffer{};  // [0] is the length byte
    int FBufferCount = 1;
    bool FOutputDirty = false;
};

// Open-addressing string table with linear probing: 16384 slots, at most 4094 live codes
// between clears, so never more than a quarter full and misses end after few probes.
// A string is known by an id: the slot that holds it, or kRootId + pixel for a single pixel.
// Entries never move between clears, so the id is stable. A slot holds key << 12 | code with
// key = prefix id << 8 | pixel (all ones marks an empty slot). The next lookup's slot follows
// from the id alone, not from the loaded entry, so the processor can start the next lookup
// before the current one returns; the load only confirms the predicted hit.
class THashTable {
public:
    static constexpr int kHashSize = 16384;
    static constexpr uint32_t kRootId = kHashSize;
    static constexpr uint64_t kEmpty = 0xFFFFFFFFFFFFFFFFull;
    static uint32_t Slot(uint32_t id, uint32_t pixel)
    {
        return (id * 0x9E3779B1u + pixel * 0x85EBCA77u) >> 18;
    }
    void Clear() { FTable.fill(kEmpty); }
    // Finds key starting at slot h: returns the slot contents, with h left at the match or at
    // the empty slot where the key belongs.
    uint64_t Find(uint32_t key, uint32_t& h) const
    {
        for (;; h = (h + 1) & (kHashSize - 1)) {
            const uint64_t entry = FTable[h];
            if ((entry >> 12) == key || entry == kEmpty)
                return entry;
        }
    }
    void InsertAt(uint32_t h, uint32_t key, uint32_t code) { FTable[h] = (uint64_t(key) << 12) | code; }

private:
    std::array<uint64_t, kHashSize> FTable;
};

class TGIFEncoder {
public:
    virtual ~TGIFEncoder() = default;
    // Writes the minimum code size, the data sub-blocks and the terminator for one frame.
    // A pixel at or beyond maxColor raises "Color not in color table".
    void Compress(TGIFStream& stream, int bitsPerPixel, int maxColor, const uint8_t* data, bool interlace,
                  int width, int height);

protected:
    virtual void Output(int value);
    virtual void Clear() = 0;
    virtual void DoCompress() = 0;

    // The next stretch of pixels that lie one after another in scan order: the whole buffer, or
    // one row at a time when interlaced. False when the image is done.
    bool NextSegment(const uint8_t*& first, const uint8_t*& last);
    [[noreturn]] static void ColorError();
    // first pixel in [first, last) at or beyond the colour count, or last.
    const uint8_t* FirstInvalid(const uint8_t* first, const uint8_t* last) const;
    // Codes go out least significant bit first; the end code also pushes out the last partial
    // byte. The bucket holds fewer than 8 pending bits between calls, higher bits are zero.
    void PutBits(int value, int width)
    {
        FOutputBucket |= uint32_t(value) << FOutputBits;
        FOutputBits += width;
        while (FOutputBits >= 8) {
            FWriter->WriteByte(uint8_t(FOutputBucket));
            FOutputBucket >>= 8;
            FOutputBits -= 8;
        }
        if (value == FEOFCode && FOutputBits > 0) {
            FWriter->WriteByte(uint8_t(FOutputBucket));
            FOutputBucket = 0;
            FOutputBits = 0;
        }
    }

    int FMaxColor = 0;
    TGIFStream* FStream = nullptr;
    int FBitsPerPixel = 0;
    int FWidth = 0, FHeight = 0;
    bool FInterlace = false;
    const uint8_t* FData = nullptr;
    int FInitialBitsPerCode = 0;
    int FBitsPerCode = 0;
    int FMaxCode = 0;
    int FClearCode = 0, FEOFCode = 0, FBaseCode = 0;
    uint32_t FOutputBucket = 0;
    int FOutputBits = 0;
    int64_t FPixelsLeft = 0;
    int FRow = 0, FPass = 0;
    bool FDone = false;
    TSubBlockWriter* FWriter = nullptr;
    bool FClearFlag = false;
};

class TLZWEncoder : public TGIFEncoder {
protected:
    void Output(int value) override { Emit(value); }
    // Writes a code at the current width, then adjusts the width. The test uses NextCode before
    // the insertion that follows the output, so the code written while NextCode equals 2^width
    // still goes out at the old width, as decoders expect.
    void Emit(int value)
    {
        PutBits(value, FBitsPerCode);
        if (FClearFlag) {
            FBitsPerCode = FInitialBitsPerCode;
            FMaxCode = (1 << FBitsPerCode) - 1;
            FClearFlag = false;
        } else if (FFreeEntry > FMaxCode) {
            ++FBitsPerCode;
            FMaxCode = FBitsPerCode == 12 ? 4096 : (1 << FBitsPerCode) - 1;
        }
    }
    void Clear() override;
    void DoCompress() override;

private:
    std::unique_ptr<THashTable> FHashTable;
    int FPrefix = 0;
    int FFreeEntry = 0;  // the code the next new string gets
};

class TRLEEncoder : public TGIFEncoder {
protected:
    void Clear() override;
    void DoCompress() override;

private:
    void OutputPlain(int value);
    void Flush(int64_t count);
    void FlushFromClear(int64_t count);
    void FlushClearOrRepeat(int64_t count);
    void FlushWithTable(int64_t count);
    void ResetOutClear();
    void WriteRun(int64_t length) { OutputPlain(FBaseCode + int(length) - 2); }

public:
    static int64_t ComputeTriangleCount(int64_t count, int64_t nRepCodes);
    static int64_t IntSqrt(int64_t x);

private:
    int FRunPixel = -1;  // current pixel
    int64_t FRunCount = 0;
    int FMaxOCodes = 0;
    int FRLTableMax = 0;  // longest run the decoder's table holds
    int FRLTablePixel = 0;
    int FOutCount = 0;
    int FOutBump = 0, FOutBumpInit = 0;
    int FOutClear = 0, FOutClearInit = 0;
};
