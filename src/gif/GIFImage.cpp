// The document: defaults, size, frames, version selection, copying and notifications; reading
// and writing it are in GIFReader.cpp and GIFWriter.cpp.
#include "GIFImage.h"

#include <algorithm>

#include "GIFPainter.h"

bool AutoDitherNeeded = false;  // true-colour screens are the rule here
const TGIFImageDefaults GIFImageDefaults{};

TGIFImage::TGIFImage()
    : FImages(std::make_unique<TGIFImageList>(this))
    , FHeader(std::make_unique<TGIFHeader>(this))
    , FPainters(std::make_unique<TGIFPainterList>())
    , FDrawOptions(GIFImageDefaults.DrawFlags)
{
    ReductionMethod = GIFImageDefaults.ReductionMethod;
    QuantizeBits = GIFImageDefaults.QuantizeBits;
    DitherMethod = GIFImageDefaults.DitherMethod;
    PixelCoding = GIFImageDefaults.PixelCoding;
    SpeedPercent = GIFImageDefaults.SpeedPercent;
    ShownFrame = GIFImageDefaults.ShownFrame;
    PaintBackground = GIFImageDefaults.PaintBackground;
    Clear();
}

TGIFImage::~TGIFImage()
{
    PaintStop();
    {
        // Painters that are still listed (not started, or run in place) forget the document.
        std::lock_guard<std::mutex> Lock(FPainters->Lock());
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
    StopActivePainter();
    FCompositeCanvas.reset();
    FBitmap.reset();
}

void TGIFImage::PaintStop()
{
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

void TGIFImage::SetDrawFlags(TDrawFlags Value)
{
    if (Value == FDrawOptions)
        return;
    StopDraw();
    FDrawOptions = Value;
    Changed(this);
}

bool TGIFImage::DoDither() const
{
    return HasDrawFlag(FDrawOptions, dfDither)
           && (!HasDrawFlag(FDrawOptions, dfDitherOnLowColor) || AutoDitherNeeded);
}

int TGIFImage::GetWidth() const
{
    return FHeader->Width();
}
int TGIFImage::GetHeight() const
{
    return FHeader->Height();
}

void TGIFImage::SetWidth(int Value)
{
    for (int i = 0; i < FImages->Count(); ++i) {
        const TGIFSubImage* F = FImages->SubImages(i);
        if (F->Left() + F->Width() > Value)
            throw GIFException(GIFMsg::ImageWidth);
    }
    if (Value < 0 || Value > 0xFFFF)
        throw GIFException(GIFMsg::ImageDimensions);
    if (Value == GetWidth())
        return;
    FHeader->SetWidth(Value);
    FreeBitmap();  // a painter may be drawing into it
    Changed(this);
}

void TGIFImage::SetHeight(int Value)
{
    for (int i = 0; i < FImages->Count(); ++i) {
        const TGIFSubImage* F = FImages->SubImages(i);
        if (F->Top() + F->Height() > Value)
            throw GIFException(GIFMsg::ImageHeight);
    }
    if (Value < 0 || Value > 0xFFFF)
        throw GIFException(GIFMsg::ImageDimensions);
    if (Value == GetHeight())
        return;
    FHeader->SetHeight(Value);
    FreeBitmap();
    Changed(this);
}

// A frame of another document is moved here, with its extensions.
int TGIFImage::Add(TGIFSubImage* Frame)
{
    if (!Frame)
        throw GIFException(GIFMsg::UnsupportedClass);
    if (Frame->FImage != this) {
        if (Frame->FImage)
            Frame->FImage->Images().Remove(Frame);
        Frame->FImage = this;
        Frame->FExtensions->FImage = this;
        for (TGIFItem* Ext : Frame->FExtensions->FItems)
            Ext->FImage = this;
    }
    const int Index = FImages->IndexOf(Frame) >= 0 ? FImages->IndexOf(Frame) : FImages->Add(Frame);
    FreeBitmap();
    Changed(this);
    return Index;
}

void TGIFImage::Assign(std::nullptr_t)
{
    Clear();
}

void TGIFImage::Assign(const TBitmap* Source)
{
    Clear();
    if (Source)
        Add(*Source);
}

void TGIFImage::AssignTo(TBitmap& Dest)
{
    const TBitmap* Composite = GetBitmap();
    Dest = Composite ? *Composite : TBitmap();
}

// Copies the other document's content and display settings; the coding settings
// (QuantizeBits, PixelCoding, SpeedPercent) stay this document's. The source's handlers serve
// only during the copy.
void TGIFImage::Assign(const TGIFImage* Source)
{
    if (Source == this)
        return;
    Clear();
    if (!Source)
        return;
    OnProgress = Source->OnProgress;
    OnWarning = Source->OnWarning;
    try {
        Progress(this, psStarting, 0, false, GIFMsg::Copying);
        FHeader->Assign(Source->Header());
        PaintBackground = Source->PaintBackground;
        FDrawOptions = Source->FDrawOptions;
        ReductionMethod = Source->ReductionMethod;
        DitherMethod = Source->DitherMethod;
        ShownFrame = Source->ShownFrame;
        OnPlayStart = Source->OnPlayStart;
        OnFramePaint = Source->OnFramePaint;
        OnFramePainted = Source->OnFramePainted;
        OnPassStart = Source->OnPassStart;
        OnPlayEnd = Source->OnPlayEnd;
        const int Total = Source->Images().Count();
        for (int i = 0; i < Total; ++i) {
            auto Frame = std::make_unique<TGIFSubImage>(this);
            Frame->Assign(Source->Images().SubImages(i));
            Add(Frame.release());
            Progress(this, psRunning, int(int64_t(i + 1) * 100 / Total), false, GIFMsg::Copying);
        }
        for (int i = 0; i < FImages->Count(); ++i) {
            const TRect B = FImages->SubImages(i)->GetBounds();
            if (B.Right > FHeader->Width())
                FHeader->SetWidth(B.Right);
            if (B.Bottom > FHeader->Height())
                FHeader->SetHeight(B.Bottom);
        }
        Progress(this, psEnding, 100, false, GIFMsg::Copying);
    } catch (...) {
        Progress(this, psEnding, 0, false, GIFMsg::Copying);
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
    if (FImages->Count() == 0)
        return gvUnknown;
    TGIFVersion Version = gv87a;
    for (int i = 0; i < FImages->Count() && Version != gv89a; ++i)
        Version = std::max(Version, FImages->SubImages(i)->GetVersion());
    return Version;
}

int TGIFImage::GetBitsPerPixel() const
{
    int Bits = FHeader->ColorMap().GetBitsPerPixel();
    for (int i = 0; i < FImages->Count(); ++i)
        Bits = std::max(Bits, FImages->SubImages(i)->GetBitsPerPixel());
    return Bits;
}

int TGIFImage::GetColorResolution() const
{
    int Resolution = FHeader->ColorMap().GetBitsPerPixel() - 1;
    for (int i = 0; i < FImages->Count(); ++i)
        Resolution = std::max(Resolution, FImages->SubImages(i)->GetColorResolution());
    return Resolution;
}

TColor TGIFImage::GetBackgroundColor()
{
    return FHeader->GetBackgroundColor();
}

void TGIFImage::Warning(const void* Sender, int Severity, const std::string& Message)
{
    if (OnWarning)
        OnWarning(Sender, Severity, Message);
}

void TGIFImage::Progress(const void* Sender, TProgressStage Stage, int PercentDone, bool RedrawNow,
                         const std::string& Message)
{
    if (OnProgress)
        OnProgress(Sender, Stage, PercentDone, RedrawNow, Message);
}

void TGIFImage::Changed(const void* Sender)
{
    if (OnChange)
        OnChange(Sender);
}
