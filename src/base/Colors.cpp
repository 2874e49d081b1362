#include "Colors.h"

#include <initializer_list>

TColor BlendRGB(TColor start, TColor end, int step)
{
    TColor result = 0;
    for (int shift : {0, 8, 16}) {
        const int s = ColorChannel(start, shift);
        const int e = ColorChannel(end, shift);
        const int v = s + (e - s) * step / 63;  // C++ division truncates toward zero
        result |= static_cast<TColor>(v & 0xFF) << shift;
    }
    return result;
}

int GradientBandStart(int extent, int band)
{
    // Multiply then divide in 64 bits, rounding half away from zero.
    const long long p = static_cast<long long>(extent) * band;
    return static_cast<int>((p >= 0 ? p + 31 : p - 31) / 63);
}
