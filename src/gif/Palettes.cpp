/*
 * Builds the fixed palettes as plain colour lists and finds the nearest palette entry to a colour.
 * The halftone palette is assembled from the other fixed palettes, and the nearest-colour search
 * scans every entry.
 */
#include "Palettes.h"

#include <cstddef>

TPaletteEntries WebPalette()
{
    TPaletteEntries pal;
    pal.reserve(216);
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                pal.push_back({uint8_t(51 * r), uint8_t(51 * g), uint8_t(51 * b)});
    return pal;
}

TPaletteEntries GrayScalePalette()
{
    TPaletteEntries pal(256);
    for (int i = 0; i < 256; ++i)
        pal[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
    return pal;
}

TPaletteEntries MonochromePalette()
{
    return {{0, 0, 0}, {255, 255, 255}};
}

TPaletteEntries WindowsGrayScalePalette()
{
    return {{0, 0, 0}, {128, 128, 128}, {192, 192, 192}, {255, 255, 255}};
}

// The classic 20 static colours: the 16 VGA colours plus money green, sky
// blue, cream and medium grey, split 10/10 as they sit at both ends of a
// 256-entry system palette.
TPaletteEntries SystemPalette20()
{
    return {
        {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
        {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
        {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
        {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
    };
}

TPaletteEntries WindowsHalftonePalette()
{
    const TPaletteEntries sys = SystemPalette20();
    // The result is 10 + 216 + 20 + 10 = 256 entries.
    TPaletteEntries pal(sys.begin(), sys.begin() + 10);
    const TPaletteEntries web = WebPalette();
    pal.insert(pal.end(), web.begin(), web.end());
    // 20 greys between the cube's six levels, so grey ramps stay smooth.
    for (int i = 1; i <= 20; ++i) {
        // Rounded 255 x i / 21: i = 1 gives 265 / 21 = 12, and i = 20 gives 5110 / 21 = 243.
        uint8_t v = uint8_t((255 * i + 10) / 21);
        pal.push_back({v, v, v});
    }
    pal.insert(pal.end(), sys.begin() + 10, sys.end());
    return pal;
}

int NearestPaletteIndex(const TPaletteEntries& pal, uint8_t r, uint8_t g, uint8_t b)
{
    int best = -1;
    int bestDist = 0x7fffffff;
    // Only the first 256 entries are searched. The largest distance, 3 x 255², is 195075 and fits
    // in an int.
    for (std::size_t i = 0; i < pal.size() && i < 256; ++i) {
        int dr = int(pal[i].Red) - r, dg = int(pal[i].Green) - g, db = int(pal[i].Blue) - b;
        int d = dr * dr + dg * dg + db * db;
        if (d < bestDist) {
            bestDist = d;
            best = int(i);
            if (d == 0)
                break;
        }
    }
    return best;
}
