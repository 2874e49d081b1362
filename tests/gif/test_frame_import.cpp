// Bitmaps into frames and back: tables, indices, masks, table optimisation.
#include <gtest/gtest.h>

#include <numeric>

#include "ColorReduction.h"
#include "GIFBitmap.h"
#include "GIFImage.h"
#include "helpers/GifDocBuilder.h"

namespace {

// Fills a 24-bit bitmap row by row: pixel i goes to x = i % w, y = i / w, so pixels needs w * h
// entries.
TBitmap Picture(int w, int h, const std::vector<TGIFColor>& pixels)
{
    TBitmap bmp(w, h, TPixelFormat::Bits24);
    for (int i = 0; i < w * h; ++i)
        bmp.SetPixel(i % w, i / w, RGB2Color(pixels[size_t(i)]));
    return bmp;
}

// Reads the frame's colour indices row by row, in the order Picture fills them.
std::vector<int> FrameIndices(TGIFSubImage& f)
{
    std::vector<int> out;
    for (int y = 0; y < f.Height(); ++y)
        for (int x = 0; x < f.Width(); ++x)
            out.push_back(f.GetPixel(x, y));
    return out;
}

// Copies the colour map's Count() entries for whole-table comparisons.
std::vector<TGIFColor> Table(const TGIFColorMap& m)
{
    return std::vector<TGIFColor>(m.Data(), m.Data() + m.Count());
}

// A document that keeps true colour as it is (no reduction) and never dithers.
struct TrueColorDoc : TGIFImage {
    TrueColorDoc()
    {
        SetDrawFlags(0x0015);
        ReductionMethod = TReductionMethod::TrueColor;
    }
};

// Three distinct colours shared by the tests below.
const TGIFColor A{10, 20, 30}, B{200, 0, 0}, C{0, 0, 255};

TEST(FrameImport, TrueColourTableInOrderOfFirstAppearance)
{
    TrueColorDoc doc;
    doc.Add(Picture(4, 1, {A, B, A, C}));
    TGIFSubImage& f = *doc.Images().SubImages(0);
    // Entries follow first appearance: A, B, C get 0, 1, 2, so A B A C maps to 0 1 0 2, and the
    // table is not marked sorted.
    EXPECT_EQ(Table(f.ColorMap()), (std::vector<TGIFColor>{A, B, C}));
    EXPECT_EQ(FrameIndices(f), (std::vector<int>{0, 1, 0, 2}));
    EXPECT_FALSE(f.ColorMap().Sorted());
    // The fresh document takes the frame's 4 x 1 size.
    EXPECT_EQ(doc.GetWidth(), 4);
    EXPECT_EQ(doc.GetHeight(), 1);
}

TEST(FrameImport, MoreThanEightColoursCyclingPastTheCache)
{
    // Nine distinct colours (only red and green vary), repeated in three rounds: each must get one
    // table entry, and indices repeat 0..8 in every round.
    std::vector<TGIFColor> px;
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 9; ++i)
            px.push_back({uint8_t(i * 20), uint8_t(i * 20), 7});
    TrueColorDoc doc;
    doc.Add(Picture(9, 3, px));
    TGIFSubImage& f = *doc.Images().SubImages(0);
    EXPECT_EQ(f.ColorMap().Count(), 9);
    std::vector<int> expected;
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 9; ++i)
            expected.push_back(i);
    EXPECT_EQ(FrameIndices(f), expected);
}

TEST(FrameImport, ColourTableOverflowAtThe257thColour)
{
    std::vector<TGIFColor> px;
    // i and i >> 8 keep all 257 colours distinct: colour 256 is (0, 1, 1), colour 0 is (0, 0, 1).
    for (int i = 0; i < 257; ++i)
        px.push_back({uint8_t(i), uint8_t(i >> 8), 1});
    TrueColorDoc doc;
    std::vector<TGIFColor> first256(px.begin(), px.begin() + 256);
    // 256 distinct colours fill the table exactly, without error.
    EXPECT_NO_THROW(doc.Add(Picture(16, 16, first256)));
    EXPECT_EQ(doc.Images().SubImages(0)->ColorMap().Count(), 256);
    try {
        doc.Add(Picture(257, 1, px));
        ADD_FAILURE() << "257 colours must overflow";
    } catch (const GIFException& e) {
        EXPECT_STREQ(e.what(), "Color table overflow");
    }
    EXPECT_EQ(doc.Images().Count(), 1);  // the half-built frame is gone
}

