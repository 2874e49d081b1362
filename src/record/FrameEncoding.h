#pragma once
// The work on one recorded picture: colour reduction and pixel coding with the
// animation's options, giving the bytes the file holds for that frame. The
// streaming writer runs it on its workers while the recording goes on.
#include <cstdint>
#include <vector>

#include "AnimationBuilder.h"
#include "GIFBitmap.h"

struct TEncodedFrame {
    // The file's header (signature and logical screen) as a document of this
    // frame alone writes it. The whole document's header is that of its frame
    // with the largest colour table (see WiderHeader).
    std::vector<uint8_t> Header;
    // Control extension (with the looping block on the first frame), image
    // descriptor, local colour table and pixel data.
    std::vector<uint8_t> Bytes;
};

// Reduces and encodes Picture (width x height, any pixel format) as frame
// index of an animation with options: byte for byte what BuildAnimation
// writes for that frame. Raises what BuildAnimation raises for it.
TEncodedFrame EncodeAnimationFrame(const TBitmap& picture, int width, int height,
                                   const TAnimationOptions& options, int index);

// Of two frames' headers, the one whose screen describes the larger table: the
// writer gives the screen the size of the largest table in the document.
const std::vector<uint8_t>& WiderHeader(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// The one byte that ends the file.
constexpr uint8_t kAnimationTrailer = 0x3B;
