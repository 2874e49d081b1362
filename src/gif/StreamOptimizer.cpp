// The size optimisation while the frames arrive: frames coded once their table is settled.
#include "StreamOptimizer.h"

#include <algorithm>
#include <stdexcept>

#include "GIFExtensions.h"
#include "ParallelFrames.h"

// FFinal only grows: each final frame raises it to its index + 1, and CodeFinalFrames codes
// everything below it.
TStreamOptimizer::TStreamOptimizer(TGIFImage& doc, int width, int height, int tolerance,
                                   const TOptimizeWindow& window)
    : FDoc(doc)
    , FWindow(window)
    , FOptimizer(std::make_unique<TFrameOptimizer>(doc, width, height, tolerance))
{
    // Frames are made final in index order.
    FOptimizer->OnFrameFinal = [this](int index, TGIFSubImage&) { FFinal = std::max(FFinal, index + 1); };
}

TStreamOptimizer::~TStreamOptimizer() = default;

void TStreamOptimizer::Add(std::vector<TColor>& screen, int delay)
{
    if (FFinished)
        throw std::logic_error("Frames added after the animation was finished");
    FOptimizer->Add(screen, delay);
    CountNewFrames();
    // The frames added whose table is not final yet; their pixels are what FOpenBytes counts.
    const int open = FDoc.Images().Count() - FFinal;
    // Once the window's pixel bytes or frame count are passed, the optimiser settles the table, so
    // that later frames can become final and be coded.
    if (open > 0 && (FOpenBytes > FWindow.PixelBytes || open >= FWindow.Frames))
        FOptimizer->SettleTables();
    CodeFinalFrames(false);
}

int TStreamOptimizer::Finish(bool parallel)
{
    if (FFinished)
        throw std::logic_error("The animation was finished already");
    FFinished = true;
    FOptimizer->Finish();
    CountNewFrames();
    // After Finish, every frame counts as final, so the code below codes all frames still open.
    FFinal = FDoc.Images().Count();
    CodeFinalFrames(parallel);
    return FCoded;
}

std::vector<uint8_t> TStreamOptimizer::HeaderBytes()
{
    // HeaderBytes throws before Finish, since the global table may still change until then.
    if (!FFinished || FDoc.GetVersion() == TGIFVersion::Unknown)
        throw GIFException(GIFMsg::kUnsupportedVersion);
    TGIFMemoryStream header;
    FDoc.Header().SaveToStream(header);
    return std::move(header.Data());
}

void TStreamOptimizer::CountNewFrames()
{
    // FCounted makes each frame's pixel bytes count once, when it first appears in the document.
    for (; FCounted < FDoc.Images().Count(); ++FCounted)
        FOpenBytes += FDoc.Images().SubImages(FCounted)->DataSize();
    FPeakOpenBytes = std::max(FPeakOpenBytes, FOpenBytes);
}

// The frames made final are coded (their pixel data compressed) and let go, in index order.
void TStreamOptimizer::CodeFinalFrames(bool parallel)
{
    // The frames from FCoded up to FFinal are the ones made final since the last call.
    const int first = FCoded, count = FFinal - FCoded;
    if (count <= 0)
        return;
    // The loop block goes into frame 0 before that frame is coded, so it is part of that frame's
    // bytes; it is added only once, since frame 0 is coded only once.
    if (first == 0 && LoopCount >= 0)
        AddLoopBlock(*FDoc.Images().SubImages(0), LoopCount);
    std::vector<TGIFMemoryStream> coded(static_cast<size_t>(count));
    ForEachFrame(count, parallel && count > 1,
                 [&](int k) { FDoc.Images().SubImages(first + k)->SaveToStream(coded[size_t(k)]); });
    // The callback runs serially here, in index order, on the calling thread, even when the frames
    // were coded in parallel.
    for (int k = 0; k < count; ++k) {
        TGIFSubImage& frame = *FDoc.Images().SubImages(first + k);
        // Subtracted before FreeImage, while DataSize still gives the pixel bytes counted on
        // arrival.
        FOpenBytes -= frame.DataSize();
        frame.FreeImage();
        ++FCoded;
        if (OnFrameCoded)
            OnFrameCoded(first + k, std::move(coded[size_t(k)].Data()));
    }
}
