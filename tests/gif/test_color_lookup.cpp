// Colour lookups, ditherers and the octree quantizer on plain pixel buffers.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ColorLookup.h"
#include "Ditherers.h"
#include "Octree.h"
#include "Palettes.h"

namespace {

struct TRgb {
    uint8_t r, g, b;
};

TEST(WebLookup, ChannelBoundariesAndCorners)
{
    struct Case {
        TRgb in;
        int index;
        TRgb out;
    } cases[] = {
        {{0, 0, 0}, 0, {0, 0, 0}},
        {{47, 47, 47}, 0, {0, 0, 0}},
        {{48, 0, 0}, 36, {51, 0, 0}},
        {{0, 98, 0}, 6, {0, 51, 0}},
        {{0, 0, 99}, 2, {0, 0, 102}},
        {{252, 252, 252}, 215, {255, 255, 255}},
        {{255, 255, 255}, 215, {255, 255, 255}},
        {{255, 0, 48}, 181, {255, 0, 51}},
    };
    TNetscapeColorLookup lookup;
    const TPaletteEntries web = WebPalette();
    for (const Case& c : cases) {
        TPaletteEntry chosen;
        int index = lookup.Lookup(c.in.r, c.in.g, c.in.b, chosen);
        EXPECT_EQ(index, c.index) << int(c.in.r) << "," << int(c.in.g) << "," << int(c.in.b);
        EXPECT_EQ(chosen, (TPaletteEntry{c.out.r, c.out.g, c.out.b}));
        EXPECT_EQ(web[size_t(index)], chosen);
    }
}

TEST(MonochromeLookup, ThresholdBetweenGrey127And128)
{
    struct Case {
        TRgb in;
        int index;
    } cases[] = {{{127, 127, 127}, 0}, {{128, 128, 128}, 1}, {{0, 0, 0}, 0},  {{255, 255, 255}, 1},
                 {{255, 0, 0}, 0},     {{0, 255, 0}, 1},     {{0, 0, 255}, 0}};
    TMonochromeLookup lookup;
    for (const Case& c : cases) {
        TPaletteEntry chosen;
        EXPECT_EQ(lookup.Lookup(c.in.r, c.in.g, c.in.b, chosen), c.index);
        EXPECT_EQ(chosen, c.index ? (TPaletteEntry{255, 255, 255}) : (TPaletteEntry{0, 0, 0}));
    }
}

TEST(GrayScaleLookup, WeightedLuma)
{
    TGrayScaleLookup lookup;
    TPaletteEntry chosen;
    EXPECT_EQ(lookup.Lookup(255, 255, 255, chosen), 255);
    EXPECT_EQ(lookup.Lookup(255, 0, 0, chosen), 76);  // 77*255 >> 8
    EXPECT_EQ(chosen, (TPaletteEntry{76, 76, 76}));
    EXPECT_EQ(lookup.Lookup(0, 255, 0, chosen), 149);
    EXPECT_EQ(lookup.Lookup(0, 0, 255, chosen), 28);
}

// The first colour that misses in a 5-5-5 cell decides the cell for all later
// colours of it, even when another entry is nearer to them.
TEST(FastColorLookup, FirstMissDecidesTheCell)
{
    const TPaletteEntries pal = {{0, 0, 0}, {16, 16, 16}};
    struct Case {
        TRgb first, second;
        int index;
    } cases[] = {
        {{8, 8, 8}, {15, 15, 15}, 0},  // 8 is equally far from both: lowest index wins
        {{15, 15, 15}, {8, 8, 8}, 1},
    };
    for (const Case& c : cases) {
        TFastColorLookup lookup(pal);
        TPaletteEntry chosen;
        EXPECT_EQ(lookup.Lookup(c.first.r, c.first.g, c.first.b, chosen), c.index);
        EXPECT_EQ(lookup.Lookup(c.second.r, c.second.g, c.second.b, chosen), c.index);
        EXPECT_EQ(chosen, pal[size_t(c.index)]);
    }
}

TEST(FastColorLookup, EntryOwnsItsCellAndLowestIndexWinsSharedCell)
{
    // Entries 1 and 2 share a cell; entry 1 claims it, so a colour exactly equal
    // to entry 2 still maps to 1.
    const TPaletteEntries pal = {{200, 0, 0}, {40, 40, 40}, {47, 47, 47}};
    TFastColorLookup lookup(pal);
    TPaletteEntry chosen;
    EXPECT_EQ(lookup.Lookup(47, 47, 47, chosen), 1);
    EXPECT_EQ(lookup.Lookup(200, 0, 0, chosen), 0);
    // A miss takes the smallest sum of absolute differences.
    EXPECT_EQ(lookup.Lookup(150, 20, 20, chosen), 0);  // 50+20+20=90 vs 110+20+20
    EXPECT_EQ(lookup.Colors(), 3);
}

TEST(SlowColorLookup, EuclideanNearestLowestIndexOnTie)
{
    const TPaletteEntries pal = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {100, 0, 0}};
    TSlowColorLookup lookup(pal);
    TPaletteEntry chosen;
    EXPECT_EQ(lookup.Lookup(90, 0, 0, chosen), 1);     // duplicate entry 3 never wins
    EXPECT_EQ(lookup.Lookup(100, 100, 0, chosen), 1);  // 1 and 2 tie
    EXPECT_EQ(lookup.Lookup(50, 0, 0, chosen), 0);     // 0 and 1 tie
    // Euclidean, not city-block: (60,60,0) is 84.9 from black, 72.1 from red.
    EXPECT_EQ(lookup.Lookup(60, 60, 0, chosen), 1);
    EXPECT_EQ(lookup.Lookup(60, 60, 0, chosen), 1);  // memoised answer is the same
}

