// The recording written small: reduced frames through the frame optimiser.
#include <algorithm>
#include <cmath>
#include <functional>

#include "AnimationBuilder.h"
#include "BestColors.h"
#include "ColorReduction.h"
#include "FrameOptimizer.h"
#include "GIFImage.h"
#include "GIFWriter.h"
#include "OptimizeSteps.h"
#include "ParallelFrames.h"

#include <stdexcept>

// The first frame fixes the size and allocates the running means (three floats per pixel) and
// counts, all zero. Every later frame must have that size. A count of 0 marks a pixel with no mean
// yet, so every pixel of the first frame starts a mean and is left as it is.
void TNoiseSteadier::Steady(TBitmap& frame)
{
    if (FTolerance <= 0)
        return;
    // The count stops at 16, so each new frame still weighs at least 1/16 in the mean and a slow
    // change of light moves it instead of being held back.
    constexpr int kMaxCount = 16;  // later light changes still come through
    if (FMean.empty()) {
        FWidth = frame.Width(), FHeight = frame.Height();
        FMean.assign(size_t(FWidth) * size_t(FHeight) * 3, 0.0f);
        FCount.assign(size_t(FWidth) * size_t(FHeight), 0);
    }
    if (frame.Width() != FWidth || frame.Height() != FHeight)
        throw std::invalid_argument("Every frame must have the animation's size");
    if (frame.PixelFormat() != TPixelFormat::Bits24)
        frame.SetPixelFormat(TPixelFormat::Bits24);
    const float tolerance = float(FTolerance);
    for (int y = 0; y < FHeight; ++y) {
        uint8_t* p = frame.ScanLine(y);
        for (int x = 0; x < FWidth; ++x, p += 3) {
            const size_t i = size_t(y) * size_t(FWidth) + size_t(x);
            float* m = &FMean[3 * i];
            // Example with tolerance 3: the mean is 100 with count 1 and the pixel is 102. The
            // pixel is steady, so the count becomes 2, the mean becomes 100 + (102 − 100) / 2 =
            // 101, and 101 is written. A following 105 is off by 4, so the mean restarts at 105.
            const bool steady = FCount[i] > 0 && std::abs(p[0] - m[0]) <= tolerance
                                && std::abs(p[1] - m[1]) <= tolerance && std::abs(p[2] - m[2]) <= tolerance;
            if (!steady) {
                FCount[i] = 1;
                m[0] = p[0], m[1] = p[1], m[2] = p[2];
                continue;
            }
            if (FCount[i] < kMaxCount)
                ++FCount[i];
            for (int c = 0; c < 3; ++c) {
                // The incremental mean update is done before rounding back into the pixel, so the
                // float mean keeps its fraction between frames.
                m[c] += (float(p[c]) - m[c]) / float(FCount[i]);
                p[c] = uint8_t(m[c] + 0.5f);
            }
        }
    }
}

// Also keeps the palette and, with a tolerance, the reduction error that ReduceLater compares
// against. ReduceLater reads both without a lock, so this must finish before any worker starts.
std::unique_ptr<TBitmap> TFrameReduction::ReduceFirst(const TBitmap& frame)
{
    std::unique_ptr<TBitmap> reduced = ReduceAnimationFrame(frame, FOptions);
    FShared = reduced->Palette();
    FFirstError = FOptions.OptimizeTolerance > 0 ? ReductionError(frame, *reduced) : 0;
    return reduced;
}

std::unique_ptr<TBitmap> TFrameReduction::ReduceLater(const TBitmap& frame) const
{
    // Example: if the first frame's error is 10.0, a later frame keeps the shared palette when its
    // own mapped error is at most 10.3.
    constexpr double kSharedErrorMargin = 1.03;
    // A dithered frame is dithered with its own reduction: mapped to the first frame's
    // palette it would come out banded beside it.
    const bool dithered = FOptions.BestColors && FOptions.BestColorsDither != TDitherMethod::Nearest;
    // Without a tolerance the error is not measured. Every frame then takes the full reduction, as
    // the plain build does.
    if (FOptions.OptimizeTolerance > 0 && !dithered) {
        std::unique_ptr<TBitmap> common = MapToPalette(frame, FShared);
        if (ReductionError(frame, *common) <= FFirstError * kSharedErrorMargin)
            return common;
    }
    return ReduceAnimationFrame(frame, FOptions);
}

// Palette indices past the palette's count (or all of them when there is no palette) map to colour
// 0. screen is resized to width × height and filled row by row, one colour per byte.
void ScreenOf(const TBitmap& reduced, std::vector<TColor>& screen)
{
    std::vector<TColor> table(256, 0);
    const TSharedPalette& palette = reduced.Palette();
    for (int i = 0; palette && i < palette->Count() && i < 256; ++i)
        table[size_t(i)] = RGB2Color((*palette)[i]);
    screen.resize(size_t(reduced.Width()) * size_t(reduced.Height()));
    TColor* out = screen.data();
    for (int y = 0; y < reduced.Height(); ++y) {
        const uint8_t* row = reduced.ScanLine(y);
        for (int x = 0; x < reduced.Width(); ++x)
            *out++ = table[row[x]];
    }
}

