#pragma once
// Assembly of a recording: captured frames -> GIF document -> stream.
//
//   TAnimationOptions opt;  opt.Fps = 5;  opt.Loop = true;
//   BuildAnimation(frames, W, H, opt, stream, [](TAnimationStep s, int a, int b) { ... });
//
// The document is built as the recording has always built it: draw flags
// 0x0015 (no dithering), logical screen W x H, octree reduction (with the 20
// system colours when HighQuality), one frame per captured bitmap, with
// Reversal the frames n-1 down to 2 appended again (re-imported from the
// earlier frames' renderings, so they share their colours), a graphic control
// extension with delay trunc(1000 / Fps) div 10 on every frame, and with Loop
// a NETSCAPE2.0 block (loop forever) on frame 0 after its control extension.
//
// Parallel reduces the frames and encodes their pixel data on a worker pool;
// the bytes written are exactly those of the sequential build.
#include <functional>
#include <memory>
#include <vector>

#include "GIFBitmap.h"
#include "GIFImage.h"
#include "GIFTypes.h"
#include "GIFWriter.h"

struct TAnimationOptions {
    double Fps = 5;            // frames per second, must be above 0
    bool UseLZW = true;        // false: run-length coded pixel data
    bool Loop = false;         // endless looping block
    bool HighQuality = false;  // octree + system colours, nearest-colour lookup
    bool Reversal = false;     // play forward and back
    bool Parallel = true;      // same output, more cores
    // Smaller files: changed rectangles, unchanged pixels transparent (see FrameOptimizer.h).
    bool OptimizeForSize = false;
    int OptimizeTolerance = 0;  // 0..32 levels per channel; 0 keeps the reduced frames exactly
    // Truer colours: a palette of least-squared-error boxes, exact nearest mapping (BestColors.h).
    bool BestColors = false;
    TDitherMethod BestColorsDither = TDitherMethod::Nearest;  // another method diffuses the error
    // Fewer colours make smaller files (used to fit a size): an octree palette of this many
    // entries, each pixel mapped to its nearest. 256 keeps the reduction above byte for byte.
    int Colors = 256;
};

// Steps reported while building, in this order:
//   Combine (i, n)        after frame i of n was added (i from 1)
//   CombineReversal (k, 0) after the reversal of frame k was added (k from n-1 down to 2)
//   SetDelay (0, 0)       after the delays were set
//   SetLoops (0, 0)       after the looping block was added (only with Loop)
//   Saving (0, 0)         just before the document is written
enum class TAnimationStep { Combine, CombineReversal, SetDelay, SetLoops, Saving };
using TAnimationProgress = std::function<void(TAnimationStep step, int value, int count)>;

// Tells Progress (when set) of a step.
inline void ReportAnimationStep(const TAnimationProgress& progress, TAnimationStep step, int value, int count)
{
    if (progress)
        progress(step, value, count);
}

// The draw flags of every recording's document: 0, 2 and 4, never dithered.
inline constexpr TDrawFlags kRecordingDrawFlags = 0x0015;

// Builds the document from Frames (each width x height; any pixel format) and
// writes it to stream. Each frame bitmap is released (emptied) once added, to
// keep memory low. Raises std::invalid_argument for a speed of 0 or less, for
// no frames, or a frame of another size; GIFException for codec errors. The
// stream may hold a partial file after an error: write to a temporary file
// and keep it only when this returns.
void BuildAnimation(std::vector<TBitmap>& frames, int width, int height, const TAnimationOptions& options,
                    TGIFStream& stream, const TAnimationProgress& progress = nullptr);

// BuildAnimation with OptimizeForSize: the frames reduced as usual (or with BestColors), then
// written through TFrameOptimizer; the same steps are reported. BuildAnimation calls it once
// it has checked the arguments.
void BuildOptimizedAnimation(std::vector<TBitmap>& frames, int width, int height,
                             const TAnimationOptions& options, TGIFStream& stream,
                             const TAnimationProgress& progress = nullptr);

// A document set up as every recording's: draw flags, logical screen, reduction method and
// pixel coding.
void SetUpAnimationDocument(TGIFImage& doc, int width, int height, const TAnimationOptions& options);

// One frame reduced as the options ask: octree (with system colours when HighQuality), or
// the best-colours palette; with fewer than 256 Colors an octree palette of that many.
std::unique_ptr<TBitmap> ReduceAnimationFrame(const TBitmap& frame, const TAnimationOptions& options);

// Delay of every frame in hundredths of a second: trunc(1000 / fps) div 10,
// at most 65535.
int AnimationFrameDelay(double fps);
