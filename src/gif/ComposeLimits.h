#pragma once
// The largest logical screen the program composes frames on. The reader grows the screen to
// cover every frame, so ten bytes of a descriptor can announce 65535 x 65535 pixels; composing
// (the painter, pictova-cli frames and optimize, the preview) holds a few such screens and
// touches every pixel of them per frame. A larger screen is refused before anything is
// allocated.
#include <cstdint>
#include <string>

#include "GIFTypes.h"

inline constexpr uint64_t kMaxComposedPixels = uint64_t(1) << 24;  // 16,777,216: 4096 x 4096

inline constexpr const char* kNotEnoughMemoryToCompose = "Not enough memory to compose the frames";

inline bool ComposedScreenFits(int Width, int Height)
{
    return Width >= 0 && Height >= 0 && uint64_t(Width) * uint64_t(Height) <= kMaxComposedPixels;
}

// Raises GIFException naming the screen's size and the limit when it is too large to compose.
inline void CheckComposedScreen(int Width, int Height)
{
    if (!ComposedScreenFits(Width, Height))
        throw GIFException("Logical screen " + std::to_string(Width) + " x " + std::to_string(Height)
                           + " is too large to compose: at most 16777216 pixels (16 megapixels, e.g. "
                             "4096 x 4096)");
}
