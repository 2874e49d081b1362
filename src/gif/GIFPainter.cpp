// The painter: frame timing, loop count, disposal and composition (see README, "Painter").
#include "GIFPainter.h"

#include "ComposeLimits.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <optional>

namespace {

// a*b/c rounded half away from zero, as a multiply-divide rounds; 64-bit inside.
int64_t PainterMulDiv(int64_t a, int64_t b, int64_t c)
{
    // Worked example: a=7, b=100, c=40 gives product 700, then (1400+40)/80 = 18, so 17.5 rounds
    // up to 18. With a=-7 the sign is set apart first and the result is -18, not -17.
    const int64_t product = a * b;
    const bool negative = (product < 0) != (c < 0);
    const int64_t magnitude = (std::llabs(product) * 2 + std::llabs(c)) / (2 * std::llabs(c));
    return negative ? -magnitude : magnitude;
}

// The window colour of a light desktop: what shows when a document names no background.
constexpr TColor kSystemWindowColor = 0xFFFFFF;
// Same value as the document's default PaintBackground. A document still holding it gets its paint
// background from the global table or the window colour (see the painter constructor).
constexpr TColor kNoPaintBackground = 0x1FFFFFFF;

// Mask rows are 1 bit per pixel, leftmost pixel in the high bit. For x=10 this reads byte 1 under
// 0x80>>2 = 0x20. A set bit makes Draw skip that pixel.
bool MaskBitSet(const TBitmap& mask, int x, int y)
{
    return (mask.ScanLine(y)[x >> 3] & (0x80 >> (x & 7))) != 0;
}

}  // namespace

// Visits the top-left corner of each tile, stepping from rect's Left/Top. The last tile in a row
// or column may run past Right/Bottom. For rect width 250 and tile width 100, x is 0, 100 and 200.
// A tile size of zero or less visits nothing.
void ForEachTile(const TRect& rect, int tileWidth, int tileHeight,
                 const std::function<void(int x, int y)>& visit)
{
    if (tileWidth <= 0 || tileHeight <= 0)
        return;
    for (int y = rect.Top; y < rect.Bottom; y += tileHeight)
        for (int x = rect.Left; x < rect.Right; x += tileWidth)
            visit(x, y);
}

// ---- Bitmap canvas ---------------------------------------------------------------------------

TBitmapCanvas::TBitmapCanvas(TBitmap& bitmap)
    : FBitmap(bitmap)
{
    // Draw, FillRect and CopyArea address 3 bytes per pixel, so the target is made 24-bit before
    // any of them runs.
    if (FBitmap.PixelFormat() != TPixelFormat::Bits24)
        FBitmap.SetPixelFormat(TPixelFormat::Bits24);
}

// Nearest-neighbour scaling. Each target pixel inside both dest and the bitmap takes the source
// pixel at offset*sourceSize/destSize, truncated. With dest width 200 and source width 100, target
// offset 3 reads source column 1. Products are 64-bit, so large sizes do not overflow.
void TBitmapCanvas::Draw(const TRect& dest, const TBitmap& source, const TRect& sourceArea,
                         const TBitmap* mask)
{
    const int dw = dest.Width(), dh = dest.Height();
    const int sw = sourceArea.Width(), sh = sourceArea.Height();
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    // The loops are clipped to the target bitmap. Source coordinates still come from dest, so a
    // rectangle partly off the bitmap keeps its scale.
    const int x0 = std::max(dest.Left, 0), x1 = std::min(dest.Right, FBitmap.Width());
    const int y0 = std::max(dest.Top, 0), y1 = std::min(dest.Bottom, FBitmap.Height());
    for (int y = y0; y < y1; ++y) {
        const int sy = sourceArea.Top + int(int64_t(y - dest.Top) * sh / dh);
        if (sy < 0 || sy >= source.Height())
            continue;
        uint8_t* row = FBitmap.ScanLine(y);
        for (int x = x0; x < x1; ++x) {
            const int sx = sourceArea.Left + int(int64_t(x - dest.Left) * sw / dw);
            if (sx < 0 || sx >= source.Width())
                continue;
            // A set mask bit marks a pixel that lets the target show through.
            if (mask && MaskBitSet(*mask, sx, sy))
                continue;
            const TGIFColor c = Color2RGB(source.GetPixel(sx, sy));
            // Scan lines hold blue, green, red in that order.
            row[3 * x] = c.Blue;
            row[3 * x + 1] = c.Green;
            row[3 * x + 2] = c.Red;
        }
    }
}