namespace {

// One palette of Colors entries for the whole take, from rows of every frame: a small palette
// of each frame's own would move with what moves in it and change every pixel of the frame.
TSharedPalette ClipPalette(const std::vector<TBitmap>& frames, int colors)
{
    // Every `every`-th row of each frame is stacked into one bitmap that the palette is built
    // from. Example: 20 frames give every = 5. With a height of 100, rows 0, 5, …, 95 of all 20
    // frames make 20 × 20 = 400 rows. The counting loop uses the same rows as the copy loop, so
    // the stack height matches.
    const int w = frames[0].Width(), h = frames[0].Height();
    const int every = std::max(1, int(frames.size()) / 4);  // about four pictures' rows in all
    int rows = 0;
    for (int y = 0; y < h; ++y)
        rows += y % every == 0 ? int(frames.size()) : 0;
    TBitmap stack(w, std::max(rows, 1), TPixelFormat::Bits24);
    int row = 0;
    for (int y = 0; y < h; y += every)
        for (const TBitmap& frame : frames)
            std::copy_n(frame.ScanLine(y), size_t(w) * 3, stack.ScanLine(row++));
    // The colour count is clamped to 2..256, so a Colors of 1 asks for 2.
    return CreateOptimizedPaletteFromSingleBitmap(stack, std::clamp(colors, 2, 256), 8, false);
}

// Steadies (with a tolerance) and reduces every frame; each source bitmap is released once
// reduced. Fewer than 256 colours give one palette for the whole take.
std::vector<std::unique_ptr<TBitmap>> ReduceAll(std::vector<TBitmap>& frames,
                                                const TAnimationOptions& options)
{
    // Steadying runs in recording order on one thread, because each frame's means come from the
    // frames before it. Only after that is reduction spread over workers.
    TNoiseSteadier steadier(options.OptimizeTolerance);
    for (TBitmap& frame : frames)
        steadier.Steady(frame);
    const int n = int(frames.size());
    std::vector<std::unique_ptr<TBitmap>> reduced(frames.size());
    if (options.Colors < 256) {
        const TSharedPalette palette = ClipPalette(frames, options.Colors);
        ForEachFrame(n, options.Parallel, [&](int i) {
            reduced[size_t(i)] = MapToPalette(frames[size_t(i)], palette);
            // Each worker writes only its own index, in both reduced and frames, so releasing the
            // source here needs no lock.
            frames[size_t(i)] = TBitmap();
        });
        return reduced;
    }
    TFrameReduction reduction(options);
    // The first frame is reduced before the pool starts, since ReduceLater reads what ReduceFirst
    // sets.
    reduced[0] = reduction.ReduceFirst(frames[0]);
    frames[0] = TBitmap();
    // k counts 0..n−2 and is shifted by one, covering frames 1..n−1.
    ForEachFrame(n - 1, options.Parallel, [&](int k) {
        const size_t i = size_t(k) + 1;
        reduced[i] = reduction.ReduceLater(frames[i]);
        frames[i] = TBitmap();
    });
    return reduced;
}

}  // namespace

std::unique_ptr<TBitmap> ReduceAnimationFrame(const TBitmap& frame, const TAnimationOptions& options)
{
    // Colors below 256 is checked before BestColors and HighQuality, so it overrides both.
    if (options.Colors < 256) {
        // Reading a 24-bit picture at 24 bits changes nothing; another format is read on a copy.
        TBitmap copy;
        TBitmap& source =
            frame.PixelFormat() == TPixelFormat::Bits24 ? const_cast<TBitmap&>(frame) : (copy = frame);
        const TSharedPalette palette =
            CreateOptimizedPaletteFromSingleBitmap(source, std::clamp(options.Colors, 2, 256), 8, false);
        return MapToPalette(source, palette);
    }
    if (options.BestColors)
        return ReduceBestColors(frame, options.BestColorsDither);
    return ReduceColorsOf(frame,
                          options.HighQuality ? TReductionMethod::OctreeSystem : TReductionMethod::Octree,
                          TDitherMethod::Nearest, nullptr, 8);
}

void BuildOptimizedAnimation(std::vector<TBitmap>& frames, int width, int height,
                             const TAnimationOptions& options, TGIFStream& stream,
                             const TAnimationProgress& progress)
{
    // Example: Fps 5 gives trunc(1000 / 5) = 200, div 10 = 20 hundredths, used for every frame.
    const int delay = AnimationFrameDelay(options.Fps);
    TGIFImage doc;
    SetUpAnimationDocument(doc, width, height, options);
    TFrameOptimizer optimizer(doc, width, height, options.OptimizeTolerance);
    std::vector<std::unique_ptr<TBitmap>> reduced = ReduceAll(frames, options);
    const int n = int(reduced.size());
    std::vector<TColor> screen;
    for (int i = 0; i < n; ++i) {
        ScreenOf(*reduced[size_t(i)], screen);
        optimizer.Add(screen, delay);
        ReportAnimationStep(progress, TAnimationStep::Combine, i + 1, n);
    }
    if (options.Reversal) {
        // k runs from n−1 down to 2 and adds reduced[k−1], that is, frames n−2 down to 1. Example
        // with n = 5: indices 3, 2, 1 follow 0..4, so looping goes 0,1,2,3,4,3,2,1 and repeats
        // neither end.
        for (int k = n - 1; k >= 2; --k) {
            ScreenOf(*reduced[size_t(k - 1)], screen);
            optimizer.Add(screen, delay);
            ReportAnimationStep(progress, TAnimationStep::CombineReversal, k, 0);
        }
    }
    // Finish follows the last Add. The loop block is attached to sub-image 0 only afterwards.
    optimizer.Finish();
    // The reduced frames are freed before saving, which may run in parallel.
    reduced.clear();
    ReportAnimationStep(progress, TAnimationStep::SetDelay, 0, 0);

    if (options.Loop) {
        // A loop count of 0 means looping forever.
        AddLoopBlock(*doc.Images().SubImages(0), 0);
        ReportAnimationStep(progress, TAnimationStep::SetLoops, 0, 0);
    }
    ReportAnimationStep(progress, TAnimationStep::Saving, 0, 0);
    SaveFramesInParallel(doc, stream, options.Parallel);
}
