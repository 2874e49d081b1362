#include "ColorLookup.h"

#include <cstdlib>

TFastColorLookup::TFastColorLookup(const TPaletteEntries& palette)
    : TColorLookup(int(palette.size() > 256 ? 256 : palette.size())),
      FPalette(palette.begin(), palette.begin() + FColors),
      FInverse(32768, int16_t(-1)) {
  // Each entry claims its own cell; the lowest index wins a shared cell.
  for (int i = 0; i < FColors; ++i) {
    int cell = Cell(FPalette[i].Red, FPalette[i].Green, FPalette[i].Blue);
    if (FInverse[cell] == -1) FInverse[cell] = int16_t(i);
  }
}

int TFastColorLookup::Lookup(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen) {
  const int cell = Cell(red, green, blue);
  int index = FInverse[cell];
  if (index < 0) {
    if (FColors == 0) {
      chosen = {};
      return 0;
    }
    int best = 196608;
    index = 0;
    for (int i = 0; i < FColors; ++i) {
      const TPaletteEntry& e = FPalette[i];
      int d = std::abs(int(e.Red) - red) + std::abs(int(e.Green) - green) + std::abs(int(e.Blue) - blue);
      if (d < best) {
        best = d;
        index = i;
      }
    }
    FInverse[cell] = int16_t(index);
  }
  chosen = FPalette[index];
  return index;
}

namespace {
constexpr uint32_t kMemoSize = 1u << 16;
}

TSlowColorLookup::TSlowColorLookup(const TPaletteEntries& palette)
    : TColorLookup(int(palette.size() > 256 ? 256 : palette.size())),
      FPalette(palette.begin(), palette.begin() + FColors),
      FMemoKey(kMemoSize, 0),
      FMemoIndex(kMemoSize, 0) {}

int TSlowColorLookup::Lookup(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen) {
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
    index = NearestPaletteIndex(FPalette, red, green, blue);
    FMemoKey[slot] = rgb + 1;
    FMemoIndex[slot] = uint8_t(index);
  }
  chosen = FPalette[index];
  return index;
}

int TNetscapeColorLookup::Lookup(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen) {
  const int qr = (red + 3) / 51, qg = (green + 3) / 51, qb = (blue + 3) / 51;
  chosen = {uint8_t(51 * qr), uint8_t(51 * qg), uint8_t(51 * qb)};
  return 36 * qr + 6 * qg + qb;
}

int TGrayScaleLookup::Lookup(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen) {
  const int y = (77 * red + 150 * green + 29 * blue) >> 8;
  chosen = {uint8_t(y), uint8_t(y), uint8_t(y)};
  return y;
}

int TMonochromeLookup::Lookup(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen) {
  if (77 * red + 150 * green + 29 * blue > 32512) {
    chosen = {255, 255, 255};
    return 1;
  }
  chosen = {0, 0, 0};
  return 0;
}
