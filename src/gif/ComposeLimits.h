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

inline bool ComposedScreenFits(int width, int height)
{
    return width >= 0 && height >= 0 && uint64_t(width) * uint64_t(height) <= kMaxComposedPixels;
}

// Whether a frame of width x height can be written and composed again: each side 1..65535 (the
// format's 16 bits) and at most kMaxComposedPixels in all. Recording and encoding refuse larger
// frames up front, so the program never writes a file it would refuse to play.
inline bool FrameSizeFits(int width, int height)
{
    return width >= 1 && height >= 1 && width <= 65535 && height <= 65535
           && ComposedScreenFits(width, height);
}

inline constexpr const char* kFrameSizeRule =
    "each side from 1 to 65535 pixels and at most 16777216 pixels in all (16 megapixels, e.g. 4096 x 4096)";

// Raises GIFException naming the screen's size and the limit when it is too large to compose.
inline void CheckComposedScreen(int width, int height)
{
    if (!ComposedScreenFits(width, height))
        throw GIFException("Logical screen " + std::to_string(width) + " x " + std::to_string(height)
                           + " is too large to compose: at most 16777216 pixels (16 megapixels, e.g. "
                             "4096 x 4096)");
}
