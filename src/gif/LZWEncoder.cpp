// LZW compression with a 12-bit code limit and an open-addressing string table.
#include "GIFEncoder.h"

void TLZWEncoder::Clear() {
  FClearFlag = true;
  Output(FClearCode);
  FHashTable->Clear();
  FFreeEntry = FClearCode + 2;
}

// The hot loop keeps prefix and seed in registers; a miss reuses the empty slot the lookup found.
void TLZWEncoder::DoCompress() {
  FHashTable = std::make_unique<THashTable>();
  THashTable& Table = *FHashTable;
  Clear();
  const uint8_t *First, *Last;
  int Prefix = -1;
  uint32_t Seed = 0;
  while (NextSegment(First, Last)) {
    const uint8_t* P = First;  // a local the compiler can keep in a register
    const uint8_t* Stop = FirstInvalid(P, Last);
    if (Prefix < 0 && P < Stop) {
      Prefix = *P++;
      Seed = THashTable::CodeSeed(uint32_t(Prefix));
    }
    for (; P < Stop; ++P) {
      const uint32_t Pixel = *P;
      const uint32_t Key = (uint32_t(Prefix) << 8) | Pixel;
      uint32_t h = THashTable::Slot(Seed, Pixel);
      const uint64_t Entry = Table.Find(Key, h);
      if (uint32_t(Entry >> 32) != THashTable::EmptyKey) {
        Prefix = int((Entry >> 32) & 0xFFF);
        Seed = uint32_t(Entry);
        continue;
      }
      Emit(Prefix);
      if (FFreeEntry >= 4095) {
        Clear();
      } else {
        Table.InsertAt(h, Key, uint32_t(FFreeEntry));
        ++FFreeEntry;
      }
      Prefix = int(Pixel);
      Seed = THashTable::CodeSeed(Pixel);
    }
    if (Stop != Last) ColorError();
  }
  Emit(Prefix);
  FHashTable.reset();
}
