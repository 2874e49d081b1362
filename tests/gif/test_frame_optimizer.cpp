// Size optimisation: optimised documents show the same pictures as their sources through
// giflib and through our painter, for every disposal path; a tolerance bounds each channel's
// error; the shared table and the shortened codes stay readable; best colours map exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "BestColors.h"
#include "ColorReduction.h"
#include "FrameOptimizer.h"
#include "GIFPainter.h"
#include "Giflib.h"
#include "GiflibCompose.h"
#include "helpers/GifDocBuilder.h"

namespace {

constexpr TDrawFlags kOptimizerPainterFlags = 0x068F;

void ControlOf(TGIFSubImage& frame, int delay, int disposal, int transparent = -1)
{
    auto* gce = new TGIFGraphicControlExtension(&frame);
    frame.Extensions().Add(gce);
    gce->SetDelay(delay);
    gce->SetDisposalBits(disposal);
    if (transparent >= 0) {
        gce->SetTransparentColorIndex(transparent);
        gce->SetTransparent(true);
    }
}

struct TFrameSpec {
    int Left, Top, Width, Height, Disposal, Transparent;
    unsigned Seed;  // pattern of 4 colours; 0: all colour 1
};

struct TDisposalCase {
    const char* Name;
    std::vector<TFrameSpec> Frames;
};

// 8 x 6 screens; each frame uses 4 colours of its own table (index 3 transparent when asked).
void BuildCase(TGIFImage& doc, const TDisposalCase& c)
{
    doc.SetWidth(8);
    doc.SetHeight(6);
    int delay = 3;
    for (const TFrameSpec& f : c.Frames) {
        const std::vector<uint8_t> pixels = f.Seed ? PatternPixels(f.Width, f.Height, 4, f.Seed)
                                                   : std::vector<uint8_t>(size_t(f.Width * f.Height), 1);
        ControlOf(*AddTestFrame(doc, f.Width, f.Height, 4, pixels, f.Left, f.Top), delay++, f.Disposal,
                  f.Transparent);
    }
}

const std::vector<TDisposalCase>& DisposalCases()
{
    static const std::vector<TDisposalCase> cases = {
        {"keep, whole screens", {{0, 0, 8, 6, 1, -1, 1}, {0, 0, 8, 6, 1, -1, 2}, {0, 0, 8, 6, 0, -1, 2}}},
        {"keep, parts", {{0, 0, 8, 6, 1, -1, 1}, {2, 1, 3, 3, 1, -1, 5}, {5, 3, 3, 3, 0, -1, 0}}},
        {"first frame leaves the screen empty", {{1, 1, 4, 3, 1, -1, 3}, {4, 2, 4, 4, 1, -1, 4}}},
        {"restore to background", {{0, 0, 8, 6, 2, -1, 1}, {2, 2, 3, 2, 2, -1, 6}, {0, 0, 2, 2, 1, -1, 7}}},
        {"background after parts", {{0, 0, 8, 6, 1, -1, 1}, {3, 0, 5, 4, 2, -1, 8}, {0, 4, 2, 2, 1, -1, 0}}},
        {"restore previous",
         {{0, 0, 8, 6, 1, -1, 1}, {1, 1, 4, 4, 3, -1, 9}, {4, 2, 3, 3, 3, -1, 10}, {0, 0, 3, 3, 1, -1, 0}}},
        {"transparent pixels",
         {{0, 0, 8, 6, 1, 3, 11}, {0, 0, 8, 6, 1, 3, 12}, {2, 1, 6, 5, 2, 3, 13}, {0, 0, 8, 6, 1, 3, 14}}},
        {"unchanged frame", {{0, 0, 8, 6, 1, -1, 1}, {0, 0, 8, 6, 1, -1, 1}, {0, 0, 8, 6, 1, -1, 1}}},
        {"undefined methods", {{0, 0, 8, 6, 5, -1, 1}, {1, 1, 3, 3, 7, -1, 2}, {0, 0, 4, 4, 6, -1, 3}}},
    };
    return cases;
}

std::vector<TGiflibScreen> GiflibScreens(const std::vector<uint8_t>& bytes)
{
    const TGiflibGif gif = GiflibDecodeBytes(bytes);
    EXPECT_TRUE(gif.Ok) << gif.Error;
    return GiflibComposeFrames(gif);
}

std::vector<TBitmap> PainterScreens(TGIFImage& doc)
{
    const TFirstPass pass = ComposeFirstPass(doc, 0x123456, kOptimizerPainterFlags);
    EXPECT_EQ(pass.Error, "");
    std::vector<TBitmap> pictures;
    for (const TComposedFrame& f : pass.Frames)
        pictures.push_back(f.Picture);
    return pictures;
}

std::vector<int> Delays(TGIFImage& doc)
{
    std::vector<int> delays;
    for (int i = 0; i < doc.Images().Count(); ++i) {
        const TGIFGraphicControlExtension* gce = doc.Images().SubImages(i)->GraphicControlExtension();
        delays.push_back(gce ? gce->GetDelay() : -1);
    }
    return delays;
}

TEST(FrameOptimizer, ShowsTheSamePicturesForEveryDisposalPath)
{
    for (const TDisposalCase& c : DisposalCases()) {
        SCOPED_TRACE(c.Name);
        TGIFImage source;
        BuildCase(source, c);
        const std::vector<uint8_t> sourceBytes = SaveToBytes(source);

        TGIFImage optimized;
        ASSERT_EQ(OptimizeDocument(source, optimized, 0), int(c.Frames.size()));
        const std::vector<uint8_t> bytes = SaveToBytes(optimized);

        EXPECT_EQ(GiflibScreens(bytes), GiflibScreens(sourceBytes));

        TGIFMemoryStream stream(bytes);
        TGIFImage reread;
        reread.LoadFromStream(stream);
        EXPECT_EQ(Delays(reread), Delays(source));
        const std::vector<TBitmap> expected = PainterScreens(source), actual = PainterScreens(reread);
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(actual[i] == expected[i]) << "painter frame " << i;
    }
}

std::string WriteTempGif(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = testing::TempDir() + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

// Read frame by frame, a file gives the bytes the whole loaded document gives; a frame beyond
// the logical screen (which the reader widens only after the last frame) makes the file be
// read again as a whole, with the reader's warnings told once.
TEST(FrameOptimizer, OptimizesAFileWhileReadingIt)
{
    for (const TDisposalCase& c : DisposalCases()) {
        SCOPED_TRACE(c.Name);
        TGIFImage source;
        BuildCase(source, c);
        std::vector<uint8_t> sourceBytes = SaveToBytes(source);
        TGIFImage whole;
        OptimizeDocument(source, whole, 0);
        TGIFImage streamed;
        const std::string path = WriteTempGif("optimize-file.gif", sourceBytes);
        EXPECT_EQ(OptimizeFile(path, streamed, 0, nullptr), int(c.Frames.size()));
        EXPECT_EQ(SaveToBytes(streamed), SaveToBytes(whole));
    }

    TGIFImage source;
    BuildCase(source, DisposalCases()[1]);  // its last frame covers columns 5..7
    std::vector<uint8_t> bytes = SaveToBytes(source);
    bytes[6] = 6;  // logical screen 6 wide
    TGIFImage widened;
    TGIFMemoryStream stream(bytes);
    widened.LoadFromStream(stream);
    ASSERT_EQ(widened.GetWidth(), 8);
    TGIFImage whole, streamed;
    OptimizeDocument(widened, whole, 0);
    bytes.back() = 0x42;  // no trailer but a stray byte: warnings
    const std::string path = WriteTempGif("optimize-wide.gif", bytes);
    int loadWarnings = 0, warnings = 0;
    TGIFImage loaded;
    loaded.OnWarning = [&](const void*, int, const std::string&) { ++loadWarnings; };
    loaded.LoadFromFile(path);
    EXPECT_EQ(OptimizeFile(path, streamed, 0, [&](const void*, int, const std::string&) { ++warnings; }), 3);
    EXPECT_EQ(SaveToBytes(streamed), SaveToBytes(whole));
    EXPECT_EQ(streamed.GetWidth(), 8);
    EXPECT_GT(loadWarnings, 0);
    EXPECT_EQ(warnings, loadWarnings);

    const std::vector<uint8_t> broken = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0, 0, 0, ',', 0, 0};
    EXPECT_THROW(OptimizeFile(WriteTempGif("optimize-cut.gif", broken), streamed, 0, nullptr), GIFException);
}

TEST(FrameOptimizer, KeepsTheLoopCountAndCropsToTheChange)
{
    TGIFImage source;
    BuildCase(source, DisposalCases()[1]);
    auto* loop = new TGIFAppExtNSLoop(source.Images().SubImages(0));
    loop->SetLoopCount(7);
    source.Images().SubImages(0)->Extensions().Add(loop);
    TGIFImage optimized;
    OptimizeDocument(source, optimized, 0);
    const TGiflibGif gif = GiflibDecodeBytes(SaveToBytes(optimized));
    ASSERT_TRUE(gif.Ok) << gif.Error;
    ASSERT_TRUE(gif.Frames[0].Loop.has_value());
    EXPECT_EQ(gif.Frames[0].Loop->Count, 7);
    // Frame 1 changes at most its own 3 x 3 area; frame 2 changes inside 5..7 x 3..5.
    EXPECT_LE(gif.Frames[1].Width * gif.Frames[1].Height, 9);
    EXPECT_GE(gif.Frames[2].Left, 5);
    EXPECT_GE(gif.Frames[2].Top, 3);
    for (size_t i = 1; i < gif.Frames.size(); ++i)
        EXPECT_EQ(gif.Frames[i].Control->Disposal, 1);
}

// Noisy screens with a moving block, through the optimiser at several tolerances.
std::vector<std::vector<TColor>> NoisyScreens(int w, int h, int count)
{
    std::vector<std::vector<TColor>> screens;
    unsigned seed = 7;
    for (int f = 0; f < count; ++f) {
        std::vector<TColor> s(size_t(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                seed = seed * 1103515245u + 12345u;
                const int n = int((seed >> 16) % 7) - 3;
                const int base = 40 + 5 * x + 3 * y + n;
                const bool block = x >= 2 * f && x < 2 * f + 5 && y >= 3 && y < 8;
                s[size_t(y * w + x)] =
                    block ? TColor(0x2080F0) : TColor(base | (base + 20) << 8 | (200 - base) << 16);
            }
        screens.push_back(std::move(s));
    }
    return screens;
}

TEST(FrameOptimizer, ToleranceBoundsEveryChannel)
{
    const int w = 24, h = 12;
    const auto screens = NoisyScreens(w, h, 5);
    size_t lossless = 0;
    for (int tolerance : {0, 2, 6, 32}) {
        SCOPED_TRACE(tolerance);
        TGIFImage doc;
        TFrameOptimizer optimizer(doc, w, h, tolerance);
        for (std::vector<TColor> s : screens)
            optimizer.Add(s, 4);
        optimizer.Finish();
        const std::vector<uint8_t> bytes = SaveToBytes(doc);
        const std::vector<TGiflibScreen> shown = GiflibScreens(bytes);
        ASSERT_EQ(shown.size(), screens.size());
        int worst = 0;
        for (size_t f = 0; f < shown.size(); ++f)
            for (size_t i = 0; i < shown[f].size(); ++i) {
                ASSERT_NE(shown[f][i], kGiflibNothing);
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(int((shown[f][i] >> (8 * c)) & 0xFF)
                                                     - int((screens[f][i] >> (8 * c)) & 0xFF)));
            }
        EXPECT_LE(worst, tolerance);
        if (tolerance == 0)
            lossless = bytes.size();
        else
            EXPECT_LT(bytes.size(), lossless);
    }
}

// Sensor noise changes nearly every pixel; a few short runs that stay the same are not worth
// transparent indices (they only break the coder's strings), larger unchanged parts are.
TEST(FrameOptimizer, TransparencyOnlyWhereEnoughStaysTheSame)
{
    const int w = 64, h = 32;
    unsigned seed = 11;
    auto noise = [&] {
        std::vector<TColor> s(size_t(w * h));
        for (TColor& c : s) {
            seed = seed * 1103515245u + 12345u;
            c = TColor((seed >> 16) % 200) * 0x010203u;
        }
        return s;
    };
    // Frame 1: new noise but for runs of 6 pixels covering Share percent of the screen.
    auto withRuns = [&](const std::vector<TColor>& before, int share) {
        std::vector<TColor> s = noise();
        for (size_t start = 0; start + 6 <= s.size(); start += 600 / size_t(share))
            std::copy_n(before.begin() + std::ptrdiff_t(start), 6, s.begin() + std::ptrdiff_t(start));
        return s;
    };
    for (const auto& [share, transparent] : {std::pair{2, false}, std::pair{40, true}}) {
        SCOPED_TRACE(share);
        const std::vector<TColor> first = noise();
        std::vector<std::vector<TColor>> screens = {first, withRuns(first, share)};
        TGIFImage doc;
        TFrameOptimizer optimizer(doc, w, h, 0);
        for (std::vector<TColor> s : screens)
            optimizer.Add(s, 4);
        optimizer.Finish();
        const std::vector<uint8_t> bytes = SaveToBytes(doc);
        const TGiflibGif gif = GiflibDecodeBytes(bytes);
        ASSERT_TRUE(gif.Ok) << gif.Error;
        ASSERT_EQ(gif.Frames.size(), 2u);
        ASSERT_TRUE(gif.Frames[1].Control.has_value());
        EXPECT_EQ(gif.Frames[1].Control->Transparent >= 0, transparent);
        const std::vector<TGiflibScreen> shown = GiflibScreens(bytes);
        for (size_t f = 0; f < 2; ++f)
            EXPECT_TRUE(std::equal(shown[f].begin(), shown[f].end(), screens[f].begin())) << "frame " << f;
    }
}

// The LZW minimum code size of each frame, read off the file's blocks.
std::vector<int> MinCodeSizes(const std::vector<uint8_t>& bytes)
{
    auto table = [](uint8_t packed) { return (packed & 0x80) ? size_t(3) << ((packed & 7) + 1) : size_t(0); };
    auto skipBlocks = [&](size_t i) {
        while (i < bytes.size() && bytes[i] != 0)
            i += bytes[i] + 1u;
        return i + 1;
    };
    std::vector<int> sizes;
    size_t i = 13 + table(bytes[10]);
    while (i < bytes.size() && bytes[i] != 0x3B) {
        if (bytes[i] == 0x21) {
            i = skipBlocks(i + 2);
        } else {
            i += 10 + table(bytes[i + 9]);
            sizes.push_back(bytes[i]);
            i = skipBlocks(i + 1);
        }
    }
    return sizes;
}

// Thirty frames, each painting a patch in colours of its own drawn from 150: all fit one
// shared table, laid out in nested groups so that many frames need short codes. Whatever the
// layout, every frame shows what it should.
TEST(FrameOptimizer, SharedTableKeepsEveryFrame)
{
    const int w = 40, h = 30;
    unsigned seed = 3;
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    std::vector<std::vector<TColor>> screens;
    std::vector<TColor> screen(size_t(w * h), 0x102030);
    for (int f = 0; f < 30; ++f) {
        const int colours = 2 + int(next() % 40), first = int(next() % 110);
        const int left = int(next() % 30), top = int(next() % 20);
        for (int y = top; y < top + 10; ++y)
            for (int x = left; x < left + 10; ++x)
                screen[size_t(y * w + x)] =
                    TColor(first + int(next() % unsigned(colours))) * 0x010101u + 0x000040u;
        screens.push_back(screen);
    }
    TGIFImage doc;
    TFrameOptimizer optimizer(doc, w, h, 0);
    for (std::vector<TColor> s : screens)
        optimizer.Add(s, 4);
    optimizer.Finish();
    ASSERT_GT(doc.GlobalColorMap().Count(), 128);
    const std::vector<uint8_t> bytes = SaveToBytes(doc);
    const std::vector<TGiflibScreen> shown = GiflibScreens(bytes);
    ASSERT_EQ(shown.size(), screens.size());
    for (size_t f = 0; f < shown.size(); ++f)
        EXPECT_TRUE(std::equal(shown[f].begin(), shown[f].end(), screens[f].begin())) << "frame " << f;
    int shortCodes = 0;
    for (int bits : MinCodeSizes(bytes))
        shortCodes += bits < 8 ? 1 : 0;
    EXPECT_GT(shortCodes, 10);
}

TEST(FrameOptimizer, RefusesWhatItCannotWrite)
{
    TGIFImage doc;
    EXPECT_THROW(TFrameOptimizer(doc, 4, 4, 33), std::invalid_argument);
    EXPECT_THROW(TFrameOptimizer(doc, 0, 4, 0), GIFException);
    TFrameOptimizer optimizer(doc, 4, 4, 0);
    std::vector<TColor> wrongSize(15, 0);
    EXPECT_THROW(optimizer.Add(wrongSize, 1), std::invalid_argument);
    // A frame of 300 colours fits no table: an error, not a wrong picture.
    TGIFImage wide;
    TFrameOptimizer many(wide, 30, 10, 0);
    std::vector<TColor> colors(300);
    for (size_t i = 0; i < colors.size(); ++i)
        colors[i] = TColor(i * 4099);
    many.Add(colors, 1);
    EXPECT_THROW(many.Finish(), GIFException);
}

// A global table smaller than a local one: the screen descriptor must announce the global
// table's own size, or every byte after it is misread.
TEST(FrameOptimizer, GlobalTableSmallerThanALocalOneStaysReadable)
{
    TGIFImage doc;
    doc.SetWidth(4);
    doc.SetHeight(4);
    for (int i = 0; i < 4; ++i)
        doc.Header().ColorMap().Add(TestColor(i));
    AddTestFrame(doc, 4, 4, 200, PatternPixels(4, 4, 200, 3));
    auto frame = std::make_unique<TGIFSubImage>(&doc);
    frame->SetBounds(0, 0, 4, 4);
    frame->NewImage();
    std::fill(frame->Data(), frame->Data() + 16, uint8_t(2));
    doc.Add(frame.release());
    const TGiflibGif gif = GiflibDecodeBytes(SaveToBytes(doc));
    ASSERT_TRUE(gif.Ok) << gif.Error;
    ASSERT_EQ(gif.GlobalColors.size(), 4u);
    ASSERT_EQ(gif.FrameCount(), 2);
    EXPECT_EQ(gif.Rgb(1)[5],
              (TGiflibRgb{uint8_t(TestColor(2)), uint8_t(TestColor(2) >> 8), uint8_t(TestColor(2) >> 16)}));
}

TEST(BestColors, NearestSearchIsExact)
{
    unsigned seed = 99;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return int(seed >> 24);
    };
    for (int size : {1, 2, 17, 256}) {
        std::vector<TGIFColor> palette;
        for (int i = 0; i < size; ++i)
            palette.push_back({uint8_t(next()), uint8_t(next()), uint8_t(next())});
        if (size > 2)
            palette[2] = palette[1];  // equal entries: the lower index wins
        TNearestColor nearest(palette), inPicture(palette);
        for (int q = 0; q < 3000; ++q) {
            const int r = next(), g = next(), b = next();
            int best = INT_MAX, bestIndex = -1;
            for (int i = 0; i < size; ++i) {
                const int d = (palette[size_t(i)].Red - r) * (palette[size_t(i)].Red - r)
                              + (palette[size_t(i)].Green - g) * (palette[size_t(i)].Green - g)
                              + (palette[size_t(i)].Blue - b) * (palette[size_t(i)].Blue - b);
                if (d < best)
                    best = d, bestIndex = i;
            }
            ASSERT_EQ(nearest.Nearest(r, g, b), bestIndex)
                << size << " entries, " << r << "," << g << "," << b;
            ASSERT_EQ(inPicture.NearestInPicture(r, g, b), bestIndex)
                << size << " entries, " << r << "," << g << "," << b;
        }
    }
}

