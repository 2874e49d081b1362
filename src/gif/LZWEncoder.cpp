// LZW compression with a 12-bit code limit and an open-addressing string table.
#include "GIFEncoder.h"

void TLZWEncoder::Clear()
{
    FClearFlag = true;
    Output(FClearCode);
    FHashTable->Clear();
    FFreeEntry = FClearCode + 2;
}

// The hot loop keeps the current string's code and id in registers; a miss reuses the empty
// slot the lookup found.
void TLZWEncoder::DoCompress()
{
    FHashTable = std::make_unique<THashTable>();
    THashTable& Table = *FHashTable;
    Clear();
    const uint8_t *First, *Last;
    int Prefix = -1;  // code of the current string
    uint32_t Id = 0;  // its id in the table
    while (NextSegment(First, Last)) {
        const uint8_t* P = First;  // a local the compiler can keep in a register
        const uint8_t* Stop = FirstInvalid(P, Last);
        if (Prefix < 0 && P < Stop) {
            Prefix = *P++;
            Id = THashTable::RootId + uint32_t(Prefix);
        }
        for (; P < Stop; ++P) {
            const uint32_t Pixel = *P;
            const uint32_t Key = (Id << 8) | Pixel;
            uint32_t h = THashTable::Slot(Id, Pixel);
            const uint64_t Entry = Table.Find(Key, h);
            if (Entry != THashTable::Empty) {
                Prefix = int(Entry & 0xFFF);
                Id = h;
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
            Id = THashTable::RootId + Pixel;
        }
        if (Stop != Last)
            ColorError();
    }
    Emit(Prefix);
    FHashTable.reset();
}
