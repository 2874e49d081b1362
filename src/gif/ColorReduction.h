#pragma once
// Colour reduction of true-colour bitmaps to 8-bit indexed bitmaps: palette
// choice (fixed, system, octree), lookup, optional error diffusion.
#include <cstdint>
#include <memory>

#include "GIFBitmap.h"
#include "GIFImage.h"
#include "Palettes.h"

// Row access to a bitmap in one of the formats 1, 4, 8 or 24 bits per pixel.
// Creating the reader converts the bitmap itself to that format.
class TDIBReader {
public:
    TDIBReader(TBitmap& bitmap, TPixelFormat format);
    // Row y counted from the top; 24-bit rows hold blue, green, red per pixel.
    const uint8_t* GetScanline(int y) const { return FBitmap.ScanLine(y); }
    const TBitmap& Bitmap() const { return FBitmap; }
    int Width() const { return FBitmap.Width(); }
    int Height() const { return FBitmap.Height(); }
    TPixelFormat PixelFormat() const { return FFormat; }

private:
    const TBitmap& FBitmap;
    TPixelFormat FFormat;
};

// Builds an 8-bit or 24-bit picture row by row and hands it to the target
// bitmap when finished (Finish, or destruction). An 8-bit result always has a
// 256-entry colour table: the palette's entries, then black.
class TDIBWriter {
public:
    // "Unsupported PixelFormat" for formats other than 8 and 24 bits,
    // "Invalid image dimensions" for a zero width or height.
    TDIBWriter(TBitmap& target, const TSharedPalette& palette, int width, int height, TPixelFormat format);
    ~TDIBWriter();
    TDIBWriter(const TDIBWriter&) = delete;
    TDIBWriter& operator=(const TDIBWriter&) = delete;

    // Row y from the top; "Scan line index out of range" outside 0..height-1.
    uint8_t* GetScanline(int y);
    // Loads the picture into the target bitmap; later calls do nothing.
    void Finish();

private:
    TBitmap& FTarget;
    TSharedPalette FPalette;
    int FWidth, FHeight;
    TPixelFormat FFormat;
    std::unique_ptr<TBitmap> FBuffer;  // made on first GetScanline
    bool FFinished = false;
};

// Reduces a bitmap (converted to 24 bits in place) to an 8-bit indexed bitmap
// with a 256-entry table, or returns a 24-bit copy for TReductionMethod::TrueColor. A method
// above 9, a lookup without colours or a dither method above 6 give an empty
// bitmap (reading rows from it fails with "Scan line index out of range").
std::unique_ptr<TBitmap> ReduceColors(TBitmap& bitmap, TReductionMethod reduction, TDitherMethod dither,
                                      const TSharedPalette& customPalette, int quantizeBits);
// The same for a bitmap that must not change: a 24-bit source is read as it is,
// another format is converted on a private copy.
std::unique_ptr<TBitmap> ReduceColorsOf(const TBitmap& bitmap, TReductionMethod reduction,
                                        TDitherMethod dither, const TSharedPalette& customPalette,
                                        int quantizeBits);

// Octree palette of a picture: `colors` entries (all black beyond what the
// picture yields), or 256 with the 20 system colours at 0-9 and 246-255 and
// 236 octree colours from entry 10 on.
TSharedPalette CreateOptimizedPaletteFromSingleBitmap(TBitmap& bitmap, int colors, int colorBits,
                                                      bool windows);
TSharedPalette CreateOptimizedPaletteFromReader(const TDIBReader& reader, int colors, int colorBits,
                                                bool windows);
