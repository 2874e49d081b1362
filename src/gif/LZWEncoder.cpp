// LZW compression with a 12-bit code limit and an open-addressing string table.
#include "GIFEncoder.h"

void TLZWEncoder::Clear() {
  FClearFlag = true;
  Output(FClearCode);
  FHashTable->Clear();
  FFreeEntry = FClearCode + 2;
}

// The width test uses NextCode before the insertion that follows the output, so the code
// written while NextCode equals 2^width still goes out at the old width, as decoders expect.
void TLZWEncoder::Output(int Value) {
  PutBits(Value, FBitsPerCode);
  if (FClearFlag) {
    FBitsPerCode = FInitialBitsPerCode;
    FMaxCode = (1 << FBitsPerCode) - 1;
    FClearFlag = false;
  } else if (FFreeEntry > FMaxCode) {
    ++FBitsPerCode;
    FMaxCode = FBitsPerCode == 12 ? 4096 : (1 << FBitsPerCode) - 1;
  }
}

// The hot loop keeps the prefix in a register; a miss reuses the empty slot the lookup found.
void TLZWEncoder::DoCompress() {
  FHashTable = std::make_unique<THashTable>();
  THashTable& Table = *FHashTable;
  Clear();
  const uint8_t *P, *Last;
  int Prefix = -1;
  while (NextSegment(P, Last)) {
    const uint8_t* Stop = FirstInvalid(P, Last);
    if (Prefix < 0 && P < Stop) Prefix = *P++;
    for (; P < Stop; ++P) {
      const uint32_t Pixel = *P;
      uint32_t Slot;
      const int Code = Table.Lookup(uint32_t(Prefix), Pixel, Slot);
      if (Code >= 0) {
        Prefix = Code;
        continue;
      }
      TLZWEncoder::Output(Prefix);
      if (FFreeEntry >= 4095) {
        Clear();
      } else {
        Table.InsertAt(Slot, uint32_t(Prefix), Pixel, FFreeEntry);
        ++FFreeEntry;
      }
      Prefix = int(Pixel);
    }
    if (Stop != Last) ColorError();
  }
  TLZWEncoder::Output(Prefix);
  FHashTable.reset();
}
