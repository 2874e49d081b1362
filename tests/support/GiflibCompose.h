#pragma once
// What a viewer shows, frame by frame, composed from giflib's decoding with the disposal
// rules of the format: 0, 1 and 4..7 keep the picture, 2 clears the frame's area to nothing,
// 3 puts back what was there before the frame. Independent of our reader and painter.
#include <cstdint>
#include <vector>

#include "Giflib.h"

// One screen per frame, Width x Height pixels 0x00BBGGRR; kGiflibNothing where nothing shows.
constexpr std::uint32_t kGiflibNothing = 0xFF000000u;
using TGiflibScreen = std::vector<std::uint32_t>;
std::vector<TGiflibScreen> GiflibComposeFrames(const TGiflibGif& Gif);