// Entries packed close together (many at equal distances) and every colour of a dense
// block asked twice, white included: remembered answers and the candidate lists of nested
// blocks give what a search through all entries gives.
TEST(BestColors, NearestSearchIsExactForCloseEntries)
{
    std::vector<TGIFColor> palette;
    for (int i = 0; i < 256; ++i)
        palette.push_back({uint8_t(200 + (i * 7) % 56), uint8_t(190 + (i * 13) % 66), uint8_t(230 + i % 26)});
    palette[40] = {255, 255, 255};
    palette[41] = {0, 0, 0};
    palette[90] = palette[30];
    TNearestColor nearest(palette), inPicture(palette);
    auto exact = [&](int r, int g, int b) {
        int best = INT_MAX, bestIndex = -1;
        for (int i = 0; i < 256; ++i) {
            const TGIFColor& e = palette[size_t(i)];
            const int d =
                (e.Red - r) * (e.Red - r) + (e.Green - g) * (e.Green - g) + (e.Blue - b) * (e.Blue - b);
            if (d < best)
                best = d, bestIndex = i;
        }
        return bestIndex;
    };
    for (int pass = 0; pass < 2; ++pass)
        for (int r = 150; r < 256; r += 3)
            for (int g = 140; g < 256; g += 5)
                for (int b = 0; b < 256; b += 7) {
                    ASSERT_EQ(nearest.Nearest(r, g, b), exact(r, g, b)) << r << "," << g << "," << b;
                    ASSERT_EQ(inPicture.NearestInPicture(r, g, b), exact(r, g, b))
                        << r << "," << g << "," << b;
                    ASSERT_EQ(nearest.Nearest(255, 255, 255), 40);
                }
}

