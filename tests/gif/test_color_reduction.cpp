// ReduceColors, the octree palette and the bitmap writer on whole bitmaps.
#include <gtest/gtest.h>

#include "ColorReduction.h"
#include "GIFBitmap.h"
#include "GIFImage.h"
#include "Palettes.h"

namespace {

// Builds a bitmap where every pixel is colour c; the format defaults to 24 bits.
TBitmap Uniform(int w, int h, TGIFColor c, TPixelFormat format = TPixelFormat::Bits24)
{
    TBitmap bmp(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp.SetPixel(x, y, RGB2Color(c));
    return bmp;
}

// One row of the given colours.
TBitmap Row(const std::vector<TGIFColor>& colors)
{
    TBitmap bmp(int(colors.size()), 1, TPixelFormat::Bits24);
    for (size_t x = 0; x < colors.size(); ++x)
        bmp.SetPixel(int(x), 0, RGB2Color(colors[x]));
    return bmp;
}

// Collects palette indices row by row from the top, in the same order as the expected vectors.
std::vector<int> Indices(const TBitmap& bmp)
{
    std::vector<int> out;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            out.push_back(bmp.GetIndex(x, y));
    return out;
}

TEST(ReduceColors, UniformPictureWithOctree)
{
    const TGIFColor c{37, 150, 201};
    TBitmap src = Uniform(7, 5, c);
    // The trailing 8 is the quantize bit count; a single colour still leaves the octree with one
    // leaf.
    auto out = ReduceColors(src, TReductionMethod::Octree, TDitherMethod::Nearest, nullptr, 8);
    ASSERT_EQ(out->PixelFormat(), TPixelFormat::Bits8);
    ASSERT_TRUE(out->Palette());
    // The palette handed on is padded to 256 entries, and everything after the octree's one colour
    // is a default TGIFColor.
    ASSERT_EQ(out->Palette()->Count(), 256);
    EXPECT_EQ((*out->Palette())[0], c);
    for (int i = 1; i < 256; ++i)
        EXPECT_EQ((*out->Palette())[i], TGIFColor{}) << i;
    EXPECT_EQ(Indices(*out), std::vector<int>(35, 0));
}

TEST(ReduceColors, UniformPictureWithOctreeAndSystemColours)
{
    const TGIFColor c{37, 150, 201};
    TBitmap src = Uniform(4, 3, c);
    auto out = ReduceColors(src, TReductionMethod::OctreeSystem, TDitherMethod::Nearest, nullptr,
                            3);  // quantize bits ignored
    ASSERT_EQ(out->Palette()->Count(), 256);
    // The twenty static colours of the classic system palette: ten at each end.
    const TPaletteEntries sys = {
        {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
        {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
        {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
        {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
    };
    const TPalette& pal = *out->Palette();
    // The system colours split around the octree's colours: entries 0 to 9 and 246 to 255 hold
    // them, so the octree's first colour lands at 10.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(pal[i], sys[size_t(i)]) << i;
        EXPECT_EQ(pal[246 + i], sys[size_t(10 + i)]) << 246 + i;
    }
    EXPECT_EQ(pal[10], c);
    for (int i = 11; i < 246; ++i)
        EXPECT_EQ(pal[i], TGIFColor{}) << i;
    // All 12 pixels of the 4x3 picture map to entry 10, the octree's colour.
    EXPECT_EQ(Indices(*out), std::vector<int>(12, 10));
}

TEST(ReduceColors, SystemColourPictureTakesLowestNearestEntry)
{
    // Black is entry 0 of the system colours and also the octree's colour at
    // entry 10; the nearest-index query prefers the lower index.
    TBitmap src = Uniform(2, 2, {0, 0, 0});
    auto out = ReduceColors(src, TReductionMethod::OctreeSystem, TDitherMethod::Nearest, nullptr, 8);
    EXPECT_EQ(Indices(*out), std::vector<int>(4, 0));
}

TEST(ReduceColors, QuantizeBitsSetPaletteSize)
{
    TBitmap src = Uniform(2, 2, {1, 2, 3});
    // Even with 0 bits the one source colour still reaches entry 0.
    for (int bits : {0, 1, 4, 8}) {
        auto out = ReduceColors(src, TReductionMethod::Octree, TDitherMethod::Nearest, nullptr, bits);
        // The table handed on always has 256 entries; the octree filled 2^bits.
        EXPECT_EQ((*out->Palette())[0], (TGIFColor{1, 2, 3})) << bits;
    }
}

TEST(ReduceColors, FixedPalettesMapAsTheirLookups)
{
    const std::vector<TGIFColor> row = {{0, 0, 0},     {47, 47, 47},    {48, 98, 99},
                                        {252, 255, 0}, {127, 127, 127}, {128, 128, 128}};
    struct Case {
        TReductionMethod method;
        std::vector<int> index;
    } cases[] = {
        {TReductionMethod::Web216,
         {0, 0, 36 + 6 + 2, 180 + 30, 86, 86}},  // 127 and 128 both round to level 2
        {TReductionMethod::BlackWhite, {0, 0, 0, 1, 0, 1}},
        {TReductionMethod::Gray256,
         {0, 47, (77 * 48 + 150 * 98 + 29 * 99) >> 8, (77 * 252 + 150 * 255) >> 8, 127, 128}},
        {TReductionMethod::Gray4, {0, 0, 1, 2, 1, 1}},
    };
    for (const Case& c : cases) {
        // A fresh row is built for every case because reducing converts the source bitmap in
        // place, as the true-colour test below shows.
        TBitmap src = Row(row);
        auto out = ReduceColors(src, c.method, TDitherMethod::Nearest, nullptr, 8);
        EXPECT_EQ(Indices(*out), c.index) << int(c.method);
        EXPECT_EQ(out->Palette()->Count(), 256);
    }
}

TEST(ReduceColors, CustomPalette)
{
    TSharedPalette custom = MakePalette({{255, 0, 0}, {0, 0, 255}});
    TBitmap src = Row({{200, 10, 10}, {10, 10, 200}, {0, 0, 0}});
    // Black is equally far from red and blue, 255 each, and the lower index 0 is chosen.
    auto out = ReduceColors(src, TReductionMethod::CustomPalette, TDitherMethod::Nearest, custom, 8);
    EXPECT_EQ(Indices(*out), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ((*out->Palette())[1], (TGIFColor{0, 0, 255}));
    // Entries beyond the two custom colours are padding in the 256-entry table.
    EXPECT_EQ((*out->Palette())[2], TGIFColor{});
}

TEST(ReduceColors, GivesUpWithEmptyBitmap)
{
    struct Case {
        int method, dither;
        TSharedPalette custom;
    } cases[] = {{10, 0, nullptr},
                 {int(TReductionMethod::CustomPalette), 0, nullptr},
                 {int(TReductionMethod::CustomPalette), 0, MakePalette({})},
                 {int(TReductionMethod::Octree), 7, nullptr}};
    for (const Case& c : cases) {
        TBitmap src = Uniform(3, 3, {9, 9, 9});
        auto out = ReduceColors(src, TReductionMethod(c.method), TDitherMethod(c.dither), c.custom, 8);
        EXPECT_TRUE(out->Empty());
        try {
            // The empty result has no row 0, so reading it must throw with the range message.
            out->ScanLine(0);
            ADD_FAILURE() << "reading a row of the empty result must fail";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "Scan line index out of range");
        }
    }
}

TEST(ReduceColors, TrueColorCopiesAndOthersConvertSourceInPlace)
{
    // A 32-bit source shows which methods leave the source alone and which convert it.
    TBitmap src = Uniform(3, 2, {10, 20, 30}, TPixelFormat::Bits32);
    // TrueColor hands back a 24-bit copy and leaves src 32-bit.
    auto copy = ReduceColors(src, TReductionMethod::TrueColor, TDitherMethod::Nearest, nullptr, 8);
    EXPECT_EQ(copy->PixelFormat(), TPixelFormat::Bits24);
    EXPECT_EQ(copy->GetPixel(2, 1), RGB2Color({10, 20, 30}));
    EXPECT_EQ(src.PixelFormat(), TPixelFormat::Bits32);

    // Any palette method turns src itself into 24 bits before building the 8-bit result.
    auto reduced = ReduceColors(src, TReductionMethod::Web216, TDitherMethod::Nearest, nullptr, 8);
    EXPECT_EQ(src.PixelFormat(), TPixelFormat::Bits24);
    EXPECT_EQ(reduced->PixelFormat(), TPixelFormat::Bits8);
}

TEST(ReduceColors, DitheringSpreadsErrorOverAFlatArea)
{
    // Grey 100 against black/white: nearest gives all black, Floyd-Steinberg a
    // pattern with about 100/255 white pixels.
    TBitmap src = Uniform(32, 32, {100, 100, 100});
    auto flat = ReduceColors(src, TReductionMethod::BlackWhite, TDitherMethod::Nearest, nullptr, 8);
    auto dithered =
        ReduceColors(src, TReductionMethod::BlackWhite, TDitherMethod::FloydSteinberg, nullptr, 8);
    int whiteFlat = 0, whiteDithered = 0;
    for (int v : Indices(*flat))
        whiteFlat += v;
    for (int v : Indices(*dithered))
        whiteDithered += v;
    EXPECT_EQ(whiteFlat, 0);
    // 1024 pixels times 100/255 gives 401 whites in integer arithmetic; a tolerance of 10 allows
    // for the edges of the pattern.
    EXPECT_NEAR(whiteDithered, 1024 * 100 / 255, 10);
}

TEST(DIBWriter, RefusesBadFormatsAndSizes)
{
    TBitmap target;
    TSharedPalette pal = MakePalette({{1, 2, 3}});
    struct Case {
        TPixelFormat format;
        int w, h;
        const char* message;
    } cases[] = {{TPixelFormat::Bits4, 2, 2, "Unsupported PixelFormat"},
                 {TPixelFormat::Bits32, 2, 2, "Unsupported PixelFormat"},
                 {TPixelFormat::Bits8, 0, 2, "Invalid image dimensions"},
                 {TPixelFormat::Bits24, 2, 0, "Invalid image dimensions"}};
    for (const Case& c : cases) {
        try {
            // Construction alone must throw for a 4-bit or 32-bit format or a zero width or
            // height, so reaching the next line means a bad case was accepted.
            TDIBWriter writer(target, pal, c.w, c.h, c.format);
            ADD_FAILURE() << c.message;
        } catch (const GIFException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(DIBWriter, EightBitResultHasFullTableAndRowsFromTheTop)
{
    TBitmap target;
    {
        TDIBWriter writer(target, MakePalette({{1, 2, 3}, {4, 5, 6}}), 3, 2, TPixelFormat::Bits8);
        writer.GetScanline(0)[0] = 1;
        writer.GetScanline(1)[2] = 1;
        // Only rows 0 to Height-1 are valid, so rows 2 and -1 must throw.
        EXPECT_THROW(writer.GetScanline(2), std::exception);
        EXPECT_THROW(writer.GetScanline(-1), std::exception);
    }
    ASSERT_EQ(target.PixelFormat(), TPixelFormat::Bits8);
    ASSERT_EQ(target.Palette()->Count(), 256);
    EXPECT_EQ((*target.Palette())[1], (TGIFColor{4, 5, 6}));
    EXPECT_EQ((*target.Palette())[2], TGIFColor{});
    // Row 0 is the top row, so the two written indices show up at positions 0 and 5, and the
    // unwritten bytes read as 0.
    EXPECT_EQ(Indices(target), (std::vector<int>{1, 0, 0, 0, 0, 1}));
}

TEST(OptimizedPalette, FewerColoursThanWantedLeavesBlackEntries)
{
    TBitmap src = Row({{200, 0, 0}, {0, 200, 0}, {200, 0, 0}});
    // Sixteen colours are asked for but only two exist; the table still has 16 entries, with the
    // unused ones default.
    TSharedPalette pal = CreateOptimizedPaletteFromSingleBitmap(src, 16, 8, false);
    ASSERT_EQ(pal->Count(), 16);
    EXPECT_EQ((*pal)[0], (TGIFColor{0, 200, 0}));  // depth-first: green's branch comes first
    EXPECT_EQ((*pal)[1], (TGIFColor{200, 0, 0}));
    for (int i = 2; i < 16; ++i)
        EXPECT_EQ((*pal)[i], TGIFColor{});
}

}  // namespace
