// The recording written small or with best colours: the same pictures as the plain file
// through giflib (tolerance 0), reversal and looping kept, a tolerance bounded, options checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>

#include "AnimationBuilder.h"
#include "BestColors.h"
#include "FrameOptimizer.h"
#include "Giflib.h"
#include "GiflibCompose.h"

namespace {

// A still gradient with sensor-like noise and a bar that moves with t.
TBitmap NoisyFrame(int t, int w, int h)
{
    // Three bytes per pixel; the error checks below match screen byte c against bitmap byte 2 - c,
    // so the bitmap's byte order is the reverse of the composed screen value's.
    TBitmap bmp(w, h, TPixelFormat::Bits24);
    // The seed depends only on t, so NoisyFrame(t, w, h) gives the same pixels on every call; the
    // tests rebuild source frames this way to compare them with decoded output. For example, t = 1
    // starts from 7936.
    unsigned seed = 17u + unsigned(t) * 7919u;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            // Linear congruential step; seed >> 29 keeps the top three bits (0..7), so the noise n
            // runs from -4 to 3.
            seed = seed * 1664525u + 1013904223u;
            const int n = int(seed >> 29) - 4;
            // The bar is six columns wide and starts at x = 4t; t = 2 covers x 8..13.
            const bool bar = x >= 4 * t && x < 4 * t + 6;
            // The clamp keeps the gradient inside a byte; for example, y = 19 and n = 3 give 60 +
            // 57 + 3 = 120.
            row[3 * x] = uint8_t(bar ? 20 : std::clamp(60 + 3 * y + n, 0, 255));
            row[3 * x + 1] = uint8_t(bar ? 220 : std::clamp(90 + 2 * x + n, 0, 255));
            row[3 * x + 2] = uint8_t(bar ? 40 : std::clamp(150 - x - y + n, 0, 255));
        }
    }
    return bmp;
}

// Frame t is always NoisyFrame(t), so equal counts, sizes and options must give equal bytes; the
// determinism checks rely on this.
std::vector<uint8_t> BuildNoisy(int count, const TAnimationOptions& options, int w = 36, int h = 20)
{
    std::vector<TBitmap> frames;
    for (int t = 0; t < count; ++t)
        frames.push_back(NoisyFrame(t, w, h));
    TGIFMemoryStream out;
    BuildAnimation(frames, w, h, options, out);
    return out.Data();
}

// A decode failure is recorded without stopping the test, and the result is still returned, so
// later ASSERTs end the case.
TGiflibGif DecodeOrFail(const std::vector<uint8_t>& bytes)
{
    TGiflibGif gif = GiflibDecodeBytes(bytes);
    EXPECT_TRUE(gif.Ok) << gif.Error;
    return gif;
}

TEST(AnimationOptimize, LosslessFileShowsThePlainFilesPictures)
{
    struct TCase {
        bool Reversal, Loop, HighQuality, Parallel;
    };
    for (const TCase c : {TCase{false, false, false, true}, TCase{true, true, false, true},
                          TCase{true, false, true, false}, TCase{false, true, true, true}}) {
        SCOPED_TRACE(std::to_string(c.Reversal) + std::to_string(c.Loop) + std::to_string(c.HighQuality));
        TAnimationOptions plain{.Fps = 10,
                                .Loop = c.Loop,
                                .HighQuality = c.HighQuality,
                                .Reversal = c.Reversal,
                                .Parallel = c.Parallel};
        // small differs from plain only in OptimizeForSize, so any change in the shown pictures
        // comes from the optimiser.
        TAnimationOptions small = plain;
        small.OptimizeForSize = true;
        const std::vector<uint8_t> plainBytes = BuildNoisy(5, plain), smallBytes = BuildNoisy(5, small);
        const TGiflibGif a = DecodeOrFail(plainBytes), b = DecodeOrFail(smallBytes);
        // Comparing the composed screens rather than the stored frames lets the two files code
        // frames differently while requiring identical pictures.
        EXPECT_EQ(GiflibComposeFrames(b), GiflibComposeFrames(a));
        ASSERT_EQ(b.FrameCount(), a.FrameCount());
        // At 10 fps each frame's delay is 10 hundredths of a second.
        for (int i = 0; i < b.FrameCount(); ++i)
            EXPECT_EQ(b.Frames[size_t(i)].Control->Delay, 10);
        // The loop block is looked for only on the first frame; a count of 0 means the animation
        // repeats without end.
        EXPECT_EQ(b.Frames[0].Loop.has_value(), c.Loop);
        if (c.Loop) {
            EXPECT_EQ(b.Frames[0].Loop->Count, 0);
        }
    }
}

