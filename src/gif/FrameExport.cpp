// Frame export: GIF frames rendered back to 8-bit bitmaps with a transparency
// mask, plus the palette objects cached for drawing.
#include <algorithm>
#include <cstring>

#include "ColorLookup.h"
#include "ColorReduction.h"
#include "Ditherers.h"
#include "GIFImage.h"

namespace {

// Rounded a*b/c of non-negative numbers, as a multiply-divide rounds.
int MulDivRound(int a, int b, int c)
{
    return (2 * a * b + c) / (2 * c);
}

// A 1-bit mask bitmap, set bits = transparent pixels.
std::unique_ptr<TBitmap> NewMask(int width, int height)
{
    auto mask = std::make_unique<TBitmap>(width, height, TPixelFormat::Bits1);
    mask->SetPalette(MakePalette({{0, 0, 0}, {255, 255, 255}}));
    return mask;
}

void SetMaskBit(TBitmap& mask, int x, int y)
{
    mask.ScanLine(y)[x >> 3] |= uint8_t(0x80 >> (x & 7));
}

// Gathers the transparency mask while a rendering walks the pixels. The frame keeps it only
// when at least one pixel really is transparent.
class TMaskCollector {
public:
    TMaskCollector(bool due, int transparentIndex, int width, int height)
        : FIndex(due ? transparentIndex : -1)
        , FMask(due ? NewMask(width, height) : nullptr)
    {
    }
    bool Active() const { return FMask != nullptr; }
    bool IsTransparent(uint8_t index) const { return FMask && index == FIndex; }
    int Index() const { return FIndex; }
    void Mark(int x, int y)
    {
        SetMaskBit(*FMask, x, y);
        FAny = true;
    }
    std::unique_ptr<TBitmap> Take() { return FAny ? std::move(FMask) : nullptr; }

private:
    int FIndex;
    std::unique_ptr<TBitmap> FMask;
    bool FAny = false;
};

}  // namespace

TBitmap* TGIFSubImage::GetBitmap()
{
    if (FBitmap)
        return FBitmap.get();
    if (GetEmpty())
        return nullptr;
    FImage->Progress(this, TProgressStage::Starting, 0, false, GIFMsg::kRendering);
    TBitmap* rendered;
    try {
        rendered = FImage->DoDither() ? DoGetDitherBitmap() : DoGetBitmap();
    } catch (...) {
        FImage->Progress(this, TProgressStage::Ending, 0, FImage->PaletteReplaced, GIFMsg::kRendering);
        throw;
    }
    FBitmap.reset(rendered);
    FImage->Progress(this, TProgressStage::Ending, 100, FImage->PaletteReplaced, GIFMsg::kRendering);
    if (FImage->PaletteReplaced)
        FImage->Changed(this);
    return FBitmap.get();
}

void TGIFSubImage::AssignTo(TBitmap& dest)
{
    TBitmap* bitmap = GetBitmap();
    dest = bitmap ? *bitmap : TBitmap();
}

void TGIFSubImage::FreeBitmap()
{
    FBitmap.reset();
}

void TGIFSubImage::FreeMask()
{
    FMask.reset();
    FNeedMask = true;
}

bool TGIFSubImage::HasMask()
{
    if (FNeedMask && FTransparent) {
        FBitmap.reset();
        GetBitmap();
    }
    return FMask != nullptr;
}

namespace {
// A frame without pixels renders as a blank bitmap of its size with its own palette.
TBitmap* EmptyRendering(int width, int height, const TSharedPalette& palette)
{
    auto result = std::make_unique<TBitmap>();
    result->SetSize(width, height);
    result->SetPalette(palette ? MakePalette(palette->Entries()) : nullptr);
    return result.release();
}
}  // namespace

TBitmap* TGIFSubImage::DoGetBitmap()
{
    const int w = Width(), h = Height();
    if (GetEmpty())
        return EmptyRendering(w, h, GetPalette());
    auto result = std::make_unique<TBitmap>();
    TDIBWriter writer(*result, GetPalette(), w, h, TPixelFormat::Bits8);
    const bool buildMask = FNeedMask && FTransparent && FGCE;
    TMaskCollector mask(buildMask, buildMask ? FGCE->GetTransparentColorIndex() : -1, w, h);
    FNeedMask = false;
    for (int y = 0; y < h; ++y) {
        if ((y & 31) == 0)
            FImage->Progress(this, TProgressStage::Running, y * 100 / h, false, GIFMsg::kRendering);
        const uint8_t* src = GetScanline(y);
        std::memcpy(writer.GetScanline(y), src, size_t(w));
        if (!mask.Active())
            continue;
        for (int x = 0; x < w; ++x)
            if (mask.IsTransparent(src[x]))
                mask.Mark(x, y);
    }
    if (auto m = mask.Take())
        FMask = std::move(m);
    writer.Finish();
    return result.release();
}