// A picture of smooth gradients with noise: the refined palette fits it better than the
// octree's, and the mapping is exact (no pixel could take a closer entry).
TEST(BestColors, FitsBetterThanTheOctree)
{
    TBitmap picture(96, 64, TPixelFormat::Bits24);
    unsigned seed = 5;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int n = int(seed >> 29) - 4;
            picture.SetPixel(x, y,
                             TColor(std::clamp(x * 2 + n, 0, 255) | std::clamp(y * 3 + n, 0, 255) << 8
                                    | std::clamp(255 - x - y + n, 0, 255) << 16));
        }
    const auto octree = ReduceColorsOf(picture, TReductionMethod::Octree, TDitherMethod::Nearest, nullptr, 8);
    const auto best = ReduceBestColors(picture);
    ASSERT_EQ(best->PixelFormat(), TPixelFormat::Bits8);
    ASSERT_EQ(best->Palette()->Count(), 256);
    EXPECT_LT(ReductionError(picture, *best), ReductionError(picture, *octree) * 0.8);
    const auto dithered = ReduceBestColors(picture, TDitherMethod::FloydSteinberg);
    EXPECT_EQ(dithered->PixelFormat(), TPixelFormat::Bits8);
    EXPECT_FALSE(*dithered == *best);
}

// Small scenes like a camera's, with sensor noise of +-4 levels: the PSNR of the picture in
// best colours against the source reaches each scene's floor (a little below what it gives)
// and beats the octree's by at least a decibel.
TEST(BestColors, PsnrOfCameraLikeScenes)
{
    struct TScene {
        const char* Name;
        std::function<std::array<int, 3>(int, int)> Colour;  // red, green, blue at x, y
        double FloorDb;
    };
    const TScene scenes[] = {
        {"gradient",
         [](int x, int y) {
             return std::array{x * 2, y * 3, 255 - x - y};
         },
         36.8},
        {"wall and face",
         [](int x, int y) {
             const int dx = x - 60, dy = y - 30;
             if (dx * dx + dy * dy < 400)
                 return std::array{200 - (dx * dx + dy * dy) / 10, 150 - (dx * dx + dy * dy) / 14, 120};
             return std::array{60 + x, 40 + 2 * y, 120 + (x + y) / 2};
         },
         40.8},
        {"hue stripes",
         [](int x, int y) {
             static const std::array<int, 3> kHues[] = {{200, 30, 40}, {30, 60, 160},  {210, 180, 50},
                                                        {40, 130, 60}, {110, 50, 140}, {230, 230, 220}};
             const std::array<int, 3>& hue = kHues[size_t(x / 16)];
             return std::array{hue[0] * (64 + y) / 128, hue[1] * (64 + y) / 128, hue[2] * (64 + y) / 128};
         },
         42.0},
    };
    for (const TScene& scene : scenes) {
        TBitmap picture(96, 64, TPixelFormat::Bits24);
        unsigned seed = 17;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x) {
                std::array<int, 3> c = scene.Colour(x, y);
                for (int& level : c) {
                    seed = seed * 1664525u + 1013904223u;
                    level = std::clamp(level + int(seed >> 24) % 9 - 4, 0, 255);
                }
                picture.SetPixel(x, y, TColor(c[0] | c[1] << 8 | c[2] << 16));
            }
        const auto psnr = [&](const TBitmap& reduced) {
            return 10 * std::log10(255.0 * 255.0 / ReductionError(picture, reduced));
        };
        const double best = psnr(*ReduceBestColors(picture));
        const double octree =
            psnr(*ReduceColorsOf(picture, TReductionMethod::Octree, TDitherMethod::Nearest, nullptr, 8));
        EXPECT_GE(best, scene.FloorDb) << scene.Name;
        EXPECT_GE(best, octree + 1.0) << scene.Name << ": " << best << " dB, octree " << octree << " dB";
    }
}

