// The document's display: Draw and the painters it starts (see README, "Painter").

#include "GIFImage.h"
#include "GIFPainter.h"

namespace {

// The composite bitmap as a painter's target: every change of it is a change of the document,
// so that the picture control showing it repaints.
class TCompositeCanvas : public TBitmapCanvas {
public:
    TCompositeCanvas(TBitmap& bitmap, TGIFImage& image)
        : TBitmapCanvas(bitmap)
        , FImage(image)
    {
    }
    using TBitmapCanvas::StretchDraw;
    void StretchDraw(const TRect& dest, const TBitmap& source, const TRect& sourceArea) override
    {
        TBitmapCanvas::StretchDraw(dest, source, sourceArea);
        // Each draw into the composite raises the document's Changed, so the control showing it
        // repaints.
        FImage.Changed(&FImage);
    }
    void MaskedStretchDraw(const TRect& dest, const TBitmap& source, const TBitmap& mask) override
    {
        TBitmapCanvas::MaskedStretchDraw(dest, source, mask);
        FImage.Changed(&FImage);
    }

private:
    TGIFImage& FImage;
};

}  // namespace

void TGIFImage::ReleaseEndedPainters()
{
    // Drops the owned painters that report Finished, destroying each one together with its clock.
    std::erase_if(FOwnedPainters,
                  [](const std::unique_ptr<TOwnedPainter>& p) { return p->Painter->Finished(); });
}

TGIFPainter* TGIFImage::InternalPaint(TGIFPainter** slot, TPainterCanvas& canvas, TDrawFlags flags,
                                      const TRect& rect)
{
    // An empty document or a zero-area rectangle starts nothing and clears the slot, so callers
    // see no painter.
    if (GetEmpty() || rect.Width() <= 0 || rect.Height() <= 0) {
        if (slot)
            *slot = nullptr;
        return nullptr;
    }
    // A single frame has nothing to animate, so it is always drawn once on the calling thread.
    if (Images().Count() == 1)
        flags &= TDrawFlags(~(DrawFlag(TDrawFlag::Threaded) | DrawFlag(TDrawFlag::Animate)));
    if (!FDefaultSynchronizer)
        FDefaultSynchronizer = std::make_unique<TImmediateSynchronizer>();
    // The record owns the clock that the painter holds by reference, and the image keeps the
    // record, so the clock lives as long as the painter.
    auto owned = std::make_unique<TOwnedPainter>();
    owned->Clock = PainterClockFactory ? PainterClockFactory() : std::make_unique<TSystemClock>();
    TPainterSynchronizer& sync = PainterSynchronizer ? *PainterSynchronizer : *FDefaultSynchronizer;
    owned->Painter = std::make_unique<TGIFPainter>(this, flags, rect, &canvas, slot, *owned->Clock, sync);
    TGIFPainter* painter = owned->Painter.get();
    FOwnedPainters.push_back(std::move(owned));
    // A threaded painter is returned unstarted; the caller starts it, as Draw does.
    if (HasDrawFlag(flags, TDrawFlag::Threaded))
        return painter;
    painter->Execute();  // cleans up and clears the slot at its end
    return nullptr;
}

void TGIFImage::Draw(TPainterCanvas& canvas, const TRect& rect)
{
    // FInDraw blocks re-entry, such as a repaint set off by Changed while drawing; the guard
    // struct below resets it on every exit, exceptions included.
    if (FInDraw || GetEmpty())
        return;
    FInDraw = true;
    struct TClearInDraw {
        bool& Flag;
        ~TClearInDraw() { Flag = false; }
    } clearInDraw{FInDraw};
    ReleaseEndedPainters();

    const bool masked = HasDrawFlag(FDrawOptions, TDrawFlag::Masked),
               tiled = HasDrawFlag(FDrawOptions, TDrawFlag::Tile);
    const bool paintDirect = HasDrawFlag(FDrawOptions, TDrawFlag::PaintDirect);
    if (Images().Count() == 1 || !HasDrawFlag(FDrawOptions, TDrawFlag::Animate)) {
        // A ShownFrame outside the frame list falls back to the first frame.
        const int shown = ShownFrame >= 0 && ShownFrame < Images().Count() ? ShownFrame : 0;
        DrawSubImage(*Images().SubImages(shown), canvas, rect, masked, tiled);
        return;
    }
    // A repaint while a painter plays: only the composed picture is stretched again.
    if (FBitmap && !paintDirect) {
        DrawTile(canvas, rect, *FBitmap, GetWidth(), GetHeight(), tiled);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(FPainters->Lock());
        // A repeated Draw on the same canvas and rectangle while a painter plays does not restart
        // the animation.
        if (FPainter && FPainter->Canvas() == &canvas && FPainter->Rect() == rect)
            return;  // already playing there
    }
    StopDraw();

    TPainterCanvas* target = &canvas;
    TRect targetRect = rect;
    if (!paintDirect) {
        // What the canvas shows under Rect is the picture beneath transparent pixels.
        FBitmap = std::make_unique<TBitmap>(GetWidth(), GetHeight(), TPixelFormat::Bits24);
        FBitmap->SetPalette(GetPalette());
        targetRect = TRect{0, 0, GetWidth(), GetHeight()};
        // The canvas area under Rect is stretched to the picture's own size, so the composite
        // starts out holding the background.
        TBitmapCanvas(*FBitmap).StretchDraw(targetRect, canvas.CopyArea(rect));
        FCompositeCanvas = std::make_unique<TCompositeCanvas>(*FBitmap, *this);
        target = FCompositeCanvas.get();
    }
    InternalPaint(&FPainter, *target, FDrawOptions, targetRect);
    TGIFPainter* painter;
    {
        // FPainter is read under the lock because the painter clears its slot when it ends,
        // possibly on its own thread.
        std::lock_guard<std::mutex> lock(FPainters->Lock());
        painter = FPainter;
    }
    if (!painter)
        return;
    painter->Start();
    if (paintDirect)
        return;
    // Runs the painter's pending steps until the first frame is in the composite or the painter
    // has stopped or gone, so the picture is shown before Draw returns.
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(FPainters->Lock());
            if (!FPainter || FPainter->Terminated() || FPainter->FirstFramePainted())
                break;
        }
        painter->RunPendingStepsAndPause();
    }
    // The composite is stretched onto the caller's canvas only if the document still has one.
    if (const TBitmap* composite = GetBitmap())
        DrawTile(canvas, rect, *composite, GetWidth(), GetHeight(), tiled);
}