TEST(FrameImport, EightBitTableKeptWholeAndUnsorted)
{
    // An 8-bit bitmap with a full 256-entry palette, of which only entries 250..255 are used.
    TBitmap bmp(3, 2, TPixelFormat::Bits8);
    std::vector<TGIFColor> table(256);
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = {uint8_t(i), uint8_t(255 - i), 9};
    bmp.SetPalette(MakePalette(table));
    for (int i = 0; i < 6; ++i)
        bmp.SetIndex(i % 3, i / 3, 250 + i);
    TGIFImage doc;
    doc.Add(bmp);
    TGIFSubImage& f = *doc.Images().SubImages(0);
    // The palette is taken whole and in order, unused entries included, and the indices pass
    // through unchanged.
    EXPECT_EQ(Table(f.ColorMap()), table);
    EXPECT_FALSE(f.ColorMap().Sorted());
    EXPECT_EQ(FrameIndices(f), (std::vector<int>{250, 251, 252, 253, 254, 255}));
}

TEST(FrameImport, OneAndFourBitPixelsUnpackMostSignificantFirst)
{
    TBitmap one(10, 1, TPixelFormat::Bits1);
    one.SetPalette(MakePalette({A, B}));
    // Sets index 1 at x = 0, 3 and 9 of a 10-pixel 1-bit row; the rest stay 0.
    for (int x : {0, 3, 9})
        one.SetIndex(x, 0, 1);
    TBitmap four(3, 1, TPixelFormat::Bits4);
    // Sixteen entries, a full 4-bit palette, so 15 is a valid index.
    four.SetPalette(MakePalette({A, B, C, A, B, C, A, B, C, A, B, C, A, B, C, A}));
    four.SetIndex(0, 0, 15);
    four.SetIndex(1, 0, 2);
    four.SetIndex(2, 0, 7);
    TGIFImage doc;
    doc.Add(one);
    doc.Add(four);
    EXPECT_EQ(FrameIndices(*doc.Images().SubImages(0)), (std::vector<int>{1, 0, 0, 1, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(doc.Images().SubImages(0)->ColorMap().Count(), 2);
    // The 1-bit frame gets a two-entry table, and the 4-bit indices 15, 2, 7 come through as
    // written.
    EXPECT_EQ(FrameIndices(*doc.Images().SubImages(1)), (std::vector<int>{15, 2, 7}));
}

// The recording path: octree reduction, 256-entry table, the reduced bitmap
// kept; exporting and importing it again changes nothing.
TEST(FrameImport, OctreeFrameRoundTripsThroughGetBitmap)
{
    std::vector<TGIFColor> px;
    // i * 37 mod 256 is distinct for all 96 values of i because 37 is odd, so the picture holds 96
    // distinct colours.
    for (int i = 0; i < 12 * 8; ++i)
        px.push_back({uint8_t(i * 37), uint8_t(i * 11), uint8_t(255 - i)});
    TGIFImage doc;
    doc.SetDrawFlags(0x0015);
    doc.ReductionMethod = TReductionMethod::Octree;
    doc.Add(Picture(12, 8, px));
    TGIFSubImage& first = *doc.Images().SubImages(0);
    EXPECT_EQ(first.ColorMap().Count(), 256);
    // The import keeps its reduced rendering, and GetBitmap returns that same 8-bit object rather
    // than a new one.
    ASSERT_NE(first.CachedBitmap(), nullptr);
    TBitmap* exported = first.GetBitmap();
    EXPECT_EQ(exported, first.CachedBitmap());
    EXPECT_EQ(exported->PixelFormat(), TPixelFormat::Bits8);

    // A copy of the export goes in through the 8-bit path and must give the first frame's indices
    // and table.
    doc.Add(TBitmap(*exported));
    TGIFSubImage& second = *doc.Images().SubImages(1);
    EXPECT_EQ(FrameIndices(second), FrameIndices(first));
    EXPECT_EQ(Table(second.ColorMap()), Table(first.ColorMap()));
    // Every pixel's table colour is the octree colour its own cell chose: a
    // picture of 96 distinct colours fits in 256 leaves exactly.
    for (int i = 0; i < 96; ++i)
        EXPECT_EQ(first.ColorMap().Entry(first.GetPixel(i % 12, i / 12)), px[size_t(i)]);
}

TEST(FrameExport, PlainRenderingCopiesIndicesWithFramePalette)
{
    TrueColorDoc doc;
    doc.Add(Picture(3, 2, {A, B, C, C, B, A}));
    TGIFSubImage& f = *doc.Images().SubImages(0);
    // Dropping the cached rendering makes GetBitmap render anew from the indices.
    f.FreeBitmap();
    TBitmap* bmp = f.GetBitmap();
    ASSERT_NE(bmp, nullptr);
    ASSERT_EQ(bmp->PixelFormat(), TPixelFormat::Bits8);
    // The exported palette has 256 entries: the frame's three, then zeroed ones, so entry 3 is
    // black.
    EXPECT_EQ(bmp->Palette()->Count(), 256);
    EXPECT_EQ((*bmp->Palette())[2], C);
    EXPECT_EQ((*bmp->Palette())[3], TGIFColor{});
    // Pixel (0, 1) is C, table index 2; pixel (1, 1) is B.
    EXPECT_EQ(bmp->GetIndex(0, 1), 2);
    EXPECT_EQ(bmp->GetPixel(1, 1), RGB2Color(B));
}

TEST(FrameExport, EmptyFrameGivesNone)
{
    TGIFImage doc;
    auto* f = new TGIFSubImage(&doc);
    doc.Add(f);
    // A frame with no bounds or pixels gives no bitmap.
    EXPECT_EQ(f->GetBitmap(), nullptr);
}

// A frame whose pixels use index 5 as its transparent colour.
TGIFSubImage& FrameWithIndices(TGIFImage& doc, int w, int h, const std::vector<int>& idx, int transparent)
{
    // Adds to doc a w x h frame with an 8-entry table, entry i being (30i, 0, 0), writes idx row
    // by row through the scanlines, and gives it a graphic control extension marking index
    // transparent as transparent. idx needs w * h entries, each below 8; the returned frame
    // belongs to doc.
    doc.SetDrawFlags(0x0015);
    auto* f = new TGIFSubImage(&doc);
    doc.Add(f);
    f->SetBounds(0, 0, w, h);
    for (int i = 0; i < 8; ++i)
        f->ColorMap().Add(RGB2Color({uint8_t(30 * i), 0, 0}));
    for (int i = 0; i < w * h; ++i)
        f->GetScanline(i / w)[i % w] = uint8_t(idx[size_t(i)]);
    auto* gce = new TGIFGraphicControlExtension(f);
    f->Extensions().Add(gce);
    gce->SetTransparent(true);
    gce->SetTransparentColorIndex(transparent);
    return *f;
}

TEST(FrameExport, MaskMarksExactlyTheTransparentIndex)
{
    struct Case {
        std::vector<int> indices;
        bool hasMask;
    } cases[] = {{{5, 1, 5, 2, 5, 5, 0, 7, 5, 3, 4, 5, 6, 5, 1, 5, 5, 2}, true},
                 {{1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3}, false}};
    for (const Case& c : cases) {
        TGIFImage doc;
        // The first case uses index 5 at nine of its 18 pixels, the second never; a frame whose
        // pixels never use the transparent index gets no mask.
        TGIFSubImage& f = FrameWithIndices(doc, 9, 2, c.indices, 5);
        EXPECT_EQ(f.HasMask(), c.hasMask);
        if (!c.hasMask) {
            EXPECT_EQ(f.MaskHandle(), nullptr);
            continue;
        }
        const TBitmap& mask = *f.MaskHandle();
        EXPECT_EQ(mask.PixelFormat(), TPixelFormat::Bits1);
        // The 1-bit mask is 1 exactly where the index is the transparent one.
        for (int i = 0; i < 18; ++i)
            EXPECT_EQ(mask.GetIndex(i % 9, i / 9), c.indices[size_t(i)] == 5 ? 1 : 0) << i;
    }
}

TEST(FrameExport, DitheredRenderingUsesWebPaletteAndSkipsTransparentPixels)
{
    TGIFImage doc;
    TGIFSubImage& f = FrameWithIndices(doc, 4, 2, {1, 5, 2, 0, 5, 5, 3, 4}, 5);
    // Entry i is (30i, 0, 0); give entry 2 an exact web colour.
    f.ColorMap().SetColor(2, RGB2Color({51, 102, 153}));
    // Only the dither flag is set, and the cached rendering and mask are dropped so both are
    // rebuilt with it.
    doc.SetDrawFlags(DrawFlag(TDrawFlag::Dither));
    f.FreeBitmap();
    f.FreeMask();
    TBitmap* bmp = f.GetBitmap();
    ASSERT_NE(bmp, nullptr);
    // Entry 215 is white, the last of the 6 x 6 x 6 web colours in 36r + 6g + b order: 36 * 5 + 6
    // * 5 + 5 = 215.
    EXPECT_EQ((*bmp->Palette())[215], (TGIFColor{255, 255, 255}));
    EXPECT_EQ(bmp->GetIndex(2, 0), 36 * 1 + 6 * 2 + 3);  // exact web colour: no error to spread
    // Transparent colour (150,0,0): round(36*150/51)+0+0+1 = 107, kept unditherd.
    EXPECT_EQ(bmp->GetIndex(1, 0), 107);
    EXPECT_EQ(bmp->GetIndex(0, 1), 107);
    EXPECT_EQ(bmp->GetIndex(1, 1), 107);
    ASSERT_TRUE(f.HasMask());
    // The rebuilt mask marks the transparent pixel at (1, 0) but not index 1 at (0, 0).
    EXPECT_EQ(f.MaskHandle()->GetIndex(1, 0), 1);
    EXPECT_EQ(f.MaskHandle()->GetIndex(0, 0), 0);
}

TEST(FrameImport, TransparentBitmapGetsMaskColourAndControlExtension)
{
    TBitmap src = Picture(3, 2, {A, B, A, C, B, B});
    TBitmap mask(3, 2, TPixelFormat::Bits1);
    // Mask bits at (1, 0) and (0, 1) make those two pixels transparent.
    mask.SetIndex(1, 0, 1);
    mask.SetIndex(0, 1, 1);
    src.SetMask(mask);
    src.SetTransparent(true);
    TrueColorDoc doc;
    doc.Add(src);
    TGIFSubImage& f = *doc.Images().SubImages(0);
    // Optimised first (B 3x, A 2x, C 1x), then black appended for the mask.
    EXPECT_EQ(Table(f.ColorMap()), (std::vector<TGIFColor>{B, A, C, {0, 0, 0}}));
    // Traced: (1, 0) and (0, 1) take the black entry 3, the remaining A pixels become 1 and the
    // remaining B pixels 0.
    EXPECT_EQ(FrameIndices(f), (std::vector<int>{1, 3, 1, 3, 0, 0}));
    // The import adds a control extension whose transparent index is the appended black entry.
    ASSERT_NE(f.GraphicControlExtension(), nullptr);
    EXPECT_TRUE(f.GraphicControlExtension()->GetTransparent());
    EXPECT_EQ(f.GraphicControlExtension()->GetTransparentColorIndex(), 3);
    EXPECT_TRUE(f.Transparent());
}

TEST(FrameImport, MaskWithoutTransparentPixelsOrOnAFullTableAddsNothing)
{
    // Empty mask: the appended entry is taken back.
    TBitmap src = Picture(2, 1, {A, B});
    src.SetMask(TBitmap(2, 1, TPixelFormat::Bits1));
    src.SetTransparent(true);
    TrueColorDoc doc;
    doc.Add(src);
    EXPECT_EQ(doc.Images().SubImages(0)->ColorMap().Count(), 2);
    EXPECT_EQ(doc.Images().SubImages(0)->GraphicControlExtension(), nullptr);

    // 256 colours, all used once: no room for the transparent colour.
    std::vector<TGIFColor> px;
    for (int i = 0; i < 256; ++i)
        px.push_back({uint8_t(i), 3, 3});
    TBitmap full = Picture(16, 16, px);
    TBitmap mask(16, 16, TPixelFormat::Bits1);
    mask.SetIndex(0, 0, 1);
    full.SetMask(mask);
    full.SetTransparent(true);
    doc.Add(full);
    EXPECT_EQ(doc.Images().SubImages(1)->ColorMap().Count(), 256);
    EXPECT_EQ(doc.Images().SubImages(1)->GraphicControlExtension(), nullptr);
    EXPECT_FALSE(doc.Images().SubImages(1)->Transparent());
}

TEST(ColorMapOptimize, SortsByUseAndDropsUnusedOnlyWhenReordered)
{
    struct Case {
        std::vector<int> indices;   // pixels, over a 4-entry table P0..P3
        std::vector<int> newOrder;  // old index at each new position
        std::vector<int> newIndices;
    } cases[] = {
        // Already in decreasing use (3, 2, 1, 0 uses): only the sorted mark changes,
        // the unused entry stays.
        {{0, 0, 0, 1, 1, 2}, {0, 1, 2, 3}, {0, 0, 0, 1, 1, 2}},
        // Reordered: entry 2 most used, 0 next; unused 1 and 3 are dropped.
        {{2, 2, 2, 0, 0, 2}, {2, 0}, {0, 0, 0, 1, 1, 0}},
    };
    const std::vector<TGIFColor> p = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}};
    for (const Case& c : cases) {
        TGIFImage doc;
        auto* f = new TGIFSubImage(&doc);
        doc.Add(f);
        f->SetBounds(0, 0, 6, 1);
        for (const TGIFColor& e : p)
            f->ColorMap().Add(RGB2Color(e));
        for (int x = 0; x < 6; ++x)
            f->GetScanline(0)[x] = uint8_t(c.indices[size_t(x)]);
        // Optimize returns true and marks the table sorted in both cases; in the second, entry 2
        // is used four times and entry 0 twice, so 2 becomes 0 and 0 becomes 1.
        EXPECT_TRUE(f->ColorMap().Optimize());
        EXPECT_TRUE(f->ColorMap().Sorted());
        std::vector<TGIFColor> expected;
        for (int old : c.newOrder)
            expected.push_back(p[size_t(old)]);
        EXPECT_EQ(Table(f->ColorMap()), expected);
        EXPECT_EQ(FrameIndices(*f), c.newIndices);
    }
}

TEST(ColorMapOptimize, RemapsTransparentIndexAndLeavesTinyTablesAlone)
{
    TGIFImage doc;
    // Index 6 is used three times and the transparent 5 once, so 6 becomes 0 and 5 becomes 1, the
    // six unused entries go, and the control extension's transparent index follows to 1.
    TGIFSubImage& f = FrameWithIndices(doc, 4, 1, {6, 6, 6, 5}, 5);
    EXPECT_TRUE(f.ColorMap().Optimize());
    EXPECT_EQ(f.ColorMap().Count(), 2);
    EXPECT_EQ(FrameIndices(f), (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(f.GraphicControlExtension()->GetTransparentColorIndex(), 1);

    TGIFImage doc2;
    auto* g = new TGIFSubImage(&doc2);
    doc2.Add(g);
    // With a one-entry table Optimize returns false and leaves it unsorted.
    g->ColorMap().Add(0x123456);
    EXPECT_FALSE(g->ColorMap().Optimize());
    EXPECT_FALSE(g->ColorMap().Sorted());
}

TEST(DocumentPalette, FirstFrameWithoutTableEndsTheLoop)
{
    TGIFImage doc;
    doc.SetDrawFlags(0x0015);
    auto* f = new TGIFSubImage(&doc);
    doc.Add(f);
    f->SetBounds(0, 0, 2, 2);
    // With no global table and a frame without its own, GetPalette throws.
    try {
        doc.GetPalette();
        ADD_FAILURE() << "no table anywhere";
    } catch (const GIFException& e) {
        EXPECT_STREQ(e.what(), "No global or local color table defined");
    }
    // One global entry is enough; the frame then draws with it.
    doc.GlobalColorMap().Add(RGB2Color(C));
    ASSERT_TRUE(doc.GetPalette());
    EXPECT_EQ((*f->GetPalette())[0], C);  // a frame without a table draws with the document's
}

TEST(DocumentBitmap, CompositeIsFirstFrameRendering)
{
    TrueColorDoc doc;
    // An empty document has no composite.
    EXPECT_EQ(doc.GetBitmap(), nullptr);
    doc.Add(Picture(2, 2, {A, B, C, A}));
    doc.Add(Picture(2, 2, {C, C, C, C}));
    // The composite shows the first frame's pixels (B at (1, 0), C at (0, 1)), not the all-C
    // second frame.
    TBitmap* composite = doc.GetBitmap();
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->GetPixel(1, 0), RGB2Color(B));
    EXPECT_EQ(composite->GetPixel(0, 1), RGB2Color(C));
}

}  // namespace

namespace {

TEST(FrameAssign, CopiesDescriptorPixelsTableAndExtensions)
{
    TGIFImage doc;
    TGIFSubImage& src = FrameWithIndices(doc, 4, 2, {0, 1, 2, 3, 4, 5, 6, 7}, 5);
    src.GraphicControlExtension()->SetDelay(7);
    auto* comment = new TGIFCommentExtension(&src);
    src.Extensions().Add(comment);
    comment->Text() = {"made here"};
    auto* loop = new TGIFAppExtNSLoop(&src);
    src.Extensions().Add(loop);
    loop->SetLoopCount(3);
    src.SetLeft(2);  // the document widens to 6 for the source only
    // Rendering the source first gives it a cached bitmap, so the copy's cached bitmap can be
    // compared below.
    src.GetBitmap();

    TGIFImage other;
    auto* copy = new TGIFSubImage(&other);
    other.Add(copy);
    // The copy sits in another document: descriptor, pixels, table and extensions are copied,
    // while that document keeps width 0.
    copy->Assign(&src);
    EXPECT_EQ(copy->Left(), 2);
    EXPECT_EQ(copy->Width(), 4);
    EXPECT_EQ(other.GetWidth(), 0);  // descriptor copied as it is, no bounds adjustment
    EXPECT_EQ(FrameIndices(*copy), FrameIndices(src));
    EXPECT_EQ(Table(copy->ColorMap()), Table(src.ColorMap()));
    EXPECT_EQ(ExtensionBytes(*copy), ExtensionBytes(src));
    ASSERT_NE(copy->GraphicControlExtension(), nullptr);
    // The copy gets new extension objects with equal bytes, not the source's own.
    EXPECT_NE(copy->GraphicControlExtension(), src.GraphicControlExtension());
    EXPECT_EQ(copy->GraphicControlExtension()->GetTransparentColorIndex(), 5);
    EXPECT_TRUE(copy->Transparent());
    ASSERT_NE(copy->CachedBitmap(), nullptr);
    EXPECT_TRUE(*copy->CachedBitmap() == *src.CachedBitmap());

    // Assign(nullptr) empties the frame and clears its extensions.
    copy->Assign(nullptr);
    EXPECT_TRUE(copy->GetEmpty());
    EXPECT_EQ(copy->Extensions().Count(), 0);
}

}  // namespace

namespace {

TEST(FrameExport, TableChangeDropsTheCachedRendering)
{
    TGIFImage doc;
    doc.SetDrawFlags(0x0015);
    // Octree reduction of two colours gives A index 0 and B index 1.
    doc.ReductionMethod = TReductionMethod::Octree;
    doc.Add(Picture(2, 1, {A, B}));
    TGIFSubImage& f = *doc.Images().SubImages(0);
    ASSERT_NE(f.CachedBitmap(), nullptr);  // the import keeps its picture
    EXPECT_EQ(f.GetBitmap()->GetPixel(1, 0), RGB2Color(B));
    ASSERT_EQ(f.GetPixel(1, 0), 1);  // octree: A's leaf before B's
    // Changing a table entry drops the cached rendering and sets the document's PaletteReplaced
    // flag; the next GetBitmap renders B's pixel in C.
    f.ColorMap().SetColor(1, RGB2Color(C));
    EXPECT_EQ(f.CachedBitmap(), nullptr);
    EXPECT_TRUE(doc.PaletteReplaced);
    EXPECT_EQ(f.GetBitmap()->GetPixel(1, 0), RGB2Color(C));
}

}  // namespace
