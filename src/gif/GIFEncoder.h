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
class TGIFWriter : public TGIFStream {
public:
  explicit TGIFWriter(TGIFStream& Stream) : FStream(Stream) {}
  ~TGIFWriter() override;
  size_t Write(const void* Buffer, size_t Count) override;
  void WriteByte(uint8_t Value) {
    FOutputDirty = true;
    FBuffer[size_t(FBufferCount++)] = Value;
    if (FBufferCount == 256) FlushBuffer();
  }
  void FlushBuffer();

private:
  TGIFStream& FStream;
  std::array<uint8_t, 256> FBuffer{};  // [0] is the length byte
  int FBufferCount = 1;
  bool FOutputDirty = false;
};

// Open-addressing string table: 8192 slots (32 KB, stays in the first-level cache), linear
// probing. An occupied slot holds key << 12 | code, the key being prefix << 8 | pixel (20 bits),
// so every occupied slot is below 0xFFFFF000 and all ones marks an empty one. At most 4094
// codes are live between clears: the table is never more than half full.
class THashTable {
public:
  static constexpr int HashSize = 8192;
  static constexpr uint32_t Mask = HashSize - 1;
  static constexpr uint32_t Empty = 0xFFFFFFFFu;
  void Clear() { FTable.fill(Empty); }
  // Multiplicative hashing spreads the consecutive codes of one run over the table, which
  // linear probing needs to avoid long clusters.
  static uint32_t HashKey(uint32_t Prefix, uint32_t Pixel) {
    return (((Prefix << 8) | Pixel) * 0x9E3779B1u) >> 19;
  }
  // Code stored for (Prefix, Pixel), or -1; Slot receives where it is or where it would go.
  int Lookup(uint32_t Prefix, uint32_t Pixel, uint32_t& Slot) const {
    const uint32_t Key = (Prefix << 8) | Pixel;
    for (uint32_t h = HashKey(Prefix, Pixel);; h = (h + 1) & Mask) {
      const uint32_t Entry = FTable[h];
      if ((Entry >> 12) == Key) {
        Slot = h;
        return int(Entry & 0xFFF);
      }
      if (Entry == Empty) {
        Slot = h;
        return -1;
      }
    }
  }
  void InsertAt(uint32_t Slot, uint32_t Prefix, uint32_t Pixel, int Code) {
    FTable[Slot] = (((Prefix << 8) | Pixel) << 12) | uint32_t(Code);
  }

private:
  std::array<uint32_t, HashSize> FTable;
};

class TGIFEncoder {
public:
  virtual ~TGIFEncoder() = default;
  // Writes the minimum code size, the data sub-blocks and the terminator for one frame.
  // A pixel at or beyond MaxColor raises "Color not in color table".
  void Compress(TGIFStream& Stream, int BitsPerPixel, int MaxColor, const uint8_t* Data,
                bool Interlace, int Width, int Height);

protected:
  virtual void Output(int Value);
  virtual void Clear() = 0;
  virtual void DoCompress() = 0;

  // The next stretch of pixels that lie one after another in scan order: the whole buffer, or
  // one row at a time when interlaced. False when the image is done.
  bool NextSegment(const uint8_t*& First, const uint8_t*& Last);
  [[noreturn]] static void ColorError();
  // First pixel in [First, Last) at or beyond the colour count, or Last.
  const uint8_t* FirstInvalid(const uint8_t* First, const uint8_t* Last) const;
  void PutBits(int Value, int Width);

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
  TGIFWriter* FWriter = nullptr;
  bool FClearFlag = false;
};

class TLZWEncoder : public TGIFEncoder {
protected:
  void Output(int Value) override;
  void Clear() override;
  void DoCompress() override;

private:
  std::unique_ptr<THashTable> FHashTable;
  int FPrefix = 0;
  int FFreeEntry = 0;   // NextCode
};

class TRLEEncoder : public TGIFEncoder {
protected:
  void Clear() override;
  void DoCompress() override;

private:
  void OutputPlain(int Value);
  void Flush(int64_t Count);
  void FlushFromClear(int64_t Count);
  void FlushClearOrRepeat(int64_t Count);
  void FlushWithTable(int64_t Count);
  void ResetOutClear();
  void WriteRun(int64_t Length) { OutputPlain(FBaseCode + int(Length) - 2); }
public:
  static int64_t ComputeTriangleCount(int64_t Count, int64_t NRepCodes);
  static int64_t IntSqrt(int64_t X);
private:
  int FRunPixel = -1;     // current pixel
  int64_t FRunCount = 0;
  int FMaxOCodes = 0;
  int FRLTableMax = 0;    // longest run the decoder's table holds
  int FRLTablePixel = 0;
  int FOutCount = 0;
  int FOutBump = 0, FOutBumpInit = 0;
  int FOutClear = 0, FOutClearInit = 0;
};
