// Bitmaps and palettes: storage, pixel access and in-place format conversion.
#include "GIFBitmap.h"

#include <algorithm>
#include <cstring>

TPalette::TPalette(std::vector<TGIFColor> Entries)
{
    SetEntries(std::move(Entries));
}

void TPalette::SetEntries(std::vector<TGIFColor> Entries)
{
    if (Entries.size() > 256)
        Entries.resize(256);
    FEntries = std::move(Entries);
}

int TPalette::NearestIndex(const TGIFColor& Color) const
{
    int Best = -1;
    int BestDistance = 0x7FFFFFFF;
    for (int i = 0; i < Count(); ++i) {
        const TGIFColor& E = FEntries[size_t(i)];
        const int dr = E.Red - Color.Red, dg = E.Green - Color.Green, db = E.Blue - Color.Blue;
        const int Distance = dr * dr + dg * dg + db * db;
        if (Distance < BestDistance) {
            BestDistance = Distance;
            Best = i;
            if (Distance == 0)
                break;
        }
    }
    return Best;
}

HPalette MakePalette(std::vector<TGIFColor> Entries)
{
    return std::make_shared<TPalette>(std::move(Entries));
}

int BitsPerPixelOf(TPixelFormat Format)
{
    switch (Format) {
    case pf1bit:
        return 1;
    case pf4bit:
        return 4;
    case pf8bit:
        return 8;
    case pf15bit:
        return 15;
    case pf16bit:
        return 16;
    case pf24bit:
        return 24;
    case pf32bit:
    case pfDevice:
        return 32;
    }
    return 32;
}

bool IsIndexedFormat(TPixelFormat Format)
{
    return Format == pf1bit || Format == pf4bit || Format == pf8bit;
}

int StrideOf(int Width, TPixelFormat Format)
{
    const int Bits = Format == pf15bit ? 16 : BitsPerPixelOf(Format);
    return int(((int64_t(Width) * Bits + 31) / 32) * 4);
}

