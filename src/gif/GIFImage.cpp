// The document: defaults, size, frames, version selection, copying and notifications; reading
// and writing it are in GIFReader.cpp and GIFWriter.cpp.
#include "GIFImage.h"

#include <algorithm>

#include "GIFPainter.h"

// DoDither consults this flag only when DitherOnLowColor is set.
bool AutoDitherNeeded = false;  // true-colour screens are the rule here
const TGIFImageDefaults kGIFImageDefaults{};

TGIFImage::TGIFImage()
    : FImages(std::make_unique<TGIFImageList>(this))
    , FHeader(std::make_unique<TGIFHeader>(this))
    , FPainters(std::make_unique<TGIFPainterList>())
    , FDrawOptions(kGIFImageDefaults.DrawFlags)
{
    ReductionMethod = kGIFImageDefaults.ReductionMethod;
    QuantizeBits = kGIFImageDefaults.QuantizeBits;
    DitherMethod = kGIFImageDefaults.DitherMethod;
    PixelCoding = kGIFImageDefaults.PixelCoding;
    SpeedPercent = kGIFImageDefaults.SpeedPercent;
    ShownFrame = kGIFImageDefaults.ShownFrame;
    PaintBackground = kGIFImageDefaults.PaintBackground;
    // Clear brings the header to a zero-sized, empty-table state, so a new document starts with no
    // frames and no size.
    Clear();
}

TGIFImage::~TGIFImage()
{
    // Threaded painters are stopped first, so none is still running while the list below is
    // detached.
    PaintStop();
    {
        // Painters that are still listed (not started, or run in place) forget the document.
        std::lock_guard<std::mutex> lock(FPainters->Lock());
        // Detaching under the lock keeps a painter from reaching this document while it is being
        // destroyed.
        for (TGIFPainter* painter : FPainters->Items())
            painter->DetachDocument();
        FPainters->Items().clear();
        FPainter = nullptr;
    }
    FOwnedPainters.clear();
    Clear();
}

void TGIFImage::Clear()
{
    PaintStop();
    FBitmap.reset();
    FImages->Clear();
    FHeader->ColorMap().Clear();
    FHeader->SetWidth(0);
    FHeader->SetHeight(0);
    FHeader->Prepare();
    FGlobalPalette.reset();
}

void TGIFImage::StopActivePainter()
{
    // FPainter is read again on each pass, because stopping may replace or clear it. Pending steps
    // run outside the lock so the painter can take the lock to finish.
    for (;;) {
        TGIFPainter* painter;
        {
            std::lock_guard<std::mutex> lock(FPainters->Lock());
            painter = FPainter;
            if (!painter)
                break;
            painter->Stop();
            if (!painter->Threaded() || painter->Finished())
                break;
        }
        // The painter may be waiting for a drawing step of this thread before it can end.
        painter->RunPendingStepsAndPause();
    }
}

void TGIFImage::StopDraw()
{
    FreeBitmap();
}

void TGIFImage::FreeBitmap()
{
    // The painter is stopped before the canvas and bitmap it may be drawing into are released.
    StopActivePainter();
    FCompositeCanvas.reset();
    FBitmap.reset();
}

void TGIFImage::PaintStop()
{
    // Every listed painter is asked to stop, newest first. Threaded ones that have not finished
    // get their pending steps run outside the lock, and the scan repeats until none is left
    // running.
    for (;;) {
        std::vector<TGIFPainter*> threaded;
        {
            std::lock_guard<std::mutex> lock(FPainters->Lock());
            auto& items = FPainters->Items();
            for (auto it = items.rbegin(); it != items.rend(); ++it) {
                (*it)->Stop();
                if ((*it)->Threaded() && !(*it)->Finished())
                    threaded.push_back(*it);
            }
        }
        if (threaded.empty())
            break;
        for (TGIFPainter* painter : threaded)
            painter->RunPendingStepsAndPause();
    }
    FreeBitmap();
}

