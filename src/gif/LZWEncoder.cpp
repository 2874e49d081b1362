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
    THashTable& table = *FHashTable;
    Clear();
    const uint8_t *first, *last;
    int prefix = -1;  // code of the current string
    uint32_t id = 0;  // its id in the table
    while (NextSegment(first, last)) {
        const uint8_t* p = first;  // a local the compiler can keep in a register
        const uint8_t* stop = FirstInvalid(p, last);
        if (prefix < 0 && p < stop) {
            prefix = *p++;
            id = THashTable::kRootId + uint32_t(prefix);
        }
        for (; p < stop; ++p) {
            const uint32_t pixel = *p;
            const uint32_t key = (id << 8) | pixel;
            uint32_t h = THashTable::Slot(id, pixel);
            const uint64_t entry = table.Find(key, h);
            if (entry != THashTable::kEmpty) {
                prefix = int(entry & 0xFFF);
                id = h;
                continue;
            }
            Emit(prefix);
            if (FFreeEntry >= 4095) {
                Clear();
            } else {
                table.InsertAt(h, key, uint32_t(FFreeEntry));
                ++FFreeEntry;
            }
            prefix = int(pixel);
            id = THashTable::kRootId + pixel;
        }
        if (stop != last)
            ColorError();
    }
    Emit(prefix);
    FHashTable.reset();
}