// ---- Ditherers -------------------------------------------------------------

// Wraps a lookup and records the corrected red values it is asked for.
class TRecordingLookup : public TColorLookup {
public:
    explicit TRecordingLookup(TColorLookup& inner)
        : TColorLookup(inner.Colors())
        , FInner(inner)
    {
    }
    int Lookup(uint8_t r, uint8_t g, uint8_t b, TPaletteEntry& chosen) override
    {
        Seen.push_back(r);
        return FInner.Lookup(r, g, b, chosen);
    }
    std::vector<int> Seen;

private:
    TColorLookup& FInner;
};

// Runs a ditherer over a top-down RGB picture the way the reduction does:
// from the current column while it lies inside the row, then NextLine.
std::vector<int> RunDither(TDitherEngine& d, const std::vector<TRgb>& px, int w, int h)
{
    std::vector<int> out(size_t(w * h), -1);
    for (int y = 0; y < h; ++y) {
        while (d.Column() >= 0 && d.Column() < w) {
            int x = d.Column();
            const TRgb& p = px[size_t(y * w + x)];
            TPaletteEntry chosen;
            out[size_t(y * w + x)] = d.Dither(p.r, p.g, p.b, chosen);
        }
        d.NextLine();
    }
    return out;
}

// Worked by hand on a 3x2 grey-100 picture against black/white: the values
// the lookup sees show the weights, the serpentine order and the rounding
// toward zero of negative errors (-769 div 16 = -48, -287 div 42 = -6).
TEST(Ditherers, ExactOutputOnSmallGreyFixture)
{
    struct Case {
        int method;
        std::vector<int> seen;   // corrected red values in processing order
        std::vector<int> index;  // result, row by row
    } cases[] = {
        {1, {100, 144, 52, 109, 129, 56}, {0, 1, 0, 0, 1, 0}},   // Floyd-Steinberg
        {2, {100, 119, 132, 94, 138, 111}, {0, 0, 1, 0, 1, 0}},  // Stucki
    };
    const std::vector<TRgb> px(6, TRgb{100, 100, 100});
    for (const Case& c : cases) {
        TMonochromeLookup mono;
        TRecordingLookup rec(mono);
        auto d = CreateDitherer(c.method, 3, &rec);
        EXPECT_EQ(RunDither(*d, px, 3, 2), c.index) << "method " << c.method;
        EXPECT_EQ(rec.Seen, c.seen) << "method " << c.method;
    }
}