void TGIFImage::SetDrawFlags(TDrawFlags value)
{
    // The same flags cause no redraw and no notification.
    if (value == FDrawOptions)
        return;
    StopDraw();
    FDrawOptions = value;
    Changed(this);
}

bool TGIFImage::DoDither() const
{
    // For example, Dither with DitherOnLowColor gives false while AutoDitherNeeded is false.
    return HasDrawFlag(FDrawOptions, TDrawFlag::Dither)
           && (!HasDrawFlag(FDrawOptions, TDrawFlag::DitherOnLowColor) || AutoDitherNeeded);
}

int TGIFImage::GetWidth() const
{
    return FHeader->Width();
}
int TGIFImage::GetHeight() const
{
    return FHeader->Height();
}

void TGIFImage::SetWidth(int value)
{
    // Every frame must still fit. For example, a frame with Left 10 and Width 50 makes 59 throw
    // kImageWidth, while 60 passes.
    for (int i = 0; i < FImages->Count(); ++i) {
        const TGIFSubImage* f = FImages->SubImages(i);
        if (f->Left() + f->Width() > value)
            throw GIFException(GIFMsg::kImageWidth);
    }
    if (value < 0 || value > 0xFFFF)
        throw GIFException(GIFMsg::kImageDimensions);
    // An unchanged width keeps the bitmap and sends no change notice.
    if (value == GetWidth())
        return;
    FHeader->SetWidth(value);
    FreeBitmap();  // a painter may be drawing into it
    Changed(this);
}

void TGIFImage::SetHeight(int value)
{
    for (int i = 0; i < FImages->Count(); ++i) {
        const TGIFSubImage* f = FImages->SubImages(i);
        if (f->Top() + f->Height() > value)
            throw GIFException(GIFMsg::kImageHeight);
    }
    if (value < 0 || value > 0xFFFF)
        throw GIFException(GIFMsg::kImageDimensions);
    if (value == GetHeight())
        return;
    FHeader->SetHeight(value);
    FreeBitmap();
    Changed(this);
}

// A frame of another document is moved here, with its extensions.
int TGIFImage::Add(TGIFSubImage* frame)
{
    if (!frame)
        throw GIFException(GIFMsg::kUnsupportedClass);
    // The frame is taken out of its old document's list, then the frame, its extension list and
    // each extension are pointed at this document.
    if (frame->FImage != this) {
        if (frame->FImage)
            frame->FImage->Images().Remove(frame);
        frame->FImage = this;
        frame->FExtensions->FImage = this;
        for (TGIFItem* ext : frame->FExtensions->FItems)
            ext->FImage = this;
    }
    // A frame already listed here keeps its index and is not added twice.
    const int index = FImages->IndexOf(frame) >= 0 ? FImages->IndexOf(frame) : FImages->Add(frame);
    FreeBitmap();
    Changed(this);
    return index;
}

void TGIFImage::Assign(std::nullptr_t)
{
    Clear();
}

void TGIFImage::Assign(const TBitmap* source)
{
    Clear();
    if (source)
        Add(*source);
}

void TGIFImage::AssignTo(TBitmap& dest)
{
    // With no composite bitmap, dest becomes an empty bitmap.
    const TBitmap* composite = GetBitmap();
    dest = composite ? *composite : TBitmap();
}

