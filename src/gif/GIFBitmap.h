// The bitmap and palette types the codec works on. Rows are stored top-down, each padded to a
// multiple of 4 bytes. Conversion to and from QImage happens only at the UI edge.
#pragma once

#include <memory>
#include <vector>

#include "GIFTypes.h"

// An ordered list of at most 256 RGB entries. Shared by handle: "none" is an empty handle.
class TPalette {
public:
    TPalette() = default;
    explicit TPalette(std::vector<TGIFColor> entries);
    int Count() const { return int(FEntries.size()); }
    const TGIFColor& operator[](int index) const { return FEntries[size_t(index)]; }
    const std::vector<TGIFColor>& Entries() const { return FEntries; }
    void SetEntries(std::vector<TGIFColor> entries);
    // Index of the entry closest to Color (squared RGB distance; first of equals); -1 when empty.
    int NearestIndex(const TGIFColor& color) const;
    bool operator==(const TPalette&) const = default;

private:
    std::vector<TGIFColor> FEntries;
};
using TSharedPalette = std::shared_ptr<TPalette>;

TSharedPalette MakePalette(std::vector<TGIFColor> entries);

// Storage layout per format:
//   TPixelFormat::Bits1  palette indices, most significant bit first
//   TPixelFormat::Bits4  palette indices, high half-byte first
//   TPixelFormat::Bits8  one palette index per byte
//   TPixelFormat::Bits15 16-bit little-endian 0RRRRRGGGGGBBBBB
//   TPixelFormat::Bits16 16-bit little-endian RRRRRGGGGGGBBBBB
//   TPixelFormat::Bits24 blue, green, red
//   TPixelFormat::Bits32 and TPixelFormat::Device: blue, green, red, 0
enum class TPixelFormat { Device, Bits1, Bits4, Bits8, Bits15, Bits16, Bits24, Bits32 };

int BitsPerPixelOf(TPixelFormat format);
bool IsIndexedFormat(TPixelFormat format);

class TBitmap {
public:
    TBitmap() = default;
    TBitmap(int width, int height, TPixelFormat format = TPixelFormat::Bits24);
    TBitmap(const TBitmap& other);
    TBitmap& operator=(const TBitmap& other);
    TBitmap(TBitmap&&) noexcept = default;
    TBitmap& operator=(TBitmap&&) noexcept = default;
    ~TBitmap() = default;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Empty() const { return FWidth == 0 || FHeight == 0; }
    // Resizes; the overlapping top-left part keeps its pixels, new pixels are 0.
    void SetSize(int width, int height);
    void SetWidth(int width) { SetSize(width, FHeight); }
    void SetHeight(int height) { SetSize(FWidth, height); }

    TPixelFormat PixelFormat() const { return FFormat; }
    // Converts the pixels in place. An indexed target keeps the current palette when there is one
    // (indices beyond the target's range are mapped to the nearest entry that fits), else gets a
    // default palette (black/white, the 16 standard colours, or the 216-colour web cube).
    void SetPixelFormat(TPixelFormat format);
    int BitsPerPixel() const { return BitsPerPixelOf(FFormat); }
    int Stride() const { return FStride; }

    // Start of row Y counted from the top; "Scan line index out of range" outside 0..Height-1.
    uint8_t* ScanLine(int y);
    const uint8_t* ScanLine(int y) const;

    // The palette of an indexed bitmap (none for true-colour bitmaps unless one was set).
    const TSharedPalette& Palette() const { return FPalette; }
    void SetPalette(TSharedPalette palette) { FPalette = std::move(palette); }

    // Pixel access by colour (slow; for tests, masks and small jobs). Out of range reads give 0.
    TColor GetPixel(int x, int y) const;
    void SetPixel(int x, int y, TColor color);
    // Raw palette index of an indexed bitmap.
    int GetIndex(int x, int y) const;
    void SetIndex(int x, int y, int index);

    // Transparency. A transparent bitmap has a monochrome mask, set bits marking transparent
    // pixels: the one given by SetMask, else one made from TransparentColor (default: the colour
    // of the bottom-left pixel).
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value) { FTransparent = value; }
    TColor TransparentColor() const;
    void SetTransparentColor(TColor color)
    {
        FTransparentColor = color;
        FHasTransparentColor = true;
    }
    void SetMask(const TBitmap& mask);  // stored as a 1-bit bitmap of this bitmap's size
    void ClearMask() { FMask.reset(); }
    TBitmap MaskBitmap() const;  // 1-bit, palette black/white, 1 = transparent

    void Assign(const TBitmap& other) { *this = other; }
    bool operator==(const TBitmap& other) const;  // same size, format, palette and pixels

private:
    void Allocate();
    TGIFColor ReadColor(const uint8_t* row, int x) const;
    void WriteColor(uint8_t* row, int x, const TGIFColor& color, int index);

    int FWidth = 0;
    int FHeight = 0;
    TPixelFormat FFormat = TPixelFormat::Bits24;
    int FStride = 0;
    std::vector<uint8_t> FPixels;
    TSharedPalette FPalette;
    bool FTransparent = false;
    bool FHasTransparentColor = false;
    TColor FTransparentColor = 0;
    std::unique_ptr<TBitmap> FMask;
};

int StrideOf(int width, TPixelFormat format);
