// Bitmaps and palettes: storage, pixel access and in-place format conversion.
#include "GIFBitmap.h"

#include <algorithm>
#include <cstring>

TPalette::TPalette(std::vector<TGIFColor> entries)
{
    SetEntries(std::move(entries));
}

// Entries past the 256th are dropped, so Count never exceeds what an 8-bit index can address; a
// shorter list is kept as given.
void TPalette::SetEntries(std::vector<TGIFColor> entries)
{
    if (entries.size() > 256)
        entries.resize(256);
    FEntries = std::move(entries);
}

int TPalette::NearestIndex(const TGIFColor& color) const
{
    // Starting at -1 with the largest int as the distance makes an empty palette return -1 and
    // lets any entry beat the start; the largest real distance is 3*255*255 = 195075.
    int best = -1;
    int bestDistance = 0x7FFFFFFF;
    for (int i = 0; i < Count(); ++i) {
        const TGIFColor& e = FEntries[size_t(i)];
        const int dr = e.Red - color.Red, dg = e.Green - color.Green, db = e.Blue - color.Blue;
        const int distance = dr * dr + dg * dg + db * db;
        // Strict less-than keeps the first of equally near entries. An exact match (distance 0)
        // cannot be beaten, so the search stops there.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
            if (distance == 0)
                break;
        }
    }
    return best;
}

TSharedPalette MakePalette(std::vector<TGIFColor> entries)
{
    return std::make_shared<TPalette>(std::move(entries));
}

int BitsPerPixelOf(TPixelFormat format)
{
    switch (format) {
    case TPixelFormat::Bits1:
        return 1;
    case TPixelFormat::Bits4:
        return 4;
    case TPixelFormat::Bits8:
        return 8;
    case TPixelFormat::Bits15:
        return 15;
    case TPixelFormat::Bits16:
        return 16;
    case TPixelFormat::Bits24:
        return 24;
    case TPixelFormat::Bits32:
    case TPixelFormat::Device:
        return 32;
    }
    // Reached only for a value outside the enumeration, which is then treated like 32 bits.
    return 32;
}

bool IsIndexedFormat(TPixelFormat format)
{
    return format == TPixelFormat::Bits1 || format == TPixelFormat::Bits4 || format == TPixelFormat::Bits8;
}

int StrideOf(int width, TPixelFormat format)
{
    // Bits15 pixels take 16 bits of storage, so the stride uses 16 although BitsPerPixelOf reports
    // 15.
    const int bits = format == TPixelFormat::Bits15 ? 16 : BitsPerPixelOf(format);
    // Rounds each row up to whole 32-bit words: width 10 at 4 bits is 40 bits, (40+31)/32 = 2
    // words, 8 bytes; width 3 at 24 bits is 72 bits, 3 words, 12 bytes. The 64-bit product keeps
    // large widths from overflowing.
    return int(((int64_t(width) * bits + 31) / 32) * 4);
}

