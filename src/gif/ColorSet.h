#pragma once
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "GIFTypes.h"

// A set of colours, one bit per 24-bit colour, holding at most 256 of them. Adding and asking
// take no branch that noise could make the processor guess wrong; Clear forgets only the
// colours added. The 2 MiB of bits are claimed zeroed from the system, so only the pages the
// colours fall on are ever touched.
class TColorSet {
public:
    TColorSet()
        : FBits(static_cast<uint64_t*>(std::calloc(kWords, sizeof(uint64_t))))
    {
        if (!FBits)
            throw std::bad_alloc();
    }
    TColorSet(const TColorSet&) = delete;
    TColorSet& operator=(const TColorSet&) = delete;
    ~TColorSet() { std::free(FBits); }

    // Adds Color when Wanted; a new colour beyond the 256th is refused and remembered.
    void Add(TColor color, bool wanted)
    {
        uint64_t& word = FBits[(color & 0xFFFFFF) >> 6];
        const uint64_t bit = uint64_t(wanted) << (color & 63);
        if (bit & ~word) {  // a new colour: rare, so the branch is guessed right
            if (FColors.size() >= 256) {
                FOverflow = true;
                return;
            }
            word |= bit;
            FColors.push_back(color);
        }
    }
    bool Contains(TColor color) const { return (FBits[(color & 0xFFFFFF) >> 6] >> (color & 63)) & 1; }
    size_t Size() const { return FColors.size(); }
    bool Overflow() const { return FOverflow; }
    void Clear()
    {
        for (TColor c : FColors)
            FBits[(c & 0xFFFFFF) >> 6] = 0;
        FColors.clear();
        FOverflow = false;
    }

private:
    static constexpr size_t kWords = (size_t(1) << 24) / 64;
    uint64_t* FBits;
    std::vector<TColor> FColors;
    bool FOverflow = false;
};
