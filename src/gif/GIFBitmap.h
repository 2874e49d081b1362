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
    explicit TPalette(std::vector<TGIFColor> Entries);
    int Count() const { return int(FEntries.size()); }
    const TGIFColor& operator[](int Index) const { return FEntries[size_t(Index)]; }
    const std::vector<TGIFColor>& Entries() const { return FEntries; }
    void SetEntries(std::vector<TGIFColor> Entries);
    // Index of the entry closest to Color (squared RGB distance; first of equals); -1 when empty.
    int NearestIndex(const TGIFColor& Color) const;
    bool operator==(const TPalette&) const = default;

private:
    std::vector<TGIFColor> FEntries;
};
using HPalette = std::shared_ptr<TPalette>;

HPalette MakePalette(std::vector<TGIFColor> Entries);

// Storage layout per format:
//   pf1bit  palette indices, most significant bit first
//   pf4bit  palette indices, high half-byte first
//   pf8bit  one palette index per byte
//   pf15bit 16-bit little-endian 0RRRRRGGGGGBBBBB
//   pf16bit 16-bit little-endian RRRRRGGGGGGBBBBB
//   pf24bit blue, green, red
//   pf32bit and pfDevice: blue, green, red, 0
enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };

int BitsPerPixelOf(TPixelFormat Format);
bool IsIndexedFormat(TPixelFormat Format);

class TBitmap {
public:
    TBitmap() = default;
    TBitmap(int Width, int Height, TPixelFormat Format = pf24bit);
    TBitmap(const TBitmap& Other);
    TBitmap& operator=(const TBitmap& Other);
    TBitmap(TBitmap&&) noexcept = default;
    TBitmap& operator=(TBitmap&&) noexcept = default;
    ~TBitmap() = default;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Empty() const { return FWidth == 0 || FHeight == 0; }
    // Resizes; the overlapping top-left part keeps its pixels, new pixels are 0.
    void SetSize(int Width, int Height);
    void SetWidth(int Width) { SetSize(Width, FHeight); }
    void SetHeight(int Height) { SetSize(FWidth, Height); }

    TPixelFormat PixelFormat() const { return FFormat; }
    // Converts the pixels in place. An indexed target keeps the current palette when there is one
    // (indices beyond the target's range are mapped to the nearest entry that fits), else gets a
    // default palette (black/white, the 16 standard colours, or the 216-colour web cube).
    void SetPixelFormat(TPixelFormat Format);
    int BitsPerPixel() const { return BitsPerPixelOf(FFormat); }
    int Stride() const { return FStride; }

    // Start of row Y counted from the top; "Scan line index out of range" outside 0..Height-1.
    uint8_t* ScanLine(int Y);
    const uint8_t* ScanLine(int Y) const;

    // The palette of an indexed bitmap (none for true-colour bitmaps unless one was set).
    const HPalette& Palette() const { return FPalette; }
    void SetPalette(HPalette Palette) { FPalette = std::move(Palette); }

    // Pixel access by colour (slow; for tests, masks and small jobs). Out of range reads give 0.
    TColor GetPixel(int X, int Y) const;
    void SetPixel(int X, int Y, TColor Color);
    // Raw palette index of an indexed bitmap.
    int GetIndex(int X, int Y) const;
    void SetIndex(int X, int Y, int Index);

    // Transparency. A transparent bitmap has a monochrome mask, set bits marking transparent
    // pixels: the one given by SetMask, else one made from TransparentColor (default: the colour
    // of the bottom-left pixel).
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value) { FTransparent = Value; }
    TColor TransparentColor() const;
    void SetTransparentColor(TColor Color)
    {
        FTransparentColor = Color;
        FHasTransparentColor = true;
    }
    void SetMask(const TBitmap& Mask);  // stored as a 1-bit bitmap of this bitmap's size
    void ClearMask() { FMask.reset(); }
    TBitmap MaskBitmap() const;  // 1-bit, palette black/white, 1 = transparent

    void Assign(const TBitmap& Other) { *this = Other; }
    bool operator==(const TBitmap& Other) const;  // same size, format, palette and pixels

private:
    void Allocate();
    TGIFColor ReadColor(const uint8_t* Row, int X) const;
    void WriteColor(uint8_t* Row, int X, const TGIFColor& Color, int Index);

    int FWidth = 0;
    int FHeight = 0;
    TPixelFormat FFormat = pf24bit;
    int FStride = 0;
    std::vector<uint8_t> FPixels;
    HPalette FPalette;
    bool FTransparent = false;
    bool FHasTransparentColor = false;
    TColor FTransparentColor = 0;
    std::unique_ptr<TBitmap> FMask;
};

int StrideOf(int Width, TPixelFormat Format);