namespace {
// Palettes an indexed bitmap gets when converted without one.
HPalette DefaultPalette(TPixelFormat Format)
{
    std::vector<TGIFColor> E;
    if (Format == pf1bit) {
        E = {{0, 0, 0}, {255, 255, 255}};
    } else if (Format == pf4bit) {
        E = {{0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},  {0, 0, 128}, {128, 0, 128},
             {0, 128, 128}, {128, 128, 128}, {192, 192, 192}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
             {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    } else {
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    E.push_back({uint8_t(51 * r), uint8_t(51 * g), uint8_t(51 * b)});
    }
    return MakePalette(std::move(E));
}

uint8_t Expand5(int v)
{
    return uint8_t((v << 3) | (v >> 2));
}
uint8_t Expand6(int v)
{
    return uint8_t((v << 2) | (v >> 4));
}
}  // namespace

TBitmap::TBitmap(int Width, int Height, TPixelFormat Format)
    : FFormat(Format)
{
    SetSize(Width, Height);
}

TBitmap::TBitmap(const TBitmap& Other)
    : FWidth(Other.FWidth)
    , FHeight(Other.FHeight)
    , FFormat(Other.FFormat)
    , FStride(Other.FStride)
    , FPixels(Other.FPixels)
    , FPalette(Other.FPalette ? std::make_shared<TPalette>(*Other.FPalette) : nullptr)
    , FTransparent(Other.FTransparent)
    , FHasTransparentColor(Other.FHasTransparentColor)
    , FTransparentColor(Other.FTransparentColor)
    , FMask(Other.FMask ? std::make_unique<TBitmap>(*Other.FMask) : nullptr)
{
}

TBitmap& TBitmap::operator=(const TBitmap& Other)
{
    if (this != &Other) {
        TBitmap Copy(Other);
        *this = std::move(Copy);
    }
    return *this;
}

void TBitmap::Allocate()
{
    FStride = StrideOf(FWidth, FFormat);
    FPixels.assign(size_t(FStride) * size_t(FHeight), 0);
}

void TBitmap::SetSize(int Width, int Height)
{
    // Sizes a GIF can hold; beyond them a size is a fault, not a picture.
    if (Width < 0 || Height < 0 || Width > 0xFFFF || Height > 0xFFFF)
        throw GIFException(GIFMsg::ImageDimensions);
    if (Width == FWidth && Height == FHeight && !FPixels.empty())
        return;
    std::vector<uint8_t> Old = std::move(FPixels);
    const int OldStride = FStride, OldHeight = FHeight;
    FWidth = Width;
    FHeight = Height;
    Allocate();
    const int Rows = std::min(OldHeight, Height);
    const int Bytes = std::min(OldStride, FStride);
    for (int y = 0; y < Rows && Bytes > 0; ++y)
        std::memcpy(FPixels.data() + size_t(y) * FStride, Old.data() + size_t(y) * OldStride, size_t(Bytes));
    if (IsIndexedFormat(FFormat) && !FPalette)
        FPalette = DefaultPalette(FFormat);
    FMask.reset();
}

uint8_t* TBitmap::ScanLine(int Y)
{
    if (Y < 0 || Y >= FHeight)
        throw std::out_of_range(GIFMsg::ScanLineRange);
    return FPixels.data() + size_t(Y) * size_t(FStride);
}

const uint8_t* TBitmap::ScanLine(int Y) const
{
    if (Y < 0 || Y >= FHeight)
        throw std::out_of_range(GIFMsg::ScanLineRange);
    return FPixels.data() + size_t(Y) * size_t(FStride);
}

int TBitmap::GetIndex(int X, int Y) const
{
    if (X < 0 || X >= FWidth || Y < 0 || Y >= FHeight)
        return 0;
    const uint8_t* Row = ScanLine(Y);
    switch (FFormat) {
    case pf1bit:
        return (Row[X >> 3] >> (7 - (X & 7))) & 1;
    case pf4bit:
        return (X & 1) ? (Row[X >> 1] & 0x0F) : (Row[X >> 1] >> 4);
    case pf8bit:
        return Row[X];
    default:
        return 0;
    }
}

void TBitmap::SetIndex(int X, int Y, int Index)
{
    if (X < 0 || X >= FWidth || Y < 0 || Y >= FHeight)
        return;
    uint8_t* Row = ScanLine(Y);
    switch (FFormat) {
    case pf1bit: {
        const uint8_t Bit = uint8_t(0x80 >> (X & 7));
        Row[X >> 3] = uint8_t((Index & 1) ? (Row[X >> 3] | Bit) : (Row[X >> 3] & ~Bit));
        break;
    }
    case pf4bit:
        Row[X >> 1] = (X & 1) ? uint8_t((Row[X >> 1] & 0xF0) | (Index & 0x0F))
                              : uint8_t((Row[X >> 1] & 0x0F) | ((Index & 0x0F) << 4));
        break;
    case pf8bit:
        Row[X] = uint8_t(Index);
        break;
    default:
        break;
    }
}

TGIFColor TBitmap::ReadColor(const uint8_t* Row, int X) const
{
    switch (FFormat) {
    case pf1bit:
    case pf4bit:
    case pf8bit: {
        const int I = IsIndexedFormat(FFormat) ? GetIndex(X, int((Row - FPixels.data()) / FStride)) : 0;
        return (FPalette && I < FPalette->Count()) ? (*FPalette)[I] : TGIFColor{};
    }
    case pf15bit: {
        const int v = Row[2 * X] | (Row[2 * X + 1] << 8);
        return {Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31)};
    }
    case pf16bit: {
        const int v = Row[2 * X] | (Row[2 * X + 1] << 8);
        return {Expand5((v >> 11) & 31), Expand6((v >> 5) & 63), Expand5(v & 31)};
    }
    case pf24bit:
        return {Row[3 * X + 2], Row[3 * X + 1], Row[3 * X]};
    case pf32bit:
    case pfDevice:
        return {Row[4 * X + 2], Row[4 * X + 1], Row[4 * X]};
    }
    return {};
}

// Index is used by indexed formats; -1 asks for the nearest palette entry.
void TBitmap::WriteColor(uint8_t* Row, int X, const TGIFColor& C, int Index)
{
    switch (FFormat) {
    case pf1bit:
    case pf4bit:
    case pf8bit: {
        if (Index < 0)
            Index = FPalette ? std::max(0, FPalette->NearestIndex(C)) : 0;
        SetIndex(X, int((Row - FPixels.data()) / FStride), Index);
        break;
    }
    case pf15bit: {
        const int v = ((C.Red >> 3) << 10) | ((C.Green >> 3) << 5) | (C.Blue >> 3);
        Row[2 * X] = uint8_t(v);
        Row[2 * X + 1] = uint8_t(v >> 8);
        break;
    }
    case pf16bit: {
        const int v = ((C.Red >> 3) << 11) | ((C.Green >> 2) << 5) | (C.Blue >> 3);
        Row[2 * X] = uint8_t(v);
        Row[2 * X + 1] = uint8_t(v >> 8);
        break;
    }
    case pf24bit:
        Row[3 * X] = C.Blue;
        Row[3 * X + 1] = C.Green;
        Row[3 * X + 2] = C.Red;
        break;
    case pf32bit:
    case pfDevice:
        Row[4 * X] = C.Blue;
        Row[4 * X + 1] = C.Green;
        Row[4 * X + 2] = C.Red;
        Row[4 * X + 3] = 0;
        break;
    }
}

TColor TBitmap::GetPixel(int X, int Y) const
{
    if (X < 0 || X >= FWidth || Y < 0 || Y >= FHeight)
        return 0;
    return RGB2Color(ReadColor(ScanLine(Y), X));
}

void TBitmap::SetPixel(int X, int Y, TColor Color)
{
    if (X < 0 || X >= FWidth || Y < 0 || Y >= FHeight)
        return;
    WriteColor(ScanLine(Y), X, Color2RGB(Color), -1);
}

void TBitmap::SetPixelFormat(TPixelFormat Format)
{
    if (Format == FFormat)
        return;
    TBitmap Source(std::move(*this));
    FWidth = Source.FWidth;
    FHeight = Source.FHeight;
    FFormat = Format;
    FTransparent = Source.FTransparent;
    FHasTransparentColor = Source.FHasTransparentColor;
    FTransparentColor = Source.FTransparentColor;
    FMask = std::move(Source.FMask);
    const bool KeepIndices = IsIndexedFormat(Format) && IsIndexedFormat(Source.FFormat) && Source.FPalette;
    FPalette = IsIndexedFormat(Format) ? (Source.FPalette ? Source.FPalette : DefaultPalette(Format))
                                       : Source.FPalette;
    Allocate();
    const int Limit = IsIndexedFormat(Format) ? 1 << BitsPerPixelOf(Format) : 0;
    // Only entries that the narrower format can address are candidates.
    TPalette Usable;
    if (IsIndexedFormat(Format))
        Usable.SetEntries(std::vector<TGIFColor>(
            FPalette->Entries().begin(), FPalette->Entries().begin() + std::min(Limit, FPalette->Count())));
    for (int y = 0; y < FHeight; ++y) {
        const uint8_t* In = Source.ScanLine(y);
        uint8_t* Out = ScanLine(y);
        for (int x = 0; x < FWidth; ++x) {
            int Index = -1;
            if (KeepIndices) {
                Index = Source.GetIndex(x, y);
                if (Index >= Limit)
                    Index = -1;
            }
            if (Index < 0 && IsIndexedFormat(Format))
                Index = std::max(0, Usable.NearestIndex(Source.ReadColor(In, x)));
            WriteColor(Out, x, Source.ReadColor(In, x), Index);
        }
    }
}

TColor TBitmap::TransparentColor() const
{
    if (FHasTransparentColor)
        return FTransparentColor;
    return FHeight > 0 && FWidth > 0 ? GetPixel(0, FHeight - 1) : 0;
}

void TBitmap::SetMask(const TBitmap& Mask)
{
    auto M = std::make_unique<TBitmap>(FWidth, FHeight, pf1bit);
    M->SetPalette(MakePalette({{0, 0, 0}, {255, 255, 255}}));
    for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x) {
            const bool Set = IsIndexedFormat(Mask.PixelFormat()) ? Mask.GetIndex(x, y) != 0
                                                                 : (Mask.GetPixel(x, y) & 0xFFFFFF) != 0;
            M->SetIndex(x, y, Set ? 1 : 0);
        }
    FMask = std::move(M);
}

TBitmap TBitmap::MaskBitmap() const
{
    if (FMask)
        return *FMask;
    TBitmap M(FWidth, FHeight, pf1bit);
    M.SetPalette(MakePalette({{0, 0, 0}, {255, 255, 255}}));
    const TColor Key = TransparentColor() & 0xFFFFFF;
    for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x)
            if ((GetPixel(x, y) & 0xFFFFFF) == Key)
                M.SetIndex(x, y, 1);
    return M;
}

bool TBitmap::operator==(const TBitmap& Other) const
{
    if (FWidth != Other.FWidth || FHeight != Other.FHeight || FFormat != Other.FFormat)
        return false;
    const bool PalA = FPalette && FPalette->Count() > 0, PalB = Other.FPalette && Other.FPalette->Count() > 0;
    if (PalA != PalB || (PalA && !(*FPalette == *Other.FPalette)))
        return false;
    return FPixels == Other.FPixels;
}
