#include "ColorLookup.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {
// A channel value of no palette entry: its distance exceeds any real one.
constexpr int32_t kFarAway = 1 << 12;
}  // namespace

TFastColorLookup::TFastColorLookup(const TPaletteEntries& palette)
    : TColorLookup(int(palette.size() > 256 ? 256 : palette.size()))
    , FPalette(palette.begin(), palette.begin() + FColors)
    , FInverse(32768, int16_t(-1))
{
    for (auto& channel : FChannels)
        channel.fill(kFarAway);
    for (int i = 0; i < FColors; ++i) {
        FChannels[0][size_t(i)] = FPalette[size_t(i)].Red;
        FChannels[1][size_t(i)] = FPalette[size_t(i)].Green;
        FChannels[2][size_t(i)] = FPalette[size_t(i)].Blue;
    }
    // Each entry claims its own cell; the lowest index wins a shared cell.
    for (int i = 0; i < FColors; ++i) {
        int cell = Cell(FPalette[i].Red, FPalette[i].Green, FPalette[i].Blue);
        if (FInverse[cell] == -1)
            FInverse[cell] = int16_t(i);
    }
}

int TFastColorLookup::Lookup(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen)
{
    if (FColors == 0) {
        chosen = {};
        return 0;
    }
    const int index = IndexOf(red, green, blue);
    chosen = FPalette[size_t(index)];
    return index;
}

// The colour's cell is empty: the entry nearest to this colour claims it.
int TFastColorLookup::Miss(uint8_t red, uint8_t green, uint8_t blue)
{
    if (FColors == 0)
        return 0;
    // Distance and index in one key: the smallest key is the nearest entry,
    // the lowest index among equals, as a plain scan keeping the first finds.
    // All 256 slots are searched, a fixed count the compiler runs on vectors;
    // slots beyond the palette lie too far away to win.
    int32_t best = INT32_MAX;
    for (int32_t i = 0; i < 256; ++i) {
        const int32_t d = std::abs(FChannels[0][size_t(i)] - red) + std::abs(FChannels[1][size_t(i)] - green)
                          + std::abs(FChannels[2][size_t(i)] - blue);
        best = std::min(best, d << 8 | i);
    }
    const int index = best & 0xFF;
    FInverse[size_t(Cell(red, green, blue))] = int16_t(index);
    return index;
}

namespace {
constexpr uint32_t kMemoSize = 1u << 16;
}

TSlowColorLookup::TSlowColorLookup(const TPaletteEntries& palette)
    : TColorLookup(int(palette.size() > 256 ? 256 : palette.size()))
    , FPalette(palette.begin(), palette.begin() + FColors)
    , FMemoKey(kMemoSize, 0)
    , FMemoIndex(kMemoSize, 0)
{
    for (int i = 0; i < FColors; ++i)
        FByRed.push_back(uint8_t(i));
    std::stable_sort(FByRed.begin(), FByRed.end(),
                     [this](uint8_t a, uint8_t b) { return FPalette[a].Red < FPalette[b].Red; });
    int pos = 0;
    for (int r = 0; r <= 256; ++r) {
        while (pos < FColors && FPalette[FByRed[size_t(pos)]].Red < r)
            ++pos;
        FRedStart[size_t(r)] = pos;
    }
}

int TSlowColorLookup::Nearest(uint8_t red, uint8_t green, uint8_t blue) const
{
    int best = -1, bestDist = INT_MAX;
    auto consider = [&](int index) {
        const TPaletteEntry& e = FPalette[size_t(index)];
        const int dr = int(e.Red) - red, dg = int(e.Green) - green, db = int(e.Blue) - blue;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDist || (d == bestDist && index < best)) {
            bestDist = d;
            best = index;
        }
    };
    // Walk outward from the colour's red value on both sides; a side ends when
    // its red distance alone is beyond the best (equal may still tie).
    int up = FRedStart[red], down = up - 1;
    while (up < FColors || down >= 0) {
        if (up < FColors) {
            const int dr = int(FPalette[FByRed[size_t(up)]].Red) - red;
            if (dr * dr > bestDist)
                up = FColors;
            else
                consider(FByRed[size_t(up++)]);
        }
        if (down >= 0) {
            const int dr = red - int(FPalette[FByRed[size_t(down)]].Red);
            if (dr * dr > bestDist)
                down = -1;
            else
                consider(FByRed[size_t(down--)]);
        }
    }
    return best;
}

int TSlowColorLookup::Lookup(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen)
{
    const uint32_t rgb = uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16;
    const uint32_t slot = (rgb * 2654435761u) >> 16;
    int index;
    if (FColors == 0) {
        chosen = {};
        return 0;
    }
    if (FMemoKey[slot] == rgb + 1) {
        index = FMemoIndex[slot];
    } else {
        index = Nearest(red, green, blue);
        FMemoKey[slot] = rgb + 1;
        FMemoIndex[slot] = uint8_t(index);
    }
    chosen = FPalette[index];
    return index;
}

int TNetscapeColorLookup::Lookup(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen)
{
    const int qr = (red + 3) / 51, qg = (green + 3) / 51, qb = (blue + 3) / 51;
    chosen = {uint8_t(51 * qr), uint8_t(51 * qg), uint8_t(51 * qb)};
    return 36 * qr + 6 * qg + qb;
}

int TGrayScaleLookup::Lookup(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen)
{
    const int y = (77 * red + 150 * green + 29 * blue) >> 8;
    chosen = {uint8_t(y), uint8_t(y), uint8_t(y)};
    return y;
}

int TMonochromeLookup::Lookup(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen)
{
    if (77 * red + 150 * green + 29 * blue > 32512) {
        chosen = {255, 255, 255};
        return 1;
    }
    chosen = {0, 0, 0};
    return 0;
}
