// The wire format's fixed parts: versions, the fixed-size records in the byte order of the
// file, packed-field bits, block introducers and labels. Reader and writer share them.
#pragma once

#include <array>
#include <cstdint>

enum class TGIFVersion { Unknown = 0, GIF87a = 1, GIF89a = 2 };

struct TLogicalScreenDescriptor {  // 7 bytes
    uint16_t ScreenWidth = 0;
    uint16_t ScreenHeight = 0;
    uint8_t PackedFields = 0;
    uint8_t BackgroundColorIndex = 0;
    uint8_t AspectRatio = 0;
};

struct TImageDescriptor {  // 10 bytes
    uint8_t Separator = 0x2C;
    uint16_t Left = 0;
    uint16_t Top = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t PackedFields = 0;
};

struct TGraphicControlBlock {  // 6 bytes after the label
    uint8_t BlockSize = 4;
    uint8_t PackedFields = 0;
    uint16_t DelayTime = 0;
    uint8_t TransparentColorIndex = 0;
    uint8_t Terminator = 0;
};

struct TPlainTextBlock {  // 13 bytes after the label
    uint8_t BlockSize = 12;
    uint16_t Left = 0;
    uint16_t Top = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t CellWidth = 0;
    uint8_t CellHeight = 0;
    uint8_t TextFGColorIndex = 0;
    uint8_t TextBGColorIndex = 0;
};

struct TGIFApplicationRec {  // 11 bytes after the block size 0x0B
    std::array<uint8_t, 8> Identifier{};
    std::array<uint8_t, 3> Authentication{};
};

// Packed-field bits.
constexpr uint8_t kImageLocalColorTable = 0x80;
constexpr uint8_t kImageInterlaced = 0x40;
constexpr uint8_t kImageSorted = 0x20;
constexpr uint8_t kImageColorTableSize = 0x07;
constexpr uint8_t kScreenGlobalColorTable = 0x80;
constexpr uint8_t kScreenColorResolution = 0x70;
constexpr uint8_t kScreenSorted = 0x08;
constexpr uint8_t kScreenColorTableSize = 0x07;

// Block introducers and labels.
constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kPlainTextLabel = 0x01;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kCommentLabel = 0xFE;
constexpr uint8_t kApplicationLabel = 0xFF;
