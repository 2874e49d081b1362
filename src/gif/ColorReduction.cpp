/*
 * Turns a bitmap into an 8-bit paletted one. A TDIBReader first converts the source bitmap in
 * place to the pixel format it reads. ReductionPalette picks the colour table and ReductionLookup
 * picks the colour-to-index mapping. Pixels are then written through a TDIBWriter, either by the
 * serpentine fast path or in the ditherer's own order. The writer builds its buffer on the first
 * row it is asked for, and Finish moves that buffer into the target with a 256-entry table.
 * ReduceColors changes the bitmap it is given, while ReduceColorsOf leaves the caller's bitmap as
 * it was.
 */
#include "ColorReduction.h"

#include <algorithm>
#include <cstring>

#include "ColorLookup.h"
#include "Ditherers.h"
#include "Octree.h"

// ---- TDIBReader ---------------------------------------------------------------

TDIBReader::TDIBReader(TBitmap& bitmap, TPixelFormat format)
    : FBitmap(bitmap)
    , FFormat(format)
{
    // Only 1-, 4-, 8- and 24-bit reading is accepted; any other bitmap is converted to the
    // requested format here, so the caller's bitmap itself changes.
    if (format != TPixelFormat::Bits1 && format != TPixelFormat::Bits4 && format != TPixelFormat::Bits8
        && format != TPixelFormat::Bits24)
        throw GIFException("Unsupported PixelFormat");
    if (bitmap.PixelFormat() != format)
        bitmap.SetPixelFormat(format);
}

// ---- TDIBWriter ---------------------------------------------------------------

TDIBWriter::TDIBWriter(TBitmap& target, const TSharedPalette& palette, int width, int height,
                       TPixelFormat format)
    : FTarget(target)
    , FPalette(palette)
    , FWidth(width)
    , FHeight(height)
    , FFormat(format)
{
    // Output is 8-bit indexed or 24-bit only, and the size must be at least 1 x 1 before any
    // memory is taken.
    if (format != TPixelFormat::Bits8 && format != TPixelFormat::Bits24)
        throw GIFException("Unsupported PixelFormat");
    if (width <= 0 || height <= 0)
        throw GIFException(GIFMsg::kImageDimensions);
}

TDIBWriter::~TDIBWriter()
{
    // Finish runs here too, so a writer dropped without calling it still hands its rows to the
    // target. Errors are swallowed because a destructor must not throw.
    try {
        Finish();
    } catch (...) {
        // Out of memory while handing over: the target keeps what it had.
    }
}

uint8_t* TDIBWriter::GetScanline(int y)
{
    // After Finish the buffer has been moved into the target, so no row can be written any more.
    if (FFinished)
        throw GIFException("Image has no DIB");
    // The frame is allocated on the first row request, and running out of memory is reported with
    // the frame's width and height.
    if (!FBuffer) {
        try {
            FBuffer = std::make_unique<TBitmap>(FWidth, FHeight, FFormat);
        } catch (const std::bad_alloc&) {
            throw std::runtime_error("Not enough memory for a frame of " + std::to_string(FWidth) + " x "
                                     + std::to_string(FHeight) + " pixels");
        }
    }
    return FBuffer->ScanLine(y);
}

void TDIBWriter::Finish()
{
    if (FFinished)
        return;
    FFinished = true;
    // A writer that never gave out a row still hands the target a fresh bitmap of the full size.
    if (!FBuffer)
        FBuffer = std::make_unique<TBitmap>(FWidth, FHeight, FFormat);
    if (FFormat == TPixelFormat::Bits8) {
        // The table always has 256 places: the palette's first 256 entries, then default TGIFColor
        // values for the rest.
        std::vector<TGIFColor> table(256);
        if (FPalette)
            for (int i = 0; i < FPalette->Count() && i < 256; ++i)
                table[size_t(i)] = (*FPalette)[i];
        FBuffer->SetPalette(MakePalette(std::move(table)));
    } else {
        FBuffer->SetPalette(nullptr);
    }
    // The buffer is moved out and reset, and FFinished stops the destructor's second call from
    // handing over again.
    FTarget = std::move(*FBuffer);
    FBuffer.reset();
}

// ---- Octree palette -------------------------------------------------------------

