#pragma once
// Reader-side settings and fixed texts. The reading code itself lives in
// GIFReader.cpp as the LoadFromStream members of the document classes.
#include <cstdint>

namespace GIFMsg {
inline constexpr const char* kPrematureEnd = "Premature end of data";
inline constexpr const char* kBadSignature = "Invalid GIF signature";
inline constexpr const char* kUnknownExtension = "Unknown extension type";
inline constexpr const char* kBadExtensionIntroducer = "Invalid extension introducer";
inline constexpr const char* kExtensionLabelMismatch =
    "Internal error: Extension Instance does not match Extension Label";
inline constexpr const char* kBadAppBlockSize = "Unsupported Application Extension block size";
inline constexpr const char* kInvalidData = "Invalid GIF data";
inline constexpr const char* kCircularTable = "Circular decoder table entry";
inline constexpr const char* kUnknownBlock = "Unknown GIF block type";
inline constexpr const char* kBitBufferUnderrun = "Decoder bit buffer under-run";
inline constexpr const char* kBadTrailer = "Invalid Image trailer";
inline constexpr const char* kFrameTooLarge = "Image too large: frame exceeds the reader's size limit";
inline constexpr const char* kOutOfMemory = "Not enough memory to read the image";
}  // namespace GIFMsg

// Bounds on the pixel memory one load may claim. A descriptor can announce
// 65535 x 65535 pixels in ten bytes; without a bound a tiny file would make the
// reader allocate gigabytes. Up to FloorPixels a load's frames are taken at
// their word; beyond it, a frame may claim only as many pixels as its LZW data
// can expand to, so memory follows the size of the file (see README.md).
struct TGIFReaderLimits {
    uint64_t MaxFramePixels = uint64_t(1) << 28;     // one frame: 268,435,456 pixels
    uint64_t MaxDocumentPixels = uint64_t(1) << 30;  // all frames of one load together
    uint64_t FloorPixels = uint64_t(1) << 26;        // 67,108,864: 4 frames of 4096 x 4096
};
extern TGIFReaderLimits GIFReaderLimits;
