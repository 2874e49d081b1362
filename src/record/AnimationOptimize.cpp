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
#include "ParallelFrames.h"

namespace {

// Camera noise makes a still scene flicker by a few levels, and every flicker is a changed
// pixel. With a tolerance, a pixel whose colour stays within it of its running mean is given
// the mean instead (so it stays within the tolerance of the camera's colour); a larger change
// starts a new mean there.
void SteadyNoise(std::vector<TBitmap>& frames, int tolerance)
{
    if (tolerance <= 0 || frames.empty())
        return;
    constexpr int kMaxCount = 16;  // later light changes still come through
    const int w = frames[0].Width(), h = frames[0].Height();
    std::vector<float> mean(size_t(w) * size_t(h) * 3);
    std::vector<uint8_t> count(size_t(w) * size_t(h), 0);
    for (TBitmap& frame : frames) {
        if (frame.PixelFormat() != pf24bit)
            frame.SetPixelFormat(pf24bit);
        for (int y = 0; y < h; ++y) {
            uint8_t* p = frame.ScanLine(y);
            for (int x = 0; x < w; ++x, p += 3) {
                const size_t i = size_t(y) * size_t(w) + size_t(x);
                float* m = &mean[3 * i];
                const bool steady = count[i] > 0 && std::abs(p[0] - m[0]) <= float(tolerance)
                                    && std::abs(p[1] - m[1]) <= float(tolerance)
                                    && std::abs(p[2] - m[2]) <= float(tolerance);
                if (!steady) {
                    count[i] = 1;
                    m[0] = p[0], m[1] = p[1], m[2] = p[2];
                    continue;
                }
                if (count[i] < kMaxCount)
                    ++count[i];
                for (int c = 0; c < 3; ++c) {
                    m[c] += (float(p[c]) - m[c]) / float(count[i]);
                    p[c] = uint8_t(m[c] + 0.5f);
                }
            }
        }
    }
}

// Reduces every frame; each source bitmap is released once reduced. With a tolerance, a frame
// that the first frame's palette fits about as well as the first frame itself (within 3 % of
// its error) takes that palette without a reduction of its own, so a still scene keeps its
// colours from frame to frame and the frames share one table; a frame it fits worse (a new
// scene) gets its own. Without a tolerance every frame is reduced exactly as the plain
// recording reduces it.
std::vector<std::unique_ptr<TBitmap>> ReduceAll(std::vector<TBitmap>& frames,
                                                const TAnimationOptions& options)
{
    constexpr double kSharedErrorMargin = 1.03;
    const int n = int(frames.size());
    std::vector<std::unique_ptr<TBitmap>> reduced(frames.size());
    reduced[0] = ReduceAnimationFrame(frames[0], options);
    const HPalette shared = reduced[0]->Palette();
    const double firstError = options.OptimizeTolerance > 0 ? ReductionError(frames[0], *reduced[0]) : 0;
    frames[0] = TBitmap();
    ForEachFrame(n - 1, options.Parallel, [&](int k) {
        const size_t i = size_t(k) + 1;
        // A dithered frame is dithered with its own reduction: mapped to the first frame's
        // palette it would come out banded beside it.
        if (options.OptimizeTolerance > 0 && !(options.BestColors && options.BestColorsDither != dtNearest)) {
            std::unique_ptr<TBitmap> common = MapToPalette(frames[i], shared);
            if (ReductionError(frames[i], *common) <= firstError * kSharedErrorMargin)
                reduced[i] = std::move(common);
        }
        if (!reduced[i])
            reduced[i] = ReduceAnimationFrame(frames[i], options);
        frames[i] = TBitmap();
    });
    return reduced;
}

// A reduced 8-bit frame as the colours a viewer shows, into Screen.
void ScreenOf(const TBitmap& reduced, std::vector<TColor>& screen)
{
    std::vector<TColor> table(256, 0);
    const HPalette& palette = reduced.Palette();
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

}  // namespace

std::unique_ptr<TBitmap> ReduceAnimationFrame(const TBitmap& Frame, const TAnimationOptions& Options)
{
    if (Options.BestColors)
        return ReduceBestColors(Frame, Options.BestColorsDither);
    return ReduceColorsOf(Frame, Options.HighQuality ? rdOctreeSystem : rdOctree, dtNearest, nullptr, 8);
}

void BuildOptimizedAnimation(std::vector<TBitmap>& Frames, int Width, int Height,
                             const TAnimationOptions& Options, TGIFStream& Stream,
                             const TAnimationProgress& Progress)
{
    const int delay = AnimationFrameDelay(Options.Fps);
    TGIFImage doc;
    SetUpAnimationDocument(doc, Width, Height, Options);
    TFrameOptimizer optimizer(doc, Width, Height, Options.OptimizeTolerance);
    SteadyNoise(Frames, Options.OptimizeTolerance);
    std::vector<std::unique_ptr<TBitmap>> reduced = ReduceAll(Frames, Options);
    const int n = int(reduced.size());
    std::vector<TColor> screen;
    for (int i = 0; i < n; ++i) {
        ScreenOf(*reduced[size_t(i)], screen);
        optimizer.Add(screen, delay);
        ReportAnimationStep(Progress, TAnimationStep::Combine, i + 1, n);
    }
    if (Options.Reversal) {
        for (int k = n - 1; k >= 2; --k) {
            ScreenOf(*reduced[size_t(k - 1)], screen);
            optimizer.Add(screen, delay);
            ReportAnimationStep(Progress, TAnimationStep::CombineReversal, k, 0);
        }
    }
    optimizer.Finish();
    reduced.clear();
    ReportAnimationStep(Progress, TAnimationStep::SetDelay, 0, 0);

    if (Options.Loop) {
        AddLoopBlock(*doc.Images().SubImages(0), 0);
        ReportAnimationStep(Progress, TAnimationStep::SetLoops, 0, 0);
    }
    ReportAnimationStep(Progress, TAnimationStep::Saving, 0, 0);
    SaveFramesInParallel(doc, Stream, Options.Parallel);
}
