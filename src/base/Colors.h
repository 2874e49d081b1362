#pragma once
// Colours as the configuration and the windows store them, and the maths of
// the program's gradient strips. Painting them is in src/widgets.
#include <cstdint>

// Red in the lowest byte, then green, then blue; a value with the highest bit
// set names a system colour (0x80000000 | index), resolved when painting.
using TColor = uint32_t;

inline constexpr TColor kGradientDark = 0x00ECCE94;   // red 148, green 206, blue 236
inline constexpr TColor kGradientLight = 0x00FCE6D4;  // red 212, green 230, blue 252

// One channel of a colour: shift 0 for red, 8 for green, 16 for blue.
inline int ColorChannel(TColor color, int shift)
{
    return static_cast<int>((color >> shift) & 0xFF);
}

inline bool IsSystemColor(TColor color)
{
    return (color & 0x80000000u) != 0;
}

// Per channel: start + (end - start) * step / 63, truncating toward zero;
// step 0 gives `start`, 63 gives `end`. The highest byte of the result is 0.
TColor BlendRGB(TColor start, TColor end, int step);

// The gradient has 64 bands over a length of `extent` pixels: band i spans
// [GradientBandStart(extent, i), GradientBandStart(extent, i + 1)), that is
// extent * i / 63 rounded to nearest, so the last band falls outside and the
// visible colour stops one step short of the end colour.
int GradientBandStart(int extent, int band);