void TBitmapCanvas::StretchDraw(const TRect& dest, const TBitmap& source, const TRect& sourceArea)
{
    Draw(dest, source, sourceArea, nullptr);
}

void TBitmapCanvas::MaskedStretchDraw(const TRect& dest, const TBitmap& source, const TBitmap& mask)
{
    // The mask is used only when it matches the source's size and is 1-bit. Otherwise the whole
    // source is drawn opaque.
    const bool maskFits = mask.Width() == source.Width() && mask.Height() == source.Height()
                          && mask.PixelFormat() == TPixelFormat::Bits1;
    Draw(dest, source, TRect{0, 0, source.Width(), source.Height()}, maskFits ? &mask : nullptr);
}

void TBitmapCanvas::FillRect(const TRect& area, TColor color)
{
    const TGIFColor c = Color2RGB(color);
    // Clipped like Draw; an area wholly outside the bitmap writes nothing.
    const int x0 = std::max(area.Left, 0), x1 = std::min(area.Right, FBitmap.Width());
    const int y0 = std::max(area.Top, 0), y1 = std::min(area.Bottom, FBitmap.Height());
    for (int y = y0; y < y1; ++y) {
        uint8_t* row = FBitmap.ScanLine(y);
        for (int x = x0; x < x1; ++x) {
            row[3 * x] = c.Blue;
            row[3 * x + 1] = c.Green;
            row[3 * x + 2] = c.Red;
        }
    }
}

TBitmap TBitmapCanvas::CopyArea(const TRect& area) const
{
    // A negative area size gives an empty bitmap. Pixels of the area that lie outside the canvas
    // bitmap keep what the new bitmap starts with.
    TBitmap result(std::max(area.Width(), 0), std::max(area.Height(), 0), TPixelFormat::Bits24);
    for (int y = 0; y < result.Height(); ++y) {
        const int sy = area.Top + y;
        if (sy < 0 || sy >= FBitmap.Height())
            continue;
        const uint8_t* src = static_cast<const TBitmap&>(FBitmap).ScanLine(sy);
        uint8_t* dst = result.ScanLine(y);
        for (int x = 0; x < result.Width(); ++x) {
            const int sx = area.Left + x;
            if (sx >= 0 && sx < FBitmap.Width())
                std::copy_n(src + 3 * sx, 3, dst + 3 * x);
        }
    }
    return result;
}

// ---- Clocks ----------------------------------------------------------------------------------

