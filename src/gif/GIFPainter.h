// Animated display: the painter that plays a document's frames with their timing, loop count and
// disposal methods, and composes them into a picture.
//
// The painter knows nothing of windows or threads of a toolkit. It draws through TPainterCanvas,
// keeps time through TPainterClock and has its drawing steps run where the caller wants them
// through TPainterSynchronizer. The UI supplies a QPainter canvas and a synchroniser that runs
// steps on the main thread; tests and the command-line tool use TBitmapCanvas, TFakeClock and
// TImmediateSynchronizer and call Execute() on their own thread, so nothing really waits.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GIFImage.h"

// What a painter draws on. Rectangles are in the canvas's own pixels; drawing is clipped to it.
class TPainterCanvas {
public:
    virtual ~TPainterCanvas() = default;
    // Stretches sourceArea of source onto Dest (nearest pixel).
    virtual void StretchDraw(const TRect& dest, const TBitmap& source, const TRect& sourceArea) = 0;
    // Like StretchDraw of the whole source, but keeps the canvas where Mask (a 1-bit bitmap of the
    // source's size) has a set bit: set bits mark transparent pixels.
    virtual void MaskedStretchDraw(const TRect& dest, const TBitmap& source, const TBitmap& mask) = 0;
    virtual void FillRect(const TRect& area, TColor color) = 0;
    // A 24-bit copy of what the canvas shows under Area (outside the canvas: black).
    virtual TBitmap CopyArea(const TRect& area) const = 0;
    // False once the surface behind the canvas is gone (checked with TDrawFlag::CheckTarget).
    virtual bool Valid() const { return true; }
    void StretchDraw(const TRect& dest, const TBitmap& source)
    {
        StretchDraw(dest, source, TRect{0, 0, source.Width(), source.Height()});
    }
};

// A canvas over a 24-bit TBitmap; the painter's own buffers are drawn through it.
class TBitmapCanvas : public TPainterCanvas {
public:
    explicit TBitmapCanvas(TBitmap& bitmap);
    void StretchDraw(const TRect& dest, const TBitmap& source, const TRect& sourceArea) override;
    void MaskedStretchDraw(const TRect& dest, const TBitmap& source, const TBitmap& mask) override;
    void FillRect(const TRect& area, TColor color) override;
    TBitmap CopyArea(const TRect& area) const override;
    using TPainterCanvas::StretchDraw;
    TBitmap& Bitmap() { return FBitmap; }

private:
    void Draw(const TRect& dest, const TBitmap& source, const TRect& sourceArea, const TBitmap* mask);
    TBitmap& FBitmap;
};

// Time in milliseconds and the painter's wake-up event.
class TPainterClock {
public:
    virtual ~TPainterClock() = default;
    virtual int64_t NowMs() = 0;
    // Waits Milliseconds (-1: until woken). True when Wake ended the wait, false on time-out.
    // A Wake with nobody waiting makes the next wait return at once (an auto-reset event).
    virtual bool Wait(int64_t milliseconds) = 0;
    virtual void Wake() = 0;
    // Gives up the rest of the time slice.
    virtual void YieldSlice() {}
};

// steady_clock and a condition variable. Its wake-up belongs to one painter: one clock each.
class TSystemClock : public TPainterClock {
public:
    int64_t NowMs() override;
    bool Wait(int64_t milliseconds) override;
    void Wake() override;
    void YieldSlice() override { std::this_thread::yield(); }

private:
    std::mutex FLock;
    std::condition_variable FSignal;
    bool FSignalled = false;
};

// A clock that never waits: Wait moves the time on and records the wait. Tests and the
// command-line tool step through a play with it.
class TFakeClock : public TPainterClock {
public:
    int64_t NowMs() override { return FNow; }
    bool Wait(int64_t milliseconds) override;
    void Wake() override { FSignalled = true; }
    void Advance(int64_t milliseconds) { FNow += milliseconds; }
    const std::vector<int64_t>& Waits() const { return FWaits; }

private:
    int64_t FNow = 0;
    bool FSignalled = false;
    std::vector<int64_t> FWaits;
};

