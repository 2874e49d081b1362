#pragma once
// Fixed palettes and the platform palette queries the colour reduction needs.
// On this platform there is no system palette, so the 20 static colours, the
// halftone palette and the nearest-colour query are our own (see README.md).
#include <cstdint>
#include <vector>

#include "GIFTypes.h"

using TPaletteEntry = TGIFColor;

// An ordered list of at most 256 colours; index = position.
using TPaletteEntries = std::vector<TPaletteEntry>;

TPaletteEntries WebPalette();               // 216: entry 36r+6g+b = (51r, 51g, 51b)
TPaletteEntries GrayScalePalette();         // 256 greys
TPaletteEntries MonochromePalette();        // black, white
TPaletteEntries WindowsGrayScalePalette();  // greys 0, 128, 192, 255
TPaletteEntries WindowsHalftonePalette();   // 256: system 10 + 6x6x6 cube + 20 greys + system 10
TPaletteEntries SystemPalette20();          // the 20 static colours

// Index of the entry nearest to (r, g, b) by Euclidean RGB distance; the
// lowest index wins ties. -1 for an empty palette.
int NearestPaletteIndex(const TPaletteEntries& pal, uint8_t r, uint8_t g, uint8_t b);