TEST(AnimationOptimize, ToleranceShrinksTheFileAndBoundsTheError)
{
    TAnimationOptions plain{.Fps = 5};
    TAnimationOptions small = plain;
    small.OptimizeForSize = true;
    small.OptimizeTolerance = 8;
    const std::vector<uint8_t> plainBytes = BuildNoisy(6, plain, 64, 40),
                               smallBytes = BuildNoisy(6, small, 64, 40);
    // The size check requires small to be under 75% of plain; for a 40000-byte plain file, small
    // must be under 30000.
    EXPECT_LT(smallBytes.size() * 4, plainBytes.size() * 3);
    // Against the camera pictures, the plain file errs by its colour reduction; the small one
    // by no more than that plus the tolerance.
    const std::vector<TGiflibScreen> shown = GiflibComposeFrames(DecodeOrFail(smallBytes));
    const std::vector<TGiflibScreen> plainShown = GiflibComposeFrames(DecodeOrFail(plainBytes));
    ASSERT_EQ(shown.size(), 6u);
    // These hold the largest absolute error of any channel, over every pixel of the six frames,
    // for each file.
    int worstPlain = 0, worst = 0;
    for (size_t f = 0; f < shown.size(); ++f) {
        const TBitmap source = NoisyFrame(int(f), 64, 40);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 64; ++x) {
                const uint8_t* p = source.ScanLine(y) + 3 * x;
                // Composed screens are row-major, so the pixel at (x, y) is at index y * 64 + x.
                const uint32_t s = shown[f][size_t(y * 64 + x)], q = plainShown[f][size_t(y * 64 + x)];
                for (int c = 0; c < 3; ++c) {
                    const int want = p[2 - c];
                    worst = std::max(worst, std::abs(int((s >> (8 * c)) & 0xFF) - want));
                    worstPlain = std::max(worstPlain, std::abs(int((q >> (8 * c)) & 0xFF) - want));
                }
            }
    }
    // The optimised file may drift from the camera by up to twice the tolerance beyond the plain
    // file's error; a tolerance of 8 allows 16 extra levels.
    EXPECT_LE(worst, worstPlain + 2 * small.OptimizeTolerance);
    // The worker pool changes no byte.
    small.Parallel = false;
    // A serial build must match the parallel one byte for byte.
    EXPECT_EQ(BuildNoisy(6, small, 64, 40), smallBytes);
}

TEST(AnimationOptimize, BestColorsAreCloserToTheCamera)
{
    TAnimationOptions plain{.Fps = 5};
    TAnimationOptions best = plain;
    best.BestColors = true;
    // Sums the squared channel differences between the decoded screens and the regenerated 36x20
    // source frames.
    auto squaredError = [](const std::vector<uint8_t>& bytes) {
        const std::vector<TGiflibScreen> shown = GiflibComposeFrames(DecodeOrFail(bytes));
        double sum = 0;
        for (size_t f = 0; f < shown.size(); ++f) {
            const TBitmap source = NoisyFrame(int(f), 36, 20);
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 36; ++x)
                    for (int c = 0; c < 3; ++c) {
                        const double d = double((shown[f][size_t(y * 36 + x)] >> (8 * c)) & 0xFF)
                                         - source.ScanLine(y)[3 * x + 2 - c];
                        sum += d * d;
                    }
        }
        return sum;
    };
    const double octree = squaredError(BuildNoisy(3, plain)), refined = squaredError(BuildNoisy(3, best));
    EXPECT_LT(refined, octree);
    best.Parallel = false;
    // The serial build is compared with one from default options plus Fps and BestColors, so equal
    // bytes require the output not to depend on Parallel.
    EXPECT_EQ(BuildNoisy(3, best), BuildNoisy(3, TAnimationOptions{.Fps = 5, .BestColors = true}));
}