// Runs a drawing step where drawing is allowed and returns when it has run.
class TPainterSynchronizer {
public:
    virtual ~TPainterSynchronizer() = default;
    virtual void Synchronize(const std::function<void()>& step) = 0;
    // Runs the steps that wait for the drawing thread; called by the drawing thread while it
    // waits for painters to end.
    virtual void RunPending() {}
};

// Runs every step at once, on the calling thread.
class TImmediateSynchronizer : public TPainterSynchronizer {
public:
    void Synchronize(const std::function<void()>& step) override { step(); }
};

// Delays in hundredths of a second, as the graphic control extension gives them.
constexpr int kDefaultFrameDelay = 10;  // no control extension, or delay 0
constexpr int kMinFrameDelay = 3;
constexpr int kMaxFrameDelay = 1000;  // painters without TDrawFlag::Threaded only; also the fallback wait
constexpr int kDelayUnitMs = 12;      // milliseconds per delay unit when waiting

using TPainterEvent = std::function<void(TGIFPainter* sender)>;

class TGIFPainter {
public:
    // Registers itself in the document's painter list and, when slot is given, names itself
    // there. clock and synchronizer must outlive the painter.
    TGIFPainter(TGIFImage* image, TDrawFlags flags, const TRect& rect, TPainterCanvas* canvas,
                TGIFPainter** slot, TPainterClock& clock, TPainterSynchronizer& synchronizer);
    ~TGIFPainter();  // stops the play, waits for its thread, cleans up
    TGIFPainter(const TGIFPainter&) = delete;
    TGIFPainter& operator=(const TGIFPainter&) = delete;

    // With TDrawFlag::Threaded, starts the play on its own thread; without, plays it here.
    void Start();
    // Ends the play as soon as possible; a threaded painter's wait ends at once.
    void Stop();
    // The play itself, on the calling thread, whatever the flags; a painter plays once (a later
    // Start or Execute does nothing). Never throws: an error ends the play, cleans up once and is
    // kept in LastError().
    void Execute();
    // Waits until the play's thread has ended, running pending drawing steps meanwhile.
    void WaitFor();
    // Runs the drawing steps the painter's thread waits for (see TPainterSynchronizer).
    void RunPendingSteps() { FSync.RunPending(); }
    // For a thread that waits for this painter: runs the drawing steps the painter may be
    // waiting for, then pauses a moment rather than spinning a core away from it.
    void RunPendingStepsAndPause();
    // Cleans up exactly once: leaves the document's list and slot, releases the buffers.
    void DoOnTerminate();
    // The document forgets the painter (document destroyed while it was listed).
    void DetachDocument() { FImage.store(nullptr); }

    bool Terminated() const { return FTerminated.load(); }
    bool Finished() const { return FFinished.load(); }
    bool RunsOnThread() const { return FRunsOnThread.load(); }
    bool Threaded() const { return HasDrawFlag(FDrawFlags, TDrawFlag::Threaded); }
    TDrawFlags DrawFlags() const { return FDrawFlags; }
    TGIFImage* Image() const { return FImage.load(); }
    TPainterCanvas* Canvas() const { return FCanvas; }
    const TRect& Rect() const { return FRect; }
    int ActiveFrame() const { return FActiveFrame; }
    void SetActiveFrame(int value) { FActiveFrame = value; }
    bool FirstFramePainted() const { return FFirstFrame.load(); }
    int LoopCount() const { return FLoopCount; }
    // Delay before the next frame, in delay units, once a frame has been painted.
    int NextDelay() const { return FNextDelay; }
    const std::string& LastError() const { return FLastError; }
    const TBitmap* ComposeBitmap() const { return FComposeBitmap.get(); }
    const TBitmap* ScratchBitmap() const { return FScratchBitmap.get(); }
    const TBitmap* UnderlayBitmap() const { return FUnderlayBitmap.get(); }
    TColor BackgroundColor() const { return FBackgroundColor; }