namespace {
// Palettes an indexed bitmap gets when converted without one.
TSharedPalette DefaultPalette(TPixelFormat format)
{
    std::vector<TGIFColor> e;
    // 1-bit gets black and white and 4-bit the 16 standard colours; any other format falls to the
    // colour cube below.
    if (format == TPixelFormat::Bits1) {
        e = {{0, 0, 0}, {255, 255, 255}};
    } else if (format == TPixelFormat::Bits4) {
        e = {{0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},  {0, 0, 128}, {128, 0, 128},
             {0, 128, 128}, {128, 128, 128}, {192, 192, 192}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
             {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    } else {
        // Six levels per channel in steps of 51 (0, 51, ..., 255) give 216 entries, with blue
        // changing fastest.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    e.push_back({uint8_t(51 * r), uint8_t(51 * g), uint8_t(51 * b)});
    }
    return MakePalette(std::move(e));
}

// Widens a 5-bit channel to 8 bits by repeating its top bits in the low bits, so 31 becomes 248|7
// = 255 and 0 stays 0; Expand6 does the same for 6 bits (63 becomes 252|3 = 255).
uint8_t Expand5(int v)
{
    return uint8_t((v << 3) | (v >> 2));
}
uint8_t Expand6(int v)
{
    return uint8_t((v << 2) | (v >> 4));
}
}  // namespace

TBitmap::TBitmap(int width, int height, TPixelFormat format)
    : FFormat(format)
{
    SetSize(width, height);
}

// Palette and mask are deep-copied, so changing either on the copy leaves the original untouched.
TBitmap::TBitmap(const TBitmap& other)
    : FWidth(other.FWidth)
    , FHeight(other.FHeight)
    , FFormat(other.FFormat)
    , FStride(other.FStride)
    , FPixels(other.FPixels)
    , FPalette(other.FPalette ? std::make_shared<TPalette>(*other.FPalette) : nullptr)
    , FTransparent(other.FTransparent)
    , FHasTransparentColor(other.FHasTransparentColor)
    , FTransparentColor(other.FTransparentColor)
    , FMask(other.FMask ? std::make_unique<TBitmap>(*other.FMask) : nullptr)
{
}

// The whole copy is built first and then moved in, so a copy that throws leaves this bitmap as it
// was.
TBitmap& TBitmap::operator=(const TBitmap& other)
{
    if (this != &other) {
        TBitmap copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Recomputes the stride from width and format and replaces the pixel buffer with zeroed bytes;
// callers set FWidth, FHeight and FFormat first.
void TBitmap::Allocate()
{
    FStride = StrideOf(FWidth, FFormat);
    FPixels.assign(size_t(FStride) * size_t(FHeight), 0);
}

void TBitmap::SetSize(int width, int height)
{
    // Sizes a GIF can hold; beyond them a size is a fault, not a picture.
    if (width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF)
        throw GIFException(GIFMsg::kImageDimensions);
    // An unchanged size with pixels present is a no-op. A 0-wide or 0-high bitmap has no pixels,
    // so it always goes through the reallocation.
    if (width == FWidth && height == FHeight && !FPixels.empty())
        return;
    // The old pixels are moved out before Allocate replaces the buffer, so the overlap can be
    // copied back row by row with the old stride.
    std::vector<uint8_t> old = std::move(FPixels);
    const int oldStride = FStride, oldHeight = FHeight;
    FWidth = width;
    FHeight = height;
    Allocate();
    const int rows = std::min(oldHeight, height);
    // Only the bytes both row layouts hold are copied: growing from 4 to 8 pixels wide at 24 bits
    // copies 12 of 24 bytes per row, and the rest stays 0.
    const int bytes = std::min(oldStride, FStride);
    for (int y = 0; y < rows && bytes > 0; ++y)
        std::memcpy(FPixels.data() + size_t(y) * FStride, old.data() + size_t(y) * oldStride, size_t(bytes));
    // An indexed bitmap always leaves here with a palette; an existing one is kept across resizes.
    if (IsIndexedFormat(FFormat) && !FPalette)
        FPalette = DefaultPalette(FFormat);
    // The mask had the old size, so it is dropped.
    FMask.reset();
}

uint8_t* TBitmap::ScanLine(int y)
{
    // Rows outside 0..Height-1 throw std::out_of_range rather than yielding a pointer past the
    // buffer.
    if (y < 0 || y >= FHeight)
        throw std::out_of_range(GIFMsg::kScanLineRange);
    return FPixels.data() + size_t(y) * size_t(FStride);
}

const uint8_t* TBitmap::ScanLine(int y) const
{
    if (y < 0 || y >= FHeight)
        throw std::out_of_range(GIFMsg::kScanLineRange);
    return FPixels.data() + size_t(y) * size_t(FStride);
}

int TBitmap::GetIndex(int x, int y) const
{
    // Out-of-range coordinates read as index 0 instead of throwing; SetMask counts on this when
    // the given mask is smaller.
    if (x < 0 || x >= FWidth || y < 0 || y >= FHeight)
        return 0;
    const uint8_t* row = ScanLine(y);
    switch (FFormat) {
    case TPixelFormat::Bits1:
        // Pixel x lives in byte x/8 with the leftmost pixel in the top bit: for x = 10 that is
        // byte 1 shifted right by 7-2 = 5.
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case TPixelFormat::Bits4:
        // Even x sits in the high half-byte, odd x in the low one.
        return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case TPixelFormat::Bits8:
        return row[x];
    // True-colour formats have no index and read as 0.
    default:
        return 0;
    }
}

void TBitmap::SetIndex(int x, int y, int index)
{
    if (x < 0 || x >= FWidth || y < 0 || y >= FHeight)
        return;
    uint8_t* row = ScanLine(y);
    switch (FFormat) {
    case TPixelFormat::Bits1: {
        const uint8_t bit = uint8_t(0x80 >> (x & 7));
        // Sets or clears only pixel x's bit; only the lowest bit of Index counts.
        row[x >> 3] = uint8_t((index & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
        break;
    }
    case TPixelFormat::Bits4:
        // Only the low 4 bits of Index are stored, and the neighbouring pixel's half-byte is
        // preserved.
        row[x >> 1] = (x & 1) ? uint8_t((row[x >> 1] & 0xF0) | (index & 0x0F))
                              : uint8_t((row[x >> 1] & 0x0F) | ((index & 0x0F) << 4));
        break;
    case TPixelFormat::Bits8:
        row[x] = uint8_t(index);
        break;
    default:
        break;
    }
}

TGIFColor TBitmap::ReadColor(const uint8_t* row, int x) const
{
    switch (FFormat) {
    case TPixelFormat::Bits1:
    case TPixelFormat::Bits4:
    case TPixelFormat::Bits8: {
        // The row number is recovered from where Row lies in this bitmap's buffer, so Row must
        // come from this bitmap's ScanLine. An index with no palette entry yields a
        // default-constructed colour.
        const int i = IsIndexedFormat(FFormat) ? GetIndex(x, int((row - FPixels.data()) / FStride)) : 0;
        return (FPalette && i < FPalette->Count()) ? (*FPalette)[i] : TGIFColor{};
    }
    case TPixelFormat::Bits15: {
        // Read as a little-endian 16-bit word; red is bits 10-14, green 5-9 and blue 0-4.
        const int v = row[2 * x] | (row[2 * x + 1] << 8);
        return {Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31)};
    }
    case TPixelFormat::Bits16: {
        const int v = row[2 * x] | (row[2 * x + 1] << 8);
        // Here green has 6 bits (5-10) and red moves up to bits 11-15.
        return {Expand5((v >> 11) & 31), Expand6((v >> 5) & 63), Expand5(v & 31)};
    }
    case TPixelFormat::Bits24:
        // Bytes are stored blue, green, red, so they are read in reverse order.
        return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
    case TPixelFormat::Bits32:
    case TPixelFormat::Device:
        return {row[4 * x + 2], row[4 * x + 1], row[4 * x]};
    }
    return {};
}

// Index is used by indexed formats; -1 asks for the nearest palette entry.
void TBitmap::WriteColor(uint8_t* row, int x, const TGIFColor& c, int index)
{
    switch (FFormat) {
    case TPixelFormat::Bits1:
    case TPixelFormat::Bits4:
    case TPixelFormat::Bits8: {
        // With index -1 the nearest palette entry is looked up; a missing palette and an empty one
        // (NearestIndex gives -1) both end at 0.
        if (index < 0)
            index = FPalette ? std::max(0, FPalette->NearestIndex(c)) : 0;
        SetIndex(x, int((row - FPixels.data()) / FStride), index);
        break;
    }
    case TPixelFormat::Bits15: {
        // Keeps the top 5 bits of each channel: red 255 becomes 31 at bits 10-14 and green 128
        // becomes 16 at bits 5-9. The word is stored low byte first.
        const int v = ((c.Red >> 3) << 10) | ((c.Green >> 3) << 5) | (c.Blue >> 3);
        row[2 * x] = uint8_t(v);
        row[2 * x + 1] = uint8_t(v >> 8);
        break;
    }
    case TPixelFormat::Bits16: {
        // Green keeps 6 bits here (Green >> 2).
        const int v = ((c.Red >> 3) << 11) | ((c.Green >> 2) << 5) | (c.Blue >> 3);
        row[2 * x] = uint8_t(v);
        row[2 * x + 1] = uint8_t(v >> 8);
        break;
    }
    case TPixelFormat::Bits24:
        row[3 * x] = c.Blue;
        row[3 * x + 1] = c.Green;
        row[3 * x + 2] = c.Red;
        break;
    case TPixelFormat::Bits32:
    case TPixelFormat::Device:
        row[4 * x] = c.Blue;
        row[4 * x + 1] = c.Green;
        row[4 * x + 2] = c.Red;
        // The fourth byte is always written as 0.
        row[4 * x + 3] = 0;
        break;
    }
}

TColor TBitmap::GetPixel(int x, int y) const
{
    // Out-of-range reads give 0 and out-of-range writes are ignored, so callers may address pixels
    // outside the bitmap.
    if (x < 0 || x >= FWidth || y < 0 || y >= FHeight)
        return 0;
    return RGB2Color(ReadColor(ScanLine(y), x));
}

void TBitmap::SetPixel(int x, int y, TColor color)
{
    if (x < 0 || x >= FWidth || y < 0 || y >= FHeight)
        return;
    // Index -1 lets indexed bitmaps pick the nearest palette entry for the colour.
    WriteColor(ScanLine(y), x, Color2RGB(color), -1);
}

void TBitmap::SetPixelFormat(TPixelFormat format)
{
    if (format == FFormat)
        return;
    // The whole bitmap moves into a temporary that serves as the read side; this object is then
    // rebuilt field by field and reallocated in the new format. Mask and transparency settings
    // carry over unchanged.
    TBitmap source(std::move(*this));
    FWidth = source.FWidth;
    FHeight = source.FHeight;
    FFormat = format;
    FTransparent = source.FTransparent;
    FHasTransparentColor = source.FHasTransparentColor;
    FTransparentColor = source.FTransparentColor;
    FMask = std::move(source.FMask);
    // Raw indices survive only between two indexed formats and only when the source has a palette;
    // otherwise every pixel goes through its colour.
    const bool keepIndices = IsIndexedFormat(format) && IsIndexedFormat(source.FFormat) && source.FPalette;
    // A true-colour target keeps the source palette too, so a later conversion back to an indexed
    // format can reuse it.
    FPalette = IsIndexedFormat(format) ? (source.FPalette ? source.FPalette : DefaultPalette(format))
                                       : source.FPalette;
    Allocate();
    // The number of indices the target can hold: 2, 16 or 256, or 0 for true-colour targets, where
    // no index is used.
    const int limit = IsIndexedFormat(format) ? 1 << BitsPerPixelOf(format) : 0;
    // Only entries that the narrower format can address are candidates.
    TPalette usable;
    if (IsIndexedFormat(format))
        usable.SetEntries(std::vector<TGIFColor>(
            FPalette->Entries().begin(), FPalette->Entries().begin() + std::min(limit, FPalette->Count())));
    for (int y = 0; y < FHeight; ++y) {
        const uint8_t* in = source.ScanLine(y);
        uint8_t* out = ScanLine(y);
        for (int x = 0; x < FWidth; ++x) {
            int index = -1;
            if (keepIndices) {
                index = source.GetIndex(x, y);
                // An index too large for the target, such as 200 going to 4 bits (limit 16), falls
                // back to the colour lookup below.
                if (index >= limit)
                    index = -1;
            }
            if (index < 0 && IsIndexedFormat(format))
                index = std::max(0, usable.NearestIndex(source.ReadColor(in, x)));
            // For true-colour targets index stays -1, and WriteColor ignores it.
            WriteColor(out, x, source.ReadColor(in, x), index);
        }
    }
}

TColor TBitmap::TransparentColor() const
{
    if (FHasTransparentColor)
        return FTransparentColor;
    // Without an explicit colour the bottom-left pixel decides (x 0, last row, since rows run
    // top-down); an empty bitmap gives 0.
    return FHeight > 0 && FWidth > 0 ? GetPixel(0, FHeight - 1) : 0;
}

void TBitmap::SetMask(const TBitmap& mask)
{
    // The mask is built at this bitmap's size whatever the given mask's size; pixels outside it
    // read as 0 and stay unset.
    auto m = std::make_unique<TBitmap>(FWidth, FHeight, TPixelFormat::Bits1);
    m->SetPalette(MakePalette({{0, 0, 0}, {255, 255, 255}}));
    for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x) {
            // An indexed mask counts any non-zero index as set; any other mask counts any pixel
            // whose low 24 colour bits are not all zero.
            const bool set = IsIndexedFormat(mask.PixelFormat()) ? mask.GetIndex(x, y) != 0
                                                                 : (mask.GetPixel(x, y) & 0xFFFFFF) != 0;
            m->SetIndex(x, y, set ? 1 : 0);
        }
    FMask = std::move(m);
}

TBitmap TBitmap::MaskBitmap() const
{
    // A stored mask is returned as a copy; otherwise one is computed on each call.
    if (FMask)
        return *FMask;
    TBitmap m(FWidth, FHeight, TPixelFormat::Bits1);
    m.SetPalette(MakePalette({{0, 0, 0}, {255, 255, 255}}));
    // Only the low 24 bits are compared, so a key with bits set above the colour still matches
    // pixels of the same red, green and blue.
    const TColor key = TransparentColor() & 0xFFFFFF;
    for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x)
            if ((GetPixel(x, y) & 0xFFFFFF) == key)
                m.SetIndex(x, y, 1);
    return m;
}

bool TBitmap::operator==(const TBitmap& other) const
{
    if (FWidth != other.FWidth || FHeight != other.FHeight || FFormat != other.FFormat)
        return false;
    // An empty palette counts the same as no palette. Transparency settings and the mask take no
    // part in the comparison.
    const bool palA = FPalette && FPalette->Count() > 0, palB = other.FPalette && other.FPalette->Count() > 0;
    if (palA != palB || (palA && !(*FPalette == *other.FPalette)))
        return false;
    return FPixels == other.FPixels;
}
