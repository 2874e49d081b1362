// The octree reduction's exact output on pictures that fold the tree many
// times over: a fingerprint of palette and indices per method and depth, so a
// faster tree or lookup that changes a single byte is caught.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "ColorReduction.h"
#include "GIFBitmap.h"
#include "GIFImage.h"

namespace {

// Camera-like: gradients, a lit disc, and noise, so the tree saturates and
// folds at every level. Odd width: the serpentine lookup ends rows off-centre.
TBitmap NoisyGradient(int w, int h, uint32_t seed)
{
    TBitmap bmp(w, h, TPixelFormat::Bits24);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int n = int(seed >> 26) - 32;
            const int dx = x - w / 3, dy = y - h / 2;
            const bool disc = dx * dx + dy * dy < (h / 3) * (h / 3);
            const int r = disc ? 200 - dx : x * 255 / w, g = disc ? 150 + dy : y * 255 / h, b = (x + y) & 255;
            row[3 * x] = uint8_t(std::clamp(b + n, 0, 255));
            row[3 * x + 1] = uint8_t(std::clamp(g + n / 2, 0, 255));
            row[3 * x + 2] = uint8_t(std::clamp(r - n, 0, 255));
        }
    }
    return bmp;
}

uint64_t Fingerprint(const TBitmap& bmp)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint8_t v) { h = (h ^ v) * 1099511628211ull; };
    for (const TGIFColor& c : bmp.Palette()->Entries())
        mix(c.Red), mix(c.Green), mix(c.Blue);
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            mix(uint8_t(bmp.GetIndex(x, y)));
    return h;
}

TEST(OctreeReduction, OutputBytesArePinned)
{
    struct Case {
        TReductionMethod method;
        int bits;
        uint32_t seed;
        uint64_t fingerprint;
    } cases[] = {
        {TReductionMethod::Octree, 8, 1, 16258632536801684765ull},
        {TReductionMethod::Octree, 8, 2, 4780053463995390152ull},
        {TReductionMethod::Octree, 6, 3, 16725321878921456590ull},
        {TReductionMethod::Octree, 3, 4, 554525982066583279ull},
        {TReductionMethod::Octree, 1, 5, 15817061297480684004ull},
        {TReductionMethod::OctreeSystem, 8, 6, 9730419544020023567ull},
        {TReductionMethod::OctreeSystem, 8, 7, 12457628644455510586ull},
    };
    for (const Case& c : cases) {
        const TBitmap src = NoisyGradient(161, 97, c.seed);
        const auto out = ReduceColorsOf(src, c.method, TDitherMethod::Nearest, nullptr, c.bits);
        ASSERT_EQ(out->PixelFormat(), TPixelFormat::Bits8);
        EXPECT_EQ(Fingerprint(*out), c.fingerprint)
            << "method " << int(c.method) << " bits " << c.bits << " seed " << c.seed;
    }
}

}  // namespace
