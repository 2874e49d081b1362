#pragma once
// The size optimisation of an animation whose frames arrive one at a time (a recording): each
// frame is compared with what a viewer shows so far (TFrameOptimizer), and as soon as its
// colour table is settled it is coded and only its bytes are kept.
//
//   TStreamOptimizer opt(doc, W, H, tolerance);    // doc set up as the file's (coding, flags)
//   opt.OnFrameCoded = [](int i, std::vector<uint8_t> bytes) { ... };
//   for (...) opt.Add(screen, delay);              // whole screens, 0x00BBGGRR
//   opt.Finish(parallel);                          // the frames still open are coded
//   file: opt.HeaderBytes(), the frames' bytes in index order, the trailer 0x3B
//
// The frames share one colour table while their colours fit it. That table is chosen over a
// window of frames: the first ones, until their pixels or their number reach the window's
// limits (or the animation ends); the table is then settled and every later frame takes it
// or a table of its own. Within the window the file is byte for byte the one TFrameOptimizer
// writes for the whole animation; every frame composes to the same picture either way.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "FrameOptimizer.h"

struct TOptimizeWindow {
    size_t PixelBytes = 24u << 20;  // pixels of frames whose table is still open
    int Frames = 600;               // frames whose table is still open
};

class TStreamOptimizer {
public:
    // doc receives the frames (see TFrameOptimizer); it must outlive this object.
    TStreamOptimizer(TGIFImage& doc, int width, int height, int tolerance,
                     const TOptimizeWindow& window = {});
    ~TStreamOptimizer();
    TStreamOptimizer(const TStreamOptimizer&) = delete;
    TStreamOptimizer& operator=(const TStreamOptimizer&) = delete;

    // The first frame carries a looping block with this count (0: forever); -1: none.
    int LoopCount = -1;
    // Called on the thread that calls Add or Finish with each frame's bytes (control block,
    // looping block, descriptor, table, pixel data), in index order; the frame's pixels are
    // released then.
    std::function<void(int index, std::vector<uint8_t> bytes)> OnFrameCoded;

    // As TFrameOptimizer::Add.
    void Add(std::vector<TColor>& screen, int delay);
    // Writes the last frame, settles the table, codes every frame still open (on a few threads
    // when parallel). Returns the number of frames.
    int Finish(bool parallel);
    // The file's header with the global table; once finished.
    std::vector<uint8_t> HeaderBytes();

    // What is kept of frames not yet coded: their pixels, now and at most so far.
    size_t OpenPixelBytes() const { return FOpenBytes; }
    size_t PeakOpenPixelBytes() const { return FPeakOpenBytes; }
    int Coded() const { return FCoded; }

private:
    void CountNewFrames();
    void CodeFinalFrames(bool parallel);

    TGIFImage& FDoc;
    TOptimizeWindow FWindow;
    std::unique_ptr<TFrameOptimizer> FOptimizer;
    int FCounted = 0;  // frames of the document whose pixels are counted
    int FFinal = 0;    // frames the optimiser has made final
    int FCoded = 0;    // frames handed to OnFrameCoded
    size_t FOpenBytes = 0, FPeakOpenBytes = 0;
    bool FFinished = false;
};