    // Copied from the document at creation; raised through the synchroniser.
    TPainterEvent OnPlayStart, OnFramePaint, OnFramePainted, OnPassStart, OnPlayEnd;
    // Raised once by DoOnTerminate, before the painter leaves the document's list.
    TPainterEvent OnTerminate;

private:
    void Run();
    void Play();
    void WaitBeforeFrame(TGIFSubImage& frame);
    void DoSynchronize(const std::function<void()>& step);
    void FireEvent(const TPainterEvent& event);
    bool Masked() const { return HasDrawFlag(FDrawFlags, TDrawFlag::Masked); }
    bool Tiled() const { return HasDrawFlag(FDrawFlags, TDrawFlag::Tile); }
    void DoPaint();
    void DoPaintFrame();
    void ClearBackup();
    void CopyToTarget(const TBitmap& source);
    void CreateBuffers(TGIFImage& image);

    std::atomic<TGIFImage*> FImage;
    TPainterCanvas* FCanvas;
    TRect FRect;
    TDrawFlags FDrawFlags;
    int FSpeedPercent;
    TPainterClock& FClock;
    TPainterSynchronizer& FSync;
    TGIFPainter** FSlot;

    int FActiveFrame = -1;
    std::atomic<bool> FFirstFrame{false};
    TDisposalMethod FDisposal = TDisposalMethod::NoDisposal;
    TDisposalMethod FPreviousDisposal = TDisposalMethod::NoDisposal;
    int FLoopCount = 1;
    int FNextDelay = 0;
    int64_t FWaitReference = 0;
    int64_t FPreviousWait = 0;
    TColor FBackgroundColor = 0xFFFFFF;
    std::unique_ptr<TBitmap> FUnderlayBitmap, FComposeBitmap, FScratchBitmap;

    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::atomic<bool> FRunsOnThread{false};
    std::atomic<bool> FStarted{false};
    std::atomic<bool> FCleanedUp{false};
    std::string FLastError;
    std::thread FThread;
};

// Tiles of tileWidth x tileHeight from Rect's top left, left to right and top to bottom, while each
// tile starts inside Rect: visit gets each tile's top left.
void ForEachTile(const TRect& rect, int tileWidth, int tileHeight,
                 const std::function<void(int x, int y)>& visit);

// One composed logical screen of a play, and the wait that follows it.
struct TComposedFrame {
    int FrameIndex = 0;  // the document frame painted last
    TBitmap Picture;     // 24-bit, the logical screen's size
    int DelayMs = 0;     // the painter's wait after it, before the overrun correction
};

struct TFirstPass {
    std::vector<TComposedFrame> Frames;
    std::string Error;  // what ended the play early, if anything
};

// Called with each composed logical screen of a play as soon as it is painted; Picture is only
// valid during the call.
using TComposedFrameSink = std::function<void(int frameIndex, const TBitmap& picture, int delayMs)>;

// Plays the first pass of image as ComposeFirstPass does, handing each screen to frame instead of
// keeping it, so memory holds one screen whatever the number of frames. Returns what ended the
// play early (empty when nothing did). A logical screen beyond kMaxComposedPixels raises
// GIFException before anything is allocated (see ComposeLimits.h).
std::string PlayFirstPass(TGIFImage& image, TColor background, TDrawFlags flags,
                          const TComposedFrameSink& frame);

// Plays the first pass of image through a painter with Flags (without TDrawFlag::PaintDirect and
// TDrawFlag::Tile), unstretched, over a logical screen filled with background, on a fake clock: what a
// picture control of the logical screen's size on that background shows, frame by frame.
TFirstPass ComposeFirstPass(TGIFImage& image, TColor background, TDrawFlags flags);

// Draws one frame on canvas: scaled from the logical screen into rect, or with tiled unscaled at
// its place in every tile of the logical screen's size; with Masked, through its transparency.
void DrawSubImage(TGIFSubImage& frame, TPainterCanvas& canvas, const TRect& rect, bool masked, bool tiled);
// Stretches Bitmap onto Rect, or with tiled repeats it at the logical screen's size.
void DrawTile(TPainterCanvas& canvas, const TRect& rect, const TBitmap& bitmap, int screenWidth,
              int screenHeight, bool tiled);

// A painter the document started, with the clock it waits on.
struct TGIFImage::TOwnedPainter {
    std::unique_ptr<TPainterClock> Clock;
    std::unique_ptr<TGIFPainter> Painter;  // destroyed before its clock
};