TEST(Ditherers, NearestScansSerpentine)
{
    TMonochromeLookup mono;
    TRecordingLookup rec(mono);
    auto d = CreateDitherer(0, 3, &rec);
    std::vector<TRgb> px;
    for (int i = 0; i < 9; ++i)
        px.push_back(TRgb{uint8_t(i), 0, 0});
    RunDither(*d, px, 3, 3);
    EXPECT_EQ(rec.Seen, (std::vector<int>{0, 1, 2, 5, 4, 3, 6, 7, 8}));
    EXPECT_EQ(CreateDitherer(7, 3, &rec), nullptr);
}

// Reference formulation: a whole-picture error array, taps outside the picture
// dropped. The ditherers keep only a few rotating rows with margins; both must
// agree for every kernel and width, including a 1-pixel-wide picture.
struct TKernel {
    int method;
    int divisor;
    std::vector<TDitherTap> taps;
};

std::vector<int> ReferenceDither(const TKernel& k, TColorLookup& lookup, const std::vector<TRgb>& px, int w,
                                 int h)
{
    std::vector<int> err(size_t(w * h) * 3, 0), out(size_t(w * h));
    for (int y = 0; y < h; ++y) {
        const int dir = (y % 2 == 0) ? 1 : -1;
        for (int i = 0; i < w; ++i) {
            const int x = dir > 0 ? i : w - 1 - i;
            const TRgb& p = px[size_t(y * w + x)];
            int in[3] = {p.r, p.g, p.b}, v[3];
            for (int ch = 0; ch < 3; ++ch) {
                int a = err[size_t(y * w + x) * 3 + size_t(ch)];
                v[ch] = std::clamp(in[ch] + (a + k.divisor / 2) / k.divisor, 0, 255);
            }
            TPaletteEntry chosen;
            out[size_t(y * w + x)] = lookup.Lookup(uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), chosen);
            int got[3] = {chosen.Red, chosen.Green, chosen.Blue};
            for (const TDitherTap& t : k.taps) {
                int tx = x + t.Offset * dir, ty = y + t.Row;
                if (tx < 0 || tx >= w || ty >= h)
                    continue;
                for (int ch = 0; ch < 3; ++ch)
                    err[size_t(ty * w + tx) * 3 + size_t(ch)] += (v[ch] - got[ch]) * t.Weight;
            }
        }
    }
    return out;
}

TEST(Ditherers, AgreeWithWholePictureReferenceForEveryKernelAndWidth)
{
    const TKernel kernels[] = {
        {1, 16, {{0, 1, 7}, {1, -1, 3}, {1, 0, 5}, {1, 1, 1}}},
        {2,
         42,
         {{0, 1, 8},
          {0, 2, 4},
          {1, -2, 2},
          {1, -1, 4},
          {1, 0, 8},
          {1, 1, 4},
          {1, 2, 2},
          {2, -2, 1},
          {2, -1, 2},
          {2, 0, 4},
          {2, 1, 2},
          {2, 2, 1}}},
        {3,
         32,
         {{0, 1, 5},
          {0, 2, 3},
          {1, -2, 2},
          {1, -1, 4},
          {1, 0, 5},
          {1, 1, 4},
          {1, 2, 2},
          {2, -1, 2},
          {2, 0, 3},
          {2, 1, 2}}},
        {4,
         48,
         {{0, 1, 7},
          {0, 2, 5},
          {1, -2, 3},
          {1, -1, 5},
          {1, 0, 7},
          {1, 1, 5},
          {1, 2, 3},
          {2, -2, 1},
          {2, -1, 3},
          {2, 0, 5},
          {2, 1, 3},
          {2, 2, 1}}},
        {5,
         200,
         {{0, 2, 32},
          {1, -3, 12},
          {1, -1, 26},
          {1, 1, 30},
          {1, 3, 16},
          {2, -2, 12},
          {2, 0, 26},
          {2, 2, 12},
          {3, -3, 5},
          {3, -1, 12},
          {3, 1, 12},
          {3, 3, 5}}},
        {6, 32, {{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}}},
    };
    std::mt19937 rng(7);
    for (int w : {1, 2, 3, 7}) {
        const int h = 9;
        std::vector<TRgb> px;
        for (int i = 0; i < w * h; ++i)
            px.push_back(TRgb{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())});
        for (const TKernel& k : kernels) {
            TNetscapeColorLookup web1, web2;
            auto d = CreateDitherer(k.method, w, &web1);
            EXPECT_EQ(RunDither(*d, px, w, h), ReferenceDither(k, web2, px, w, h))
                << "method " << k.method << " width " << w;
        }
    }
}