TSharedPalette CreateOptimizedPaletteFromReader(const TDIBReader& reader, int colors, int colorBits,
                                                bool windows)
{
    std::vector<TGIFColor> entries(256);
    int wanted = colors;
    int offset = 0;
    // The table's final length comes from colors clamped to 0..256, so 300 gives 256 and -5 gives
    // 0.
    size_t count = size_t(std::clamp(colors, 0, 256));
    // Ten system colours go at places 0-9 and the other ten at 246-255. The quantizer's 236
    // colours fill places 10..245, and the table keeps all 256 places.
    if (windows) {
        const TPaletteEntries sys = SystemPalette20();
        for (int i = 0; i < 10; ++i) {
            entries[size_t(i)] = sys[size_t(i)];
            entries[size_t(246 + i)] = sys[size_t(10 + i)];
        }
        wanted = 236;
        offset = 10;
        count = 256;
    }
    TColorQuantizer quantizer(wanted, colorBits);
    for (int y = 0; y < reader.Height(); ++y)
        quantizer.AddRow(reader.GetScanline(y), reader.Width());
    const TPaletteEntries found = quantizer.GetColorTable();
    // Copying stops at whichever comes first: the end of the quantizer's colours, place 256, or
    // wanted. Places it does not reach keep their earlier value.
    for (size_t i = 0; i < found.size() && offset + i < 256 && int(i) < wanted; ++i)
        entries[size_t(offset) + i] = found[i];
    // Cuts the table down to the requested size; for example, colors = 16 without windows gives 16
    // entries.
    entries.resize(count);
    return MakePalette(std::move(entries));
}

TSharedPalette CreateOptimizedPaletteFromSingleBitmap(TBitmap& bitmap, int colors, int colorBits,
                                                      bool windows)
{
    TDIBReader reader(bitmap, TPixelFormat::Bits24);
    return CreateOptimizedPaletteFromReader(reader, colors, colorBits, windows);
}

// ---- ReduceColors -------------------------------------------------------------

namespace {

// The undithered mapping of the common recording case without a call per
// pixel: the same serpentine order as the plain ditherer (the lookup's cells
// are claimed by the first colour that misses, so the order matters).
void MapNearestFast(const TDIBReader& reader, TFastColorLookup& lookup, const TSharedPalette& palette,
                    TBitmap& result)
{
    // Source rows are stored blue, green, red, hence the 3x+2 and 3x order. Even rows run left to
    // right and odd rows right to left.
    const int width = reader.Width(), height = reader.Height();
    TDIBWriter writer(result, palette, width, height, TPixelFormat::Bits8);
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = reader.GetScanline(y);
        uint8_t* dst = writer.GetScanline(y);
        if (y % 2 == 0) {
            for (int x = 0; x < width; ++x)
                dst[x] = uint8_t(lookup.IndexOf(src[3 * x + 2], src[3 * x + 1], src[3 * x]));
        } else {
            for (int x = width - 1; x >= 0; --x)
                dst[x] = uint8_t(lookup.IndexOf(src[3 * x + 2], src[3 * x + 1], src[3 * x]));
        }
    }
    writer.Finish();
}

// The palette a reduction maps to: a fixed one, the octree's for this picture, or the caller's.
TSharedPalette ReductionPalette(TDIBReader& reader, TReductionMethod reduction,
                                const TSharedPalette& customPalette, int quantizeBits)
{
    switch (reduction) {
    case TReductionMethod::System20:
        return MakePalette(SystemPalette20());
    case TReductionMethod::Halftone:
        return MakePalette(WindowsHalftonePalette());
    case TReductionMethod::Gray4:
        return MakePalette(WindowsGrayScalePalette());
    case TReductionMethod::BlackWhite:
        return MakePalette(MonochromePalette());
    case TReductionMethod::Gray256:
        return MakePalette(GrayScalePalette());
    case TReductionMethod::Web216:
        return MakePalette(WebPalette());
    case TReductionMethod::Octree:
        // quantizeBits is clamped to 0..8 before the shift: 5 asks for 32 colours, and 12 asks for
        // 256.
        return CreateOptimizedPaletteFromReader(reader, 1 << std::clamp(quantizeBits, 0, 8), 8, false);
    case TReductionMethod::OctreeSystem:
        return CreateOptimizedPaletteFromReader(reader, 256, 8, true);
    case TReductionMethod::CustomPalette:
        // With no custom palette the table is empty, so the lookup reports 0 colours and Reduce24
        // returns an empty bitmap.
        return customPalette ? MakePalette(customPalette->Entries()) : MakePalette({});
    default:
        return TSharedPalette();
    }
}