TBitmap* TGIFSubImage::DoGetDitherBitmap()
{
    const int w = Width(), h = Height();
    if (GetEmpty())
        return EmptyRendering(w, h, GetPalette());
    auto result = std::make_unique<TBitmap>();
    TDIBWriter writer(*result, GetPalette(), w, h, TPixelFormat::Bits8);
    const bool buildMask = FNeedMask && FTransparent && FGCE;
    TMaskCollector mask(buildMask, buildMask ? FGCE->GetTransparentColorIndex() : -1, w, h);
    FNeedMask = false;

    // Colours of the active table, looked up once per index (out-of-range
    // indices warn once and use entry 0, as GetColor does).
    TGIFColorMap* map = GetActiveColorMap();
    std::array<TColor, 256> colors{};
    std::array<bool, 256> known{};
    auto colorOf = [&](int index) {
        if (!known[size_t(index)]) {
            colors[size_t(index)] = map->GetColor(index);
            known[size_t(index)] = true;
        }
        return colors[size_t(index)];
    };

    uint8_t fill = 0;
    if (mask.Active()) {
        const TColor c = colorOf(mask.Index());
        const int r = int(c & 0xFF), g = int((c >> 8) & 0xFF), b = int((c >> 16) & 0xFF);
        fill = uint8_t(MulDivRound(36, r, 51) + MulDivRound(6, g, 51) + b / 51 + 1);
    }

    TNetscapeColorLookup lookup;
    TFloydSteinbergDitherer ditherer(w, &lookup);
    for (int y = 0; y < h; ++y) {
        if ((y & 31) == 0)
            FImage->Progress(this, TProgressStage::Running, y * 100 / h, false, GIFMsg::kRendering);
        const uint8_t* src = GetScanline(y);
        uint8_t* dst = writer.GetScanline(y);
        if (mask.Active())
            std::memset(dst, fill, size_t(w));
        for (int x = ditherer.Column(); x >= 0 && x < w; x = ditherer.Column()) {
            if (mask.IsTransparent(src[x])) {
                // Not dithered: the pixel keeps the fill value and the ditherer steps on.
                mask.Mark(x, y);
                ditherer.Skip();
                continue;
            }
            const TColor c = colorOf(src[x]);
            TGIFColor chosen;
            dst[x] = uint8_t(ditherer.Dither(uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), chosen));
        }
        ditherer.NextLine();
    }
    if (auto m = mask.Take())
        FMask = std::move(m);
    writer.Finish();
    return result.release();
}

TSharedPalette TGIFSubImage::GetPalette()
{
    if (FBitmap && FBitmap->Palette())
        return FBitmap->Palette();
    if (FPalette)
        return FPalette;
    if (FImage->DoDither()) {
        FPalette = MakePalette(WebPalette());
    } else if (ColorMap().Count() == 0) {
        return FImage->GetPalette();  // not cached: the document's may change
    } else {
        FPalette = ColorMap().ExportPalette();
    }
    return FPalette;
}

namespace {
// A cached rendering stays only while its palette is the one being set.
bool SamePalette(const TSharedPalette& a, const TSharedPalette& b)
{
    return a == b || (a && b && *a == *b);
}
}  // namespace

// A table's Changed sets none: that drops the cached palette object and any
// cached rendering with a palette of its own, which no longer matches.
void TGIFSubImage::SetPalette(TSharedPalette value)
{
    if (value != FPalette)
        FPalette = value;
    if (FBitmap && !SamePalette(FBitmap->Palette(), value)) {
        FBitmap.reset();
        FImage->PaletteReplaced = true;
        FImage->Changed(this);
    }
}

// ---- Document ------------------------------------------------------------------

TBitmap* TGIFImage::GetBitmap()
{
    if (GetEmpty())
        return nullptr;
    if (!FBitmap) {
        TGIFSubImage* first = Images().SubImages(0);
        if (first->Width() == GetWidth() && first->Height() == GetHeight()) {
            TBitmap* frame = first->GetBitmap();
            FBitmap = std::make_unique<TBitmap>(frame ? *frame : TBitmap());
        } else {
            // The first frame at its place on the logical screen, without transparency.
            auto composite = std::make_unique<TBitmap>(GetWidth(), GetHeight(), TPixelFormat::Bits24);
            TSharedPalette pal = GetPalette();
            composite->SetPalette(pal ? MakePalette(pal->Entries()) : nullptr);
            if (const TBitmap* frame = first->GetBitmap()) {
                for (int y = 0; y < frame->Height(); ++y)
                    for (int x = 0; x < frame->Width(); ++x)
                        composite->SetPixel(first->Left() + x, first->Top() + y, frame->GetPixel(x, y));
            }
            FBitmap = std::move(composite);
        }
    }
    return FBitmap.get();
}

TSharedPalette TGIFImage::GetPalette()
{
    if (FBitmap && FBitmap->Palette())
        return FBitmap->Palette();
    if (FGlobalPalette)
        return FGlobalPalette;
    if (DoDither()) {
        FGlobalPalette = MakePalette(WebPalette());
        return FGlobalPalette;
    }
    if (GlobalColorMap().Count() == 0) {
        if (GetEmpty())
            return nullptr;
        // A first frame without a table asks back here: stop that loop.
        if (FInGetPalette)
            throw GIFException(GIFMsg::kNoColorTable);
        FInGetPalette = true;
        try {
            TSharedPalette pal = Images().SubImages(0)->GetPalette();
            FInGetPalette = false;
            return pal;
        } catch (...) {
            FInGetPalette = false;
            throw;
        }
    }
    FGlobalPalette = GlobalColorMap().ExportPalette();
    return FGlobalPalette;
}

void TGIFImage::SetPalette(TSharedPalette value)
{
    if (value != FGlobalPalette)
        FGlobalPalette = value;
    if (FBitmap && !SamePalette(FBitmap->Palette(), value)) {
        FBitmap.reset();
        PaletteReplaced = true;
        Changed(this);
    }
}