// ---- Octree ------------------------------------------------------------------

TEST(Octree, UniformPictureGivesOneLeaf)
{
    TColorQuantizer q(256, 8);
    for (int i = 0; i < 1000; ++i)
        q.AddPixel(12, 200, 99);
    EXPECT_EQ(q.LeafCount(), 1);
    EXPECT_EQ(q.GetColorTable(), (TPaletteEntries{{12, 200, 99}}));
}

TEST(Octree, FoldsMostRecentDeepestNodeFirst)
{
    struct Case {
        int maxColors;
        std::vector<TRgb> pixels;
        TPaletteEntries table;
    } cases[] = {
        // White's level-7 node is newest but has one child: folding it frees
        // nothing, so the shared black node is folded next.
        {2, {{0, 0, 0}, {0, 0, 1}, {255, 255, 255}}, {{0, 0, 0}, {255, 255, 255}}},
        // Three colours in different root branches fold into the root.
        {2, {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}}, {{170, 85, 85}}},
        // Under the limit nothing folds; leaves come out depth first.
        {4, {{255, 0, 0}, {0, 0, 0}, {0, 255, 0}}, {{0, 0, 0}, {0, 255, 0}, {255, 0, 0}}},
    };
    for (const Case& c : cases) {
        TColorQuantizer q(c.maxColors, 8);
        for (const TRgb& p : c.pixels)
            q.AddPixel(p.r, p.g, p.b);
        EXPECT_EQ(q.GetColorTable(), c.table);
        EXPECT_LE(q.LeafCount(), c.maxColors);
    }
}

TEST(Octree, NeverExceedsMaximumOnNoise)
{
    std::mt19937 rng(3);
    for (int maxColors : {1, 16, 236, 256}) {
        TColorQuantizer q(maxColors, 8);
        for (int i = 0; i < 20000; ++i)
            q.AddPixel(uint8_t(rng()), uint8_t(rng()), uint8_t(rng()));
        EXPECT_LE(q.LeafCount(), maxColors);
        EXPECT_EQ(int(q.GetColorTable().size()), q.LeafCount());
    }
}

}  // namespace

namespace {

// The pruned search must give exactly the plain scan's answers, ties included:
// palettes with duplicates and clustered entries, every kind of colour.
TEST(SlowColorLookup, SameAnswersAsFullScan)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 20; ++round) {
        TPaletteEntries pal;
        const int n = 1 + int(rng() % 256);
        for (int i = 0; i < n; ++i) {
            if (i > 0 && rng() % 5 == 0)
                pal.push_back(pal[rng() % pal.size()]);  // duplicate
            else if (round % 2)
                pal.push_back({uint8_t(rng() % 4 * 60), uint8_t(rng() % 4 * 60), uint8_t(rng() % 4 * 60)});
            else
                pal.push_back({uint8_t(rng()), uint8_t(rng()), uint8_t(rng())});
        }
        if (pal.size() > 256)
            pal.resize(256);
        TSlowColorLookup lookup(pal);
        for (int k = 0; k < 3000; ++k) {
            const uint8_t r = uint8_t(rng()), g = uint8_t(rng()), b = uint8_t(rng());
            TPaletteEntry chosen;
            ASSERT_EQ(lookup.Lookup(r, g, b, chosen), NearestPaletteIndex(pal, r, g, b))
                << "round " << round << " colour " << int(r) << "," << int(g) << "," << int(b);
        }
    }
}

}  // namespace