// Colour -> index for that palette: arithmetic for the regular palettes, a cached search for
// the octree's, a full search for the rest.
std::unique_ptr<TColorLookup> ReductionLookup(TReductionMethod reduction, const TSharedPalette& palette)
{
    switch (reduction) {
    case TReductionMethod::BlackWhite:
        return std::make_unique<TMonochromeLookup>();
    case TReductionMethod::Gray256:
        return std::make_unique<TGrayScaleLookup>();
    case TReductionMethod::Web216:
        return std::make_unique<TNetscapeColorLookup>();
    case TReductionMethod::Octree:
        // The octree palette gets the cell-caching lookup. Its answers depend on which colour
        // first misses in each cell, so the scan order matters.
        return std::make_unique<TFastColorLookup>(palette->Entries());
    default:
        return std::make_unique<TSlowColorLookup>(palette->Entries());
    }
}

// Every pixel through the ditherer, in the order it asks for them.
void MapDithered(const TDIBReader& reader, TDitherEngine& ditherer, const TSharedPalette& palette,
                 TBitmap& result)
{
    const int width = reader.Width(), height = reader.Height();
    TDIBWriter writer(result, palette, width, height, TPixelFormat::Bits8);
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = reader.GetScanline(y);
        uint8_t* dst = writer.GetScanline(y);
        TGIFColor chosen;
        // The ditherer chooses each next column and ends the row by giving one outside 0..width-1;
        // NextLine then moves it to the next row.
        for (int x = ditherer.Column(); x >= 0 && x < width; x = ditherer.Column()) {
            const uint8_t* p = src + 3 * x;
            dst[x] = uint8_t(ditherer.Dither(p[2], p[1], p[0], chosen));
        }
        ditherer.NextLine();
    }
    writer.Finish();
}

// The work of ReduceColors on a bitmap already held at 24 bits: palette, lookup, mapping.
std::unique_ptr<TBitmap> Reduce24(TBitmap& source, TReductionMethod reduction, TDitherMethod dither,
                                  const TSharedPalette& customPalette, int quantizeBits)
{
    auto result = std::make_unique<TBitmap>();
    TDIBReader reader(source, TPixelFormat::Bits24);
    // The reader has already converted the source to 24 bits by this point, even when the method
    // is past CustomPalette and an empty bitmap is returned.
    if (reduction > TReductionMethod::CustomPalette)
        return result;
    const TSharedPalette palette = ReductionPalette(reader, reduction, customPalette, quantizeBits);
    const std::unique_ptr<TColorLookup> lookup = ReductionLookup(reduction, palette);
    // A lookup with no colours gives an empty result bitmap.
    if (lookup->Colors() == 0)
        return result;
    // The static_cast holds because ReductionLookup builds a TFastColorLookup for Octree.
    if (reduction == TReductionMethod::Octree && dither == TDitherMethod::Nearest) {
        MapNearestFast(reader, static_cast<TFastColorLookup&>(*lookup), palette, *result);
        return result;
    }
    // If CreateDitherer gives no ditherer, nothing is mapped and the result stays empty.
    const std::unique_ptr<TDitherEngine> ditherer = CreateDitherer(int(dither), source.Width(), lookup.get());
    if (ditherer)
        MapDithered(reader, *ditherer, palette, *result);
    return result;
}

}  // namespace

std::unique_ptr<TBitmap> ReduceColors(TBitmap& bitmap, TReductionMethod reduction, TDitherMethod dither,
                                      const TSharedPalette& customPalette, int quantizeBits)
{
    // TrueColor skips palettes: the result is a copy of the bitmap converted to 24 bits.
    if (reduction == TReductionMethod::TrueColor) {
        auto result = std::make_unique<TBitmap>(bitmap);
        result->SetPixelFormat(TPixelFormat::Bits24);
        return result;
    }
    return Reduce24(bitmap, reduction, dither, customPalette, quantizeBits);
}

std::unique_ptr<TBitmap> ReduceColorsOf(const TBitmap& bitmap, TReductionMethod reduction,
                                        TDitherMethod dither, const TSharedPalette& customPalette,
                                        int quantizeBits)
{
    if (reduction != TReductionMethod::TrueColor && bitmap.PixelFormat() == TPixelFormat::Bits24) {
        // Reading at 24 bits changes nothing, so the caller's bitmap is safe.
        return Reduce24(const_cast<TBitmap&>(bitmap), reduction, dither, customPalette, quantizeBits);
    }
    // Every other case works on a copy, because ReduceColors converts the bitmap it is given to 24
    // bits in place.
    TBitmap copy(bitmap);
    return ReduceColors(copy, reduction, dither, customPalette, quantizeBits);
}