// Copies the other document's content and display settings; the coding settings
// (QuantizeBits, PixelCoding, SpeedPercent) stay this document's. The source's handlers serve
// only during the copy.
void TGIFImage::Assign(const TGIFImage* source)
{
    // Without this guard, Clear would empty the source before the copy.
    if (source == this)
        return;
    Clear();
    if (!source)
        return;
    // Only the source's progress and warning handlers are borrowed; both are cleared on every exit
    // below.
    OnProgress = source->OnProgress;
    OnWarning = source->OnWarning;
    try {
        Progress(this, TProgressStage::Starting, 0, false, GIFMsg::kCopying);
        FHeader->Assign(source->Header());
        PaintBackground = source->PaintBackground;
        FDrawOptions = source->FDrawOptions;
        ReductionMethod = source->ReductionMethod;
        DitherMethod = source->DitherMethod;
        ShownFrame = source->ShownFrame;
        OnPlayStart = source->OnPlayStart;
        OnFramePaint = source->OnFramePaint;
        OnFramePainted = source->OnFramePainted;
        OnPassStart = source->OnPassStart;
        OnPlayEnd = source->OnPlayEnd;
        const int total = source->Images().Count();
        for (int i = 0; i < total; ++i) {
            // The unique_ptr frees the frame if Assign throws; ownership passes to the list only
            // after the copy succeeds.
            auto frame = std::make_unique<TGIFSubImage>(this);
            frame->Assign(source->Images().SubImages(i));
            Add(frame.release());
            // The product is 64-bit so it cannot overflow. For example, with 4 frames the first
            // step reports 25.
            Progress(this, TProgressStage::Running, int(int64_t(i + 1) * 100 / total), false,
                     GIFMsg::kCopying);
        }
        // The header only grows to cover each frame's bounds, never shrinks. For example, a
        // 100-wide screen with a frame whose right edge is 120 becomes 120 wide.
        for (int i = 0; i < FImages->Count(); ++i) {
            const TRect b = FImages->SubImages(i)->GetBounds();
            if (b.Right > FHeader->Width())
                FHeader->SetWidth(b.Right);
            if (b.Bottom > FHeader->Height())
                FHeader->SetHeight(b.Bottom);
        }
        Progress(this, TProgressStage::Ending, 100, false, GIFMsg::kCopying);
    } catch (...) {
        Progress(this, TProgressStage::Ending, 0, false, GIFMsg::kCopying);
        OnProgress = nullptr;
        OnWarning = nullptr;
        throw;
    }
    OnProgress = nullptr;
    OnWarning = nullptr;
}

// The first frame that needs 89a decides; the header's own needs are not consulted.
TGIFVersion TGIFImage::GetVersion() const
{
    // A document with no frames has no version.
    if (FImages->Count() == 0)
        return TGIFVersion::Unknown;
    TGIFVersion version = TGIFVersion::GIF87a;
    // The loop stops at the first frame that needs 89a, since no version is higher.
    for (int i = 0; i < FImages->Count() && version != TGIFVersion::GIF89a; ++i)
        version = std::max(version, FImages->SubImages(i)->GetVersion());
    return version;
}

int TGIFImage::GetBitsPerPixel() const
{
    // This is the largest bit depth among the global table and every frame.
    int bits = FHeader->ColorMap().GetBitsPerPixel();
    for (int i = 0; i < FImages->Count(); ++i)
        bits = std::max(bits, FImages->SubImages(i)->GetBitsPerPixel());
    return bits;
}

int TGIFImage::GetColorResolution() const
{
    // This is one less than the global table's bit depth, so an 8-bit table gives 7, raised by any
    // frame with a higher resolution.
    int resolution = FHeader->ColorMap().GetBitsPerPixel() - 1;
    for (int i = 0; i < FImages->Count(); ++i)
        resolution = std::max(resolution, FImages->SubImages(i)->GetColorResolution());
    return resolution;
}

TColor TGIFImage::GetBackgroundColor()
{
    return FHeader->GetBackgroundColor();
}

void TGIFImage::Warning(const void* sender, int severity, const std::string& message)
{
    // With no handler set, warnings are dropped without effect.
    if (OnWarning)
        OnWarning(sender, severity, message);
}

void TGIFImage::Progress(const void* sender, TProgressStage stage, int percentDone, bool redrawNow,
                         const std::string& message)
{
    if (OnProgress)
        OnProgress(sender, stage, percentDone, redrawNow, message);
}

void TGIFImage::Changed(const void* sender)
{
    if (OnChange)
        OnChange(sender);
}
