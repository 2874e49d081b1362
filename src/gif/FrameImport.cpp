// Frame import: bitmaps and other frames into GIF frames.
#include <algorithm>
#include <cstring>

#include "ColorReduction.h"
#include "GIFImage.h"

namespace {

// Cache of the last 8 distinct (colour, index) pairs met while importing
// 24-bit pixels: runs and small repetitions cost a comparison or a few.
class TColorCache {
public:
    // Index of the colour, adding it to the table on a miss.
    int IndexOf(TGIFColorMap& map, TColor color)
    {
        int slot = FCursor;
        do {
            if (!FUsed[size_t(slot)])
                break;
            if (FColor[size_t(slot)] == color) {
                FCursor = slot;
                return FIndex[size_t(slot)];
            }
            slot = (slot + 7) & 7;  // backwards, slot 0 wraps to 7
        } while (slot != FCursor);
        const int index = map.AddUnique(color);
        FCursor = (FCursor + 1) & 7;
        FUsed[size_t(FCursor)] = true;
        FColor[size_t(FCursor)] = color;
        FIndex[size_t(FCursor)] = index;
        return index;
    }

private:
    std::array<bool, 8> FUsed{};
    std::array<TColor, 8> FColor{};
    std::array<int, 8> FIndex{};
    int FCursor = 0;
};

// Marks the pixels set in a monochrome mask transparent through a new table
// entry. A full (or empty) table cannot take one more colour: no transparency.
void ApplyMask(TGIFSubImage& frame, const TBitmap& mask)
{
    frame.ColorMap().Optimize();
    const int count = frame.ColorMap().Count();
    if (count < 1 || count > 255)
        return;
    const int index = frame.ColorMap().Add(0);
    bool changed = false;
    const int w = std::min(frame.Width(), mask.Width()), h = std::min(frame.Height(), mask.Height());
    for (int y = 0; y < h; ++y) {
        uint8_t* row = frame.GetScanline(y);
        for (int x = 0; x < w; ++x)
            if (mask.GetIndex(x, y) != 0) {
                row[x] = uint8_t(index);
                changed = true;
            }
    }
    if (!changed) {
        frame.ColorMap().Delete(index);
        return;
    }
    auto* gce = new TGIFGraphicControlExtension(&frame);
    frame.Extensions().Add(gce);  // owned by the list from here on
    gce->SetTransparent(true);
    gce->SetTransparentColorIndex(index);
}

}  // namespace

void TGIFSubImage::Assign(std::nullptr_t)
{
    Clear();
}

void TGIFSubImage::Assign(const TBitmap* source)
{
    Clear();
    if (!source || source->Empty())
        return;
    SetWidth(source->Width());
    SetHeight(source->Height());

    // The picture becomes CachedBitmap only once its table is imported: every
    // table change drops a cached rendering whose palette differs.
    std::unique_ptr<TBitmap> bitmap;
    if (IsIndexedFormat(source->PixelFormat())) {
        bitmap = std::make_unique<TBitmap>(*source);
    } else {
        bitmap = ReduceColorsOf(*source, FImage->ReductionMethod, FImage->DitherMethod, nullptr,
                                FImage->QuantizeBits);
    }
    NewImage();

    FImage->Progress(this, TProgressStage::Starting, 0, false, GIFMsg::kConverting);
    try {
        TPixelFormat format = bitmap->PixelFormat();
        if (!IsIndexedFormat(format))
            format = TPixelFormat::Bits24;
        TDIBReader reader(*bitmap, format);
        const int w = Width(), h = Height();
        if (format == TPixelFormat::Bits8) {
            ColorMap().ImportDIBColors(*bitmap);
        } else if (format != TPixelFormat::Bits24) {
            ColorMap().ImportPalette(bitmap->Palette());
        }
        TColorCache cache;
        for (int y = 0; y < h; ++y) {
            if ((y & 31) == 0)
                FImage->Progress(this, TProgressStage::Running, y * 100 / h, false, GIFMsg::kConverting);
            const uint8_t* src = reader.GetScanline(y);
            uint8_t* dst = GetScanline(y);
            switch (format) {
            case TPixelFormat::Bits1:
                for (int x = 0; x < w; ++x)
                    dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
                break;
            case TPixelFormat::Bits4:
                for (int x = 0; x < w; ++x)
                    dst[x] = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
                break;
            case TPixelFormat::Bits8:
                std::memcpy(dst, src, size_t(w));
                break;
            default:
                for (int x = 0; x < w; ++x, src += 3) {
                    const TColor c = TColor(src[2]) | TColor(src[1]) << 8 | TColor(src[0]) << 16;
                    dst[x] = uint8_t(cache.IndexOf(ColorMap(), c));
                }
                break;
            }
        }
        FBitmap = std::move(bitmap);
        if (source->Transparent())
            ApplyMask(*this, source->MaskBitmap());
    } catch (...) {
        FImage->Progress(this, TProgressStage::Ending, 0, FImage->PaletteReplaced, GIFMsg::kConverting);
        throw;
    }
    FImage->Progress(this, TProgressStage::Ending, 100, FImage->PaletteReplaced, GIFMsg::kConverting);
}

void TGIFSubImage::Assign(const TGIFSubImage* source)
{
    Clear();
    if (!source || source->GetEmpty())
        return;
    FImageDescriptor = source->ImageDescriptor();
    FTransparent = source->Transparent();
    FData = source->FData;
    ColorMap().Assign(source->ColorMap());
    if (source->Extensions().Count() > 0) {
        // The reader recreates the extensions on this frame from their bytes.
        TGIFMemoryStream stream;
        for (int i = 0; i < source->Extensions().Count(); ++i)
            source->Extensions().Extensions(i)->SaveToStream(stream);
        stream.SetPosition(0);
        Extensions().LoadFromStream(stream, this);
    }
    if (source->CachedBitmap())
        FBitmap = std::make_unique<TBitmap>(*source->CachedBitmap());
}

int TGIFImage::Add(const TBitmap& bitmap)
{
    auto frame = std::make_unique<TGIFSubImage>(this);
    frame->Assign(&bitmap);
    return Add(frame.release());
}

void TGIFColorMap::ImportDIBColors(const TBitmap& bitmap)
{
    // Our bitmaps keep their colour table as the palette, up to 256 entries.
    ImportPalette(bitmap.Palette());
}