// Every frame of a best-colours file, composed by giflib, shows each pixel in its own
// palette's nearest entry to the camera's colour: the frames' tables and pixels agree, with
// and without reversal and the optimiser, and the whole clip is at least 36 dB.
TEST(AnimationOptimize, BestColorsFramesComposeToTheirNearestEntries)
{
    struct TCase {
        bool Reversal, Optimize;
    };
    for (const TCase c : {TCase{false, false}, TCase{true, false}, TCase{false, true}}) {
        TAnimationOptions options{
            .Fps = 5, .Reversal = c.Reversal, .OptimizeForSize = c.Optimize, .BestColors = true};
        const std::vector<TGiflibScreen> shown = GiflibComposeFrames(DecodeOrFail(BuildNoisy(4, options)));
        // Reversal of 4 pictures appends the inner ones backwards: 0, 1, 2, 3, 2, 1, which makes 6
        // frames.
        ASSERT_EQ(shown.size(), c.Reversal ? 6u : 4u);
        double squares = 0;
        for (size_t f = 0; f < shown.size(); ++f) {
            // f = 4 maps to t = 2, and f = 5 maps to t = 1.
            const int t = f < 4 ? int(f) : 6 - int(f);  // reversal: frames 3 and 2 (from 1) again
            const TBitmap source = NoisyFrame(t, 36, 20);
            // Each frame's own reduced palette and index map give the colour that each pixel must
            // show.
            const auto reduced = ReduceBestColors(source);
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 36; ++x) {
                    const TGIFColor want = (*reduced->Palette())[reduced->ScanLine(y)[x]];
                    const uint32_t got = shown[f][size_t(y * 36 + x)];
                    // ASSERT leaves the whole test at the first mismatching pixel and names its
                    // frame and position.
                    ASSERT_EQ(got, RGB2Color(want)) << "frame " << f << " at " << x << "," << y;
                    const uint8_t* p = source.ScanLine(y) + 3 * x;
                    for (int k = 0; k < 3; ++k) {
                        const double d = double((got >> (8 * k)) & 0xFF) - p[2 - k];
                        squares += d * d;
                    }
                }
        }
        // PSNR = 10·log10(255² / MSE), where MSE is squares divided by 3·36·20·frames; 36 dB
        // allows an MSE of at most about 16.3.
        const double psnr = 10 * std::log10(255.0 * 255.0 * 3 * 36 * 20 * double(shown.size()) / squares);
        EXPECT_GE(psnr, 36.0);
    }
}

// Frames coded as soon as the optimiser reports them final (their pixels then released) give
// the bytes of the whole document saved at the end; a few-colour file reports none.
TEST(AnimationOptimize, FramesCodedEarlyGiveTheSameFile)
{
    TAnimationOptions plain;
    plain.Fps = 5;
    // The rich case has 8 noisy 48x32 frames; the few-colour case has a single 4x2 frame.
    const std::vector<uint8_t> rich = BuildNoisy(8, plain, 48, 32);
    for (const auto& [name, bytes, reportsFrames] :
         {std::tuple{"rich", rich, true}, std::tuple{"few colours", BuildNoisy(1, plain, 4, 2), false}}) {
        SCOPED_TRACE(name);
        // Both cases write to the same temporary path, and the second overwrites the first.
        const std::string path = testing::TempDir() + "early-coding.gif";
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);

        TGIFImage whole;
        // Run without a callback, this gives the reference bytes for the whole document.
        OptimizeFile(path, whole, 0, nullptr);
        TGIFMemoryStream expected;
        whole.SaveToStream(expected);

        TGIFImage early;
        std::vector<std::vector<uint8_t>> encoded;
        int reported = 0;
        // The index check requires frames to be reported in order from 0 with no gaps; encoded
        // grows to index + 1 to hold each part.
        OptimizeFile(path, early, 0, nullptr, [&](int index, TGIFSubImage& frame) {
            EXPECT_EQ(index, reported++);
            TGIFMemoryStream part;
            frame.SaveToStream(part);
            encoded.resize(size_t(index) + 1);
            encoded[size_t(index)] = part.Data();
            // Once its pixels are freed, the frame can reach the output only through the bytes
            // kept in encoded.
            frame.FreeImage();
        });
        // The rich file must report every frame; the few-colour file must report none, which
        // leaves encoded empty.
        EXPECT_EQ(reported > 0, reportsFrames);
        EXPECT_EQ(reported == early.Images().Count(), reportsFrames);
        TGIFMemoryStream actual;
        // The final save must combine the pre-coded parts with the document's remaining data and
        // give the same bytes as the whole save.
        SaveFramesInParallel(early, actual, true, encoded);
        EXPECT_EQ(actual.Data(), expected.Data());
    }
}

TEST(AnimationOptimize, RefusesABadTolerance)
{
    TAnimationOptions options;
    options.OptimizeForSize = true;
    // 33 must be refused, while the tests above use 8 as a valid tolerance.
    options.OptimizeTolerance = 33;
    EXPECT_THROW(BuildNoisy(2, options), std::invalid_argument);
}

}  // namespace
