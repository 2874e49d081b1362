#pragma once
// The steps a recording optimised for size takes per frame, shared by the build at Stop and
// the writer that optimises while recording: steadying camera noise, reducing (with the first
// frame's palette where it fits), and the reduced frame as the colours a viewer shows.
#include <cstdint>
#include <memory>
#include <vector>

#include "AnimationBuilder.h"
#include "GIFBitmap.h"
#include "GIFTypes.h"

// Camera noise makes a still scene flicker by a few levels, and every flicker is a changed
// pixel. With a tolerance, a pixel whose colour stays within it of its running mean is given
// the mean instead (so it stays within the tolerance of the camera's colour); a larger change
// starts a new mean there. Frames go through in recording order.
class TNoiseSteadier {
public:
    explicit TNoiseSteadier(int tolerance)
        : FTolerance(tolerance)
    {
    }
    // frame becomes 24-bit. Nothing changes without a tolerance.
    void Steady(TBitmap& frame);

private:
    int FTolerance;
    int FWidth = 0, FHeight = 0;
    std::vector<float> FMean;
    std::vector<uint8_t> FCount;
};

// With a tolerance, a frame that the first frame's palette fits about as well as the first
// frame itself (within 3 % of its error) takes that palette without a reduction of its own, so
// a still scene keeps its colours from frame to frame and the frames share one table; a frame
// it fits worse (a new scene) gets its own. Without a tolerance every frame is reduced exactly
// as the plain recording reduces it.
class TFrameReduction {
public:
    explicit TFrameReduction(const TAnimationOptions& options)
        : FOptions(options)
    {
    }
    // The first frame; call it before any other.
    std::unique_ptr<TBitmap> ReduceFirst(const TBitmap& frame);
    // Any later frame; several threads may call it at once.
    std::unique_ptr<TBitmap> ReduceLater(const TBitmap& frame) const;

private:
    TAnimationOptions FOptions;
    TSharedPalette FShared;
    double FFirstError = 0;
};

// A reduced 8-bit frame as the colours a viewer shows, into screen.
void ScreenOf(const TBitmap& reduced, std::vector<TColor>& screen);
