#pragma once
// Colour lookups: map an RGB colour to a palette index and report the palette
// colour chosen. A lookup with 0 colours makes the reduction give up.
#include <array>
#include <cstdint>
#include <vector>

#include "Palettes.h"

class TColorLookup {
public:
    explicit TColorLookup(int colors)
        : FColors(colors)
    {
    }
    virtual ~TColorLookup() = default;
    virtual int Lookup(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen) = 0;
    int Colors() const { return FColors; }

protected:
    int FColors;
};

// Inverse table of 5-5-5 cells: the first colour that misses in a cell decides
// the index of every later colour of that cell.
class TFastColorLookup : public TColorLookup {
public:
    explicit TFastColorLookup(const TPaletteEntries& palette);
    int Lookup(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen) override;
    // Lookup without the chosen colour, for callers that map whole rows.
    int IndexOf(uint8_t red, uint8_t green, uint8_t blue)
    {
        const int index = FInverse[size_t(Cell(red, green, blue))];
        return index >= 0 ? index : Miss(red, green, blue);
    }
    static int Cell(uint8_t red, uint8_t green, uint8_t blue)
    {
        return (red >> 3) + 32 * (green >> 3) + 1024 * (blue >> 3);
    }

private:
    int Miss(uint8_t red, uint8_t green, uint8_t blue);

    TPaletteEntries FPalette;
    // The palette by channel, for a search the compiler can run on vectors.
    std::array<std::array<int32_t, 256>, 3> FChannels{};
    std::vector<int16_t> FInverse;  // 32768 cells, -1 = empty
};

// The platform's nearest-index query (the same answers as
// NearestPaletteIndex). Entries are searched outward from the colour's red
// value, stopping once the red distance alone exceeds the best match, and
// answers are memoised per exact colour; neither changes a result.
class TSlowColorLookup : public TColorLookup {
public:
    explicit TSlowColorLookup(const TPaletteEntries& palette);
    int Lookup(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen) override;

private:
    int Nearest(uint8_t red, uint8_t green, uint8_t blue) const;

    TPaletteEntries FPalette;
    std::vector<uint8_t> FByRed;       // entry indices ordered by red, then index
    std::array<int, 257> FRedStart{};  // first position in FByRed with red >= r
    // Direct-mapped memo: key = 24-bit colour + 1 (0 = empty slot).
    std::vector<uint32_t> FMemoKey;
    std::vector<uint8_t> FMemoIndex;
};

// The 216-colour web cube: q = (c + 3) div 51 per channel.
class TNetscapeColorLookup : public TColorLookup {
public:
    TNetscapeColorLookup()
        : TColorLookup(216)
    {
    }
    int Lookup(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen) override;
};

class TGrayScaleLookup : public TColorLookup {
public:
    TGrayScaleLookup()
        : TColorLookup(256)
    {
    }
    int Lookup(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen) override;
};

// White when 77R + 150G + 29B exceeds 32512, else black.
class TMonochromeLookup : public TColorLookup {
public:
    TMonochromeLookup()
        : TColorLookup(2)
    {
    }
    int Lookup(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen) override;
};