int64_t TSystemClock::NowMs()
{
    using namespace std::chrono;
    // The steady clock does not jump when the wall clock is changed, so frame waits measure real
    // elapsed time.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A negative time waits until Wake; otherwise it waits at most that many milliseconds. The flag is
// cleared either way, so one Wake ends one Wait. A Wake that comes before the Wait makes it return
// true at once. Returns whether it was woken.
bool TSystemClock::Wait(int64_t milliseconds)
{
    std::unique_lock<std::mutex> lock(FLock);
    const auto signalled = [this] { return FSignalled; };
    bool woken;
    if (milliseconds < 0) {
        FSignal.wait(lock, signalled);
        woken = true;
    } else {
        woken = FSignal.wait_for(lock, std::chrono::milliseconds(milliseconds), signalled);
    }
    FSignalled = false;
    return woken;
}

void TSystemClock::Wake()
{
    {
        std::lock_guard<std::mutex> lock(FLock);
        // Set under the lock, so a Wait about to check the predicate cannot miss it. The notify
        // follows outside the lock.
        FSignalled = true;
    }
    FSignal.notify_all();
}

// Records each requested wait and moves virtual time forward instead of sleeping. A pending Wake
// is used up, returns true and leaves time unchanged.
bool TFakeClock::Wait(int64_t milliseconds)
{
    FWaits.push_back(milliseconds);
    if (FSignalled) {
        FSignalled = false;
        return true;
    }
    // A wait without end on a clock that never waits would hang: it ends as if woken.
    if (milliseconds < 0)
        return true;
    // Time advances by exactly the wait asked for, so a play on this clock sees its frame delays
    // without spending them.
    FNow += milliseconds;
    return false;
}

// ---- Painter ---------------------------------------------------------------------------------

TGIFPainter::TGIFPainter(TGIFImage* image, TDrawFlags flags, const TRect& rect, TPainterCanvas* canvas,
                         TGIFPainter** slot, TPainterClock& clock, TPainterSynchronizer& synchronizer)
    : FImage(image)
    , FCanvas(canvas)
    , FRect(rect)
    , FDrawFlags(flags)
    , FSpeedPercent(image ? image->SpeedPercent : 100)
    , FClock(clock)
    , FSync(synchronizer)
    , FSlot(slot)
{
    // A painter without a document joins no list, takes no events and builds no buffers.
    if (!image)
        return;
    {
        // Joining the list and naming itself in the slot happen under one lock, so StopDraw or
        // PaintStop sees both or neither.
        std::lock_guard<std::mutex> lock(image->Painters().Lock());
        image->Painters().Items().push_back(this);
        if (FSlot)
            *FSlot = this;
    }
    // The document's handlers are copied now; a handler changed on the document later does not
    // reach this painter.
    OnPlayStart = image->OnPlayStart ? [h = image->OnPlayStart](TGIFPainter* p) { h(p); } : TPainterEvent();
    OnFramePaint =
        image->OnFramePaint ? [h = image->OnFramePaint](TGIFPainter* p) { h(p); } : TPainterEvent();
    OnFramePainted =
        image->OnFramePainted ? [h = image->OnFramePainted](TGIFPainter* p) { h(p); } : TPainterEvent();
    OnPassStart = image->OnPassStart ? [h = image->OnPassStart](TGIFPainter* p) { h(p); } : TPainterEvent();
    OnPlayEnd = image->OnPlayEnd ? [h = image->OnPlayEnd](TGIFPainter* p) { h(p); } : TPainterEvent();
    try {
        // Background choice: an explicit PaintBackground (low 24 bits); else the global table's
        // background when the table has entries; else the window colour.
        if (image->PaintBackground != kNoPaintBackground)
            FBackgroundColor = image->PaintBackground & 0xFFFFFF;
        else if (image->GlobalColorMap().Count() > 0)
            FBackgroundColor = image->GetBackgroundColor();
        else
            FBackgroundColor = kSystemWindowColor;
        CreateBuffers(*image);
    } catch (...) {
        // A constructor that throws runs no destructor, so the painter leaves the list and slot
        // here before the exception goes on.
        DoOnTerminate();
        throw;
    }
}

TGIFPainter::~TGIFPainter()
{
    // Marking it terminated first makes the play loop stop. Wake ends a pending clock wait so the
    // thread can be joined. Clean-up runs only once, whoever reaches it.
    FTerminated.store(true);
    if (FRunsOnThread.load()) {
        FClock.Wake();
        WaitFor();
    }
    DoOnTerminate();
}

// Buffers by the disposal methods the play will meet: restoring to the background needs what
// lay beneath (with TDrawFlag::Masked); restoring in any way needs a composed picture and a scratch copy.
void TGIFPainter::CreateBuffers(TGIFImage& image)
{
    // ClearEachPass counts as a background use, because each pass clears frame 0's area through
    // ClearBackup.
    bool usesBackground = HasDrawFlag(FDrawFlags, TDrawFlag::ClearEachPass);
    bool usesPrevious = false;
    for (int i = 0; i < image.Images().Count(); ++i) {
        const TGIFGraphicControlExtension* gce = image.Images().SubImages(i)->GraphicControlExtension();
        if (!gce)
            continue;
        usesBackground |= gce->GetDisposal() == TDisposalMethod::Background;
        usesPrevious |= gce->GetDisposal() == TDisposalMethod::Previous;
    }
    const int w = std::max(FRect.Width(), 0), h = std::max(FRect.Height(), 0);
    // The underlay is copied once, at creation, from what the target shows in Rect.
    if (usesBackground && HasDrawFlag(FDrawFlags, TDrawFlag::Masked) && FCanvas)
        FUnderlayBitmap = std::make_unique<TBitmap>(FCanvas->CopyArea(FRect));
    if (usesBackground || usesPrevious) {
        // Filled with the background first; when there is a target, its current contents replace
        // that.
        FComposeBitmap = std::make_unique<TBitmap>(w, h, TPixelFormat::Bits24);
        TBitmapCanvas(*FComposeBitmap).FillRect(TRect{0, 0, w, h}, FBackgroundColor);
        if (FCanvas)
            *FComposeBitmap = FCanvas->CopyArea(FRect);
        FScratchBitmap = std::make_unique<TBitmap>(w, h, TPixelFormat::Bits24);
        TBitmapCanvas(*FScratchBitmap).FillRect(TRect{0, 0, w, h}, FBackgroundColor);
    }
}

// Without Threaded the whole play runs here, in the caller. With it, the exchange lets only the
// first call create the thread.
void TGIFPainter::Start()
{
    if (!Threaded()) {
        Execute();
        return;
    }
    if (FStarted.exchange(true))
        return;
    FRunsOnThread.store(true);
    FThread = std::thread([this] {
        Run();
        // Clean-up belongs to the drawing thread, like every other step that touches the target.
        try {
            // Clean-up goes through the synchronizer to the drawing thread. The direct call after
            // it does the work only when that step did not, since DoOnTerminate runs once.
            // FFinished is set last so WaitFor knows the thread is done.
            FSync.Synchronize([this] { DoOnTerminate(); });
        } catch (...) {
        }
        DoOnTerminate();
        FFinished.store(true);
    });
}

void TGIFPainter::Stop()
{
    // The play loop checks Terminated between steps. A threaded painter is also woken from its
    // clock wait, so the stop takes effect without waiting out the frame delay.
    FTerminated.store(true);
    if (Threaded()) {
        FClock.Wake();
        // A painter that was never started is started now so that it ends through its thread.
        if (!FStarted.load())
            Start();
    }
}

void TGIFPainter::WaitFor()
{
    if (!FThread.joinable())
        return;
    // Joining its own thread would never return, so a call from the painter's thread does nothing.
    if (FThread.get_id() == std::this_thread::get_id())
        return;
    // While waiting, the caller keeps running the painter's pending drawing steps, so a thread
    // blocked on a step meant for the caller can still finish.
    while (!FFinished.load()) {
        FClock.YieldSlice();
        RunPendingStepsAndPause();
    }
    FThread.join();
}

void TGIFPainter::RunPendingStepsAndPause()
{
    RunPendingSteps();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TGIFPainter::Execute()
{
    // A play runs once: on its thread, or here, never both.
    if (FStarted.exchange(true))
        return;
    Run();
}

void TGIFPainter::Run()
{
    // Any failure ends the play: bad_alloc gets the fixed memory message, and other errors keep
    // their text in LastError. Only a painter without a thread cleans up here; the threaded one
    // does it at the end of its thread function.
    try {
        Play();
    } catch (const std::bad_alloc&) {
        FLastError = kNotEnoughMemoryToCompose;
        FTerminated.store(true);
    } catch (const std::exception& e) {
        FLastError = e.what();
        FTerminated.store(true);
    } catch (...) {
        FLastError = "unknown error";
        FTerminated.store(true);
    }
    FActiveFrame = -1;
    if (!FRunsOnThread.load()) {
        DoOnTerminate();
        FFinished.store(true);
    }
}

void TGIFPainter::DoSynchronize(const std::function<void()>& step)
{
    // Steps after termination are dropped. A threaded painter hands them to the synchronizer;
    // otherwise they run inline.
    if (Terminated())
        return;
    if (Threaded())
        FSync.Synchronize(step);
    else
        step();
}

void TGIFPainter::FireEvent(const TPainterEvent& event)
{
    // An empty handler sends no step.
    if (event)
        DoSynchronize([this, &event] { event(this); });
}

// Plays passes until the loop count runs out, the painter is stopped, or a pass ends without
// Repeat. FLoopCount starts at 1, so without a loop extension one pass is played. With a loop
// extension of count 2 and Repeat set, passes leave it at 1, then 0, so two passes are played.
void TGIFPainter::Play()
{
    TGIFImage* image = FImage.load();
    if (!image)
        return;
    const bool threaded = Threaded();
    const bool animate = HasDrawFlag(FDrawFlags, TDrawFlag::Animate);
    const bool repeat = animate && HasDrawFlag(FDrawFlags, TDrawFlag::Repeat);
    const bool forever = HasDrawFlag(FDrawFlags, TDrawFlag::RepeatForever);

    FActiveFrame = 0;
    FireEvent(OnPlayStart);
    FFirstFrame.store(false);
    FLoopCount = 1;
    int loopPoint = 0;
    bool loopCountTaken = false;
    // A threaded painter shows its first frame without waiting (a delay below 1 only yields). A
    // painter without a thread waits a minimal delay.
    FNextDelay = threaded ? 0 : 1;
    FPreviousDisposal = TDisposalMethod::NoDisposal;
    FWaitReference = FClock.NowMs();
    FPreviousWait = 0;

    // A count of -1 is never decremented (only counts above 0 are), so that play runs until
    // stopped.
    while ((FLoopCount != 0 || forever) && !Terminated()) {
        FActiveFrame = loopPoint;
        // FFirstFrame becomes true once a frame is painted, so OnPassStart fires from the second
        // pass on, not before the first.
        if (FFirstFrame.load())
            FireEvent(OnPassStart);
        // A pass ends at the end of the frame list or at the first frame with no pixels.
        while (!Terminated() && FActiveFrame >= 0 && FActiveFrame < image->Images().Count()
               && !image->Images().SubImages(FActiveFrame)->GetEmpty()) {
            TGIFSubImage& frame = *image->Images().SubImages(FActiveFrame);
            WaitBeforeFrame(frame);
            if (Terminated())
                break;
            FireEvent(OnFramePaint);
            if (Terminated())
                break;

            FDisposal = TDisposalMethod::NoDisposal;
            for (int i = 0; i < frame.Extensions().Count(); ++i) {
                TGIFExtension* ext = frame.Extensions().Extensions(i);
                // Only the first loop extension met in the whole play sets the count and the
                // restart frame. Later passes begin at that frame, not at frame 0. For a threaded
                // painter, a count of 0 or RepeatForever becomes -1: play without end.
                if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(ext); loop && !loopCountTaken) {
                    FLoopCount = loop->LoopCount();
                    if (threaded && (FLoopCount == 0 || forever))
                        FLoopCount = -1;
                    loopPoint = FActiveFrame;
                    loopCountTaken = true;
                } else if (auto* gce = dynamic_cast<TGIFGraphicControlExtension*>(ext)) {
                    // When a frame has several graphic control extensions, the last one sets its
                    // disposal.
                    FDisposal = gce->GetDisposal();
                }
            }

            // With compose buffers each frame is composed; without them it is drawn straight onto
            // the target.
            if (FComposeBitmap)
                DoSynchronize([this] { DoPaintFrame(); });
            else
                DoSynchronize([this] { DoPaint(); });
            FPreviousDisposal = FDisposal;
            if (Terminated())
                break;

            // A frame without a graphic control extension, or with delay 0, gets the default
            // delay. Others get at least kMinFrameDelay, and a painter without a thread at most
            // kMaxFrameDelay.
            FNextDelay = kDefaultFrameDelay;
            if (const TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
                gce && gce->GetDelay() != 0) {
                FNextDelay = std::max(gce->GetDelay(), kMinFrameDelay);
                if (!threaded)
                    FNextDelay = std::min(FNextDelay, kMaxFrameDelay);
            }

            const int painted = FActiveFrame;
            FireEvent(OnFramePainted);
            if (Terminated())
                break;
            // An OnFramePainted handler may move ActiveFrame to jump elsewhere; the frame advances
            // only when it did not.
            if (FActiveFrame == painted)
                ++FActiveFrame;
            // Without Animate a pass shows a single frame.
            if (!animate)
                break;
        }
        if (FLoopCount > 0)
            --FLoopCount;
        if (!repeat)
            break;
    }
    FActiveFrame = -1;
    FireEvent(OnPlayEnd);
}

void TGIFPainter::WaitBeforeFrame(TGIFSubImage& frame)
{
    const int delay = FNextDelay;
    // Reached with FNextDelay 0, only before a threaded painter's first frame.
    if (delay < 1) {
        FClock.YieldSlice();
        return;
    }
    // The bitmap is built before the wait so that the drawing step only composes.
    frame.GetBitmap();
    frame.HasMask();
    const int64_t now = FClock.NowMs();
    int64_t wait;
    if (FSpeedPercent > 0) {
        // Half the amount by which the last wait overran is taken off this one. Say the previous
        // wait was 100 ms, 140 ms have passed since the reference, and delay*kDelayUnitMs is 100.
        // Then overrun is 20 and the wait is 80 ms at speed 100, or 40 ms at speed 200.
        const int64_t overrun = (now - FWaitReference - FPreviousWait) / 2;
        wait = PainterMulDiv(int64_t(delay) * kDelayUnitMs - overrun, 100, FSpeedPercent);
        FPreviousWait = wait;
    } else {
        // Speed 0 means no timed advance. A threaded painter waits until woken; one without a
        // thread waits the longest delay.
        wait = Threaded() ? -1 : int64_t(kMaxFrameDelay) * kDelayUnitMs;
    }
    FWaitReference = now;

    if (Threaded()) {
        if (wait > 0 || FSpeedPercent == 0) {
            // A wait ended by Wake is not an overrun, so the timing reference restarts from now.
            if (FClock.Wait(wait)) {
                FPreviousWait = 0;
                FWaitReference = FClock.NowMs();
            }
        }
        return;
    }
    // Without a thread of its own the painter waits in slices, keeping the calling thread's
    // pending work going between them, so that a stop ends it soon.
    wait = std::max<int64_t>(wait, 1);
    while (wait > 0 && !Terminated()) {
        const int64_t before = FClock.NowMs();
        FClock.Wait(std::min<int64_t>(wait, 100));
        FSync.RunPending();
        wait -= std::max<int64_t>(FClock.NowMs() - before, 1);
    }
}

// The frame's rectangle mapped into Rect, as the logical screen maps onto it.
static TRect ScaleFrameRect(const TGIFSubImage& frame, const TRect& rect, int screenWidth, int screenHeight)
{
    // A screen of zero size cannot be mapped, so the frame fills the whole rect. Otherwise, with
    // screen width 100, rect 0..200 and a frame at Left 10, Width 30, the result spans 20..80.
    if (screenWidth <= 0 || screenHeight <= 0)
        return rect;
    const int64_t w = rect.Width(), h = rect.Height();
    return TRect{int(rect.Left + PainterMulDiv(frame.Left(), w, screenWidth)),
                 int(rect.Top + PainterMulDiv(frame.Top(), h, screenHeight)),
                 int(rect.Left + PainterMulDiv(frame.Left() + frame.Width(), w, screenWidth)),
                 int(rect.Top + PainterMulDiv(frame.Top() + frame.Height(), h, screenHeight))};
}

void DrawSubImage(TGIFSubImage& frame, TPainterCanvas& canvas, const TRect& rect, bool masked, bool tiled)
{
    TGIFImage* image = frame.Image();
    const TBitmap* bitmap = frame.GetBitmap();
    if (!image || !bitmap)
        return;
    // The mask is used only when drawing masked and the frame is transparent and has a mask.
    const TBitmap* mask = masked && frame.Transparent() && frame.HasMask() ? frame.MaskHandle() : nullptr;
    const int screenW = image->GetWidth(), screenH = image->GetHeight();
    auto put = [&](const TRect& dest) {
        if (mask)
            canvas.MaskedStretchDraw(dest, *bitmap, *mask);
        else
            canvas.StretchDraw(dest, *bitmap);
    };
    if (!tiled) {
        put(ScaleFrameRect(frame, rect, screenW, screenH));
        return;
    }
    // Tiling repeats the unscaled frame at its own offset inside each screen-sized tile.
    ForEachTile(rect, screenW, screenH, [&](int x, int y) {
        put(TRect{x + frame.Left(), y + frame.Top(), x + frame.Left() + frame.Width(),
                  y + frame.Top() + frame.Height()});
    });
}

void DrawTile(TPainterCanvas& canvas, const TRect& rect, const TBitmap& bitmap, int screenWidth,
              int screenHeight, bool tiled)
{
    // Untiled, the whole bitmap is stretched over rect; tiled, each tile gets one screen-sized
    // copy.
    if (!tiled) {
        canvas.StretchDraw(rect, bitmap);
        return;
    }
    ForEachTile(rect, screenWidth, screenHeight, [&](int x, int y) {
        canvas.StretchDraw(TRect{x, y, x + screenWidth, y + screenHeight}, bitmap);
    });
}

void TGIFPainter::CopyToTarget(const TBitmap& source)
{
    if (FCanvas)
        FCanvas->StretchDraw(FRect, source);
}

// Direct painting without compose buffers: each frame simply lands on the target.
void TGIFPainter::DoPaint()
{
    TGIFImage* image = FImage.load();
    if (!image || !FCanvas)
        return;
    DrawSubImage(*image->Images().SubImages(FActiveFrame), *FCanvas, FRect, Masked(), Tiled());
    FFirstFrame.store(true);
}

void TGIFPainter::DoPaintFrame()
{
    TGIFImage* image = FImage.load();
    if (!image || !FCanvas)
        return;
    // With CheckTarget, a target that is no longer valid ends the play instead of being drawn on.
    if (HasDrawFlag(FDrawFlags, TDrawFlag::CheckTarget) && !FCanvas->Valid()) {
        FTerminated.store(true);
        return;
    }
    TGIFSubImage& frame = *image->Images().SubImages(FActiveFrame);
    // Each pass starts by restoring frame 0's area in the composed picture.
    if (HasDrawFlag(FDrawFlags, TDrawFlag::ClearEachPass) && FActiveFrame == 0)
        ClearBackup();
    const TRect whole{0, 0, FComposeBitmap->Width(), FComposeBitmap->Height()};
    // Disposal 4-7 is undefined: such a frame is composed like "do not dispose".
    const TDisposalMethod disposal =
        FDisposal == TDisposalMethod::Previous
            ? TDisposalMethod::Previous
            : (FDisposal == TDisposalMethod::Background ? TDisposalMethod::Background
                                                        : TDisposalMethod::NoDisposal);
    // Only Previous and Background disposals change what the next frame composes over, so the
    // prior frame's method is reduced the same way.
    const TDisposalMethod before =
        FPreviousDisposal == TDisposalMethod::Previous || FPreviousDisposal == TDisposalMethod::Background
            ? FPreviousDisposal
            : TDisposalMethod::NoDisposal;
    // Not restore-to-previous: the frame is drawn into the composed picture and shown. For
    // Background, its area in the composed picture is cleared after showing, so the next frame
    // starts over a cleared area.
    if (disposal != TDisposalMethod::Previous) {
        TBitmapCanvas compose(*FComposeBitmap);
        DrawSubImage(frame, compose, whole, Masked(), Tiled());
        CopyToTarget(*FComposeBitmap);
        if (disposal == TDisposalMethod::Background)
            ClearBackup();
    } else if (before == TDisposalMethod::NoDisposal) {
        // The target already shows the composed picture: draw there, keep ComposeBitmap as it was.
        DrawSubImage(frame, *FCanvas, FRect, Masked(), Tiled());
    } else {
        *FScratchBitmap = *FComposeBitmap;
        TBitmapCanvas scratch(*FScratchBitmap);
        DrawSubImage(frame, scratch, whole, Masked(), Tiled());
        CopyToTarget(*FScratchBitmap);
    }
    FFirstFrame.store(true);
}

void TGIFPainter::ClearBackup()
{
    TGIFImage* image = FImage.load();
    if (!image || !FComposeBitmap)
        return;
    TGIFSubImage& frame = *image->Images().SubImages(FActiveFrame);
    const TRect whole{0, 0, FComposeBitmap->Width(), FComposeBitmap->Height()};
    TBitmapCanvas compose(*FComposeBitmap);
    // An area is restored from the underlay captured at creation when drawing masked, otherwise it
    // is filled with the background colour.
    auto restore = [&](const TRect& area) {
        if (HasDrawFlag(FDrawFlags, TDrawFlag::Masked) && FUnderlayBitmap)
            compose.StretchDraw(area, *FUnderlayBitmap, area);
        else
            compose.FillRect(area, FBackgroundColor);
    };
    // Untiled, the frame's area is scaled into the composed picture as DrawSubImage scales it.
    // Tiled, the area is cleared in each tile.
    if (!HasDrawFlag(FDrawFlags, TDrawFlag::Tile)) {
        restore(ScaleFrameRect(frame, whole, image->GetWidth(), image->GetHeight()));
        return;
    }
    ForEachTile(whole, image->GetWidth(), image->GetHeight(), [&](int x, int y) {
        restore(TRect{x + frame.Left(), y + frame.Top(), x + frame.Left() + frame.Width(),
                      y + frame.Top() + frame.Height()});
    });
}

void TGIFPainter::DoOnTerminate()
{
    // Runs only once, however many paths reach it: constructor failure, Run, the thread, or the
    // destructor.
    if (FCleanedUp.exchange(true))
        return;
    FUnderlayBitmap.reset();
    FComposeBitmap.reset();
    FScratchBitmap.reset();
    if (OnTerminate)
        OnTerminate(this);
    // Leaving the list comes last: whoever waits for the list to empty finds a painter that is done.
    if (TGIFImage* image = FImage.exchange(nullptr)) {
        std::lock_guard<std::mutex> lock(image->Painters().Lock());
        if (FSlot && *FSlot == this)
            *FSlot = nullptr;
        auto& items = image->Painters().Items();
        items.erase(std::remove(items.begin(), items.end(), this), items.end());
    }
}

// ---- First pass, composed --------------------------------------------------------------------

std::string PlayFirstPass(TGIFImage& image, TColor background, TDrawFlags flags,
                          const TComposedFrameSink& frame)
{
    // Plays one pass into an off-screen screen-sized bitmap and hands each composed picture to
    // frame. An empty document or a screen of zero size gives no frames and no error.
    const int w = image.GetWidth(), h = image.GetHeight();
    if (image.GetEmpty() || w <= 0 || h <= 0)
        return {};
    // The screen size is checked before the picture is allocated; a failed allocation becomes a
    // GIFException with the memory message.
    CheckComposedScreen(w, h);
    std::optional<TBitmap> screen;
    try {
        screen.emplace(w, h, TPixelFormat::Bits24);
    } catch (const std::bad_alloc&) {
        throw GIFException(kNotEnoughMemoryToCompose);
    }
    TBitmapCanvas canvas(*screen);
    canvas.FillRect(TRect{0, 0, w, h}, background);
    // A fake clock and an immediate synchronizer make the pass run here, with no real waiting.
    TFakeClock clock;
    TImmediateSynchronizer sync;
    // Painting always goes through the composed bitmap at screen size, so direct painting, tiling
    // and target checks are turned off.
    flags &= TDrawFlags(
        ~(DrawFlag(TDrawFlag::PaintDirect) | DrawFlag(TDrawFlag::Tile) | DrawFlag(TDrawFlag::CheckTarget)));
    // A single frame needs no thread or animation and is drawn once.
    if (image.Images().Count() == 1)
        flags &= TDrawFlags(~(DrawFlag(TDrawFlag::Threaded) | DrawFlag(TDrawFlag::Animate)));
    const int speed = image.SpeedPercent > 0 ? image.SpeedPercent : 100;
    TGIFPainter painter(&image, flags, TRect{0, 0, w, h}, &canvas, nullptr, clock, sync);
    painter.OnFramePainted = [&](TGIFPainter* p) {
        // Delays are scaled by speed, with speed 0 taken as 100. A delay of 50 ms at speed 200 is
        // reported as 25.
        const int delay = int(PainterMulDiv(int64_t(p->NextDelay()) * kDelayUnitMs, 100, speed));
        frame(p->ActiveFrame(), *screen, delay);
    };
    // A threaded loop count of -1 or RepeatForever would play without end; the start of a second
    // pass stops it.
    painter.OnPassStart = [](TGIFPainter* p) { p->Stop(); };  // a second pass begins
    // The handlers copied from the document are cleared, so a composing pass fires none of the
    // document's own events.
    painter.OnPlayStart = painter.OnFramePaint = painter.OnPlayEnd = nullptr;
    painter.Execute();
    return painter.LastError();
}

TFirstPass ComposeFirstPass(TGIFImage& image, TColor background, TDrawFlags flags)
{
    // The frames arrive in play order with their delays, alongside any error text the pass ended
    // with.
    TFirstPass result;
    result.Error =
        PlayFirstPass(image, background, flags, [&](int index, const TBitmap& picture, int delayMs) {
            result.Frames.push_back(TComposedFrame{index, picture, delayMs});
        });
    return result;
}