// A small patch of a colour far from the rest (a red light in a grey room) gets an entry of
// its own: cutting by squared error does not fold it into the many grey pixels.
TEST(BestColors, KeepsASmallPatchOfAFarColour)
{
    TBitmap picture(128, 96, TPixelFormat::Bits24);
    unsigned seed = 3;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grey = std::clamp(60 + x + int(seed >> 24) % 9 - 4, 0, 255);
            picture.SetPixel(x, y, TColor(grey | grey << 8 | grey << 16));
        }
    for (int y = 40; y < 43; ++y)
        for (int x = 70; x < 73; ++x)
            picture.SetPixel(x, y, TColor(0x1010F0));  // red: TColor keeps red in its lowest byte
    const auto best = ReduceBestColors(picture);
    const TGIFColor shown = (*best->Palette())[best->ScanLine(41)[71]];
    EXPECT_EQ(shown.Red, 0xF0);
    EXPECT_EQ(shown.Green, 0x10);
    EXPECT_EQ(shown.Blue, 0x10);
}

// A picture of few colours keeps every one exactly, also a colour found only on rows the
// palette's first guess does not look at.
TEST(BestColors, KeepsAPictureOfFewColoursExactly)
{
    TBitmap picture(40, 30, TPixelFormat::Bits24);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            picture.SetPixel(x, y, TColor(x < 20 ? 0x204080 : 0x80C0E0) + TColor(y % 3));
    for (int x = 5; x < 9; ++x)
        picture.SetPixel(x, 13, 0x10F030);  // one short line on one row
    const auto best = ReduceBestColors(picture);
    EXPECT_EQ(ReductionError(picture, *best), 0.0);
}

}  // namespace
