// LZW compression with a 12-bit code limit and an open-addressing string table.
#include "GIFEncoder.h"

int THashTable::Lookup(uint32_t Key) const {
  const uint32_t Wanted = Key << 12;
  for (int h = HashKey(Key);; h = NextHashKey(h)) {
    const uint32_t Entry = FTable[size_t(h)];
    if (Entry == Empty) return -1;
    if ((Entry & 0xFFFFF000u) == Wanted) return int(Entry & 0xFFF);
  }
}

void THashTable::Insert(uint32_t Key, int Code) {
  int h = HashKey(Key);
  while (FTable[size_t(h)] != Empty) h = NextHashKey(h);
  FTable[size_t(h)] = (Key << 12) | uint32_t(Code);
}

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

void TLZWEncoder::DoCompress() {
  FHashTable = std::make_unique<THashTable>();
  Clear();
  const uint8_t *P, *Last;
  bool First = true;
  int Prefix = 0;
  while (NextSegment(P, Last)) {
    if (First) {
      Prefix = *P++;
      if (Prefix >= FMaxColor) ColorError();
      First = false;
    }
    for (; P < Last; ++P) {
      const int Pixel = *P;
      if (Pixel >= FMaxColor) ColorError();
      const uint32_t Key = (uint32_t(Prefix) << 8) | uint32_t(Pixel);
      const int Code = FHashTable->Lookup(Key);
      if (Code >= 0) {
        Prefix = Code;
        continue;
      }
      Output(Prefix);
      Prefix = Pixel;
      if (FFreeEntry >= 4095) {
        Clear();
      } else {
        FHashTable->Insert(Key, FFreeEntry);
        ++FFreeEntry;
      }
    }
  }
  Output(Prefix);
  FHashTable.reset();
}
