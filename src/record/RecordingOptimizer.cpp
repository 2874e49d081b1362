#include "RecordingOptimizer.h"

#include <array>
#include <stdexcept>

#include "FrameWorker.h"
#include <utility>

TRecordingOptimizer::TRecordingOptimizer(const QString& Target, int Width, int Height,
                                         const TAnimationOptions& Options, TEncodedFrameStore& Store,
                                         const TOptimizeWindow& Window, size_t ReversalBudget)
    : FWidth(Width)
    , FHeight(Height)
    , FOptions(Options)
    , FDelay(AnimationFrameDelay(Options.Fps))
    , FStore(Store)
    , FReversal(Target, ReversalBudget)
    , FSteadier(Options.OptimizeTolerance)
    , FReduction(Options)
    , FStream(FDoc, Width, Height, Options.OptimizeTolerance, Window)
{
    SetUpAnimationDocument(FDoc, Width, Height, Options);
    FStream.LoopCount = Options.Loop ? 0 : -1;
    FStream.OnFrameCoded = [this](int index, std::vector<uint8_t> bytes) {
        FStore.Put(index, std::move(bytes));
    };
}

TRecordingOptimizer::~TRecordingOptimizer() = default;

void TRecordingOptimizer::Prepare(TBitmap& Picture)
{
    FSteadier.Steady(Picture);
}

void TRecordingOptimizer::Reduce(int Index, TBitmap& Picture)
{
    std::unique_ptr<TBitmap> reduced;
    if (Index == 0) {
        std::unique_lock<std::mutex> lock(FFirstLock);
        try {
            reduced = FReduction.ReduceFirst(Picture);
            FFirst = TFirst::Done;
        } catch (...) {
            FFirst = TFirst::Failed;
            FFirstDone.notify_all();
            throw;
        }
        FFirstDone.notify_all();
    } else {
        // Only with a tolerance do later frames look at the first one's palette.
        if (FOptions.OptimizeTolerance > 0) {
            std::unique_lock<std::mutex> lock(FFirstLock);
            FFirstDone.wait(lock, [&] { return FFirst != TFirst::Waiting; });
            if (FFirst == TFirst::Failed)
                throw std::runtime_error("The first frame could not be reduced");
        }
        reduced = FReduction.ReduceLater(Picture);
    }
    Picture = TBitmap();
    if (FOptions.Reversal && Index >= 1)
        KeepForReversal(Index, *reduced);
    {
        std::lock_guard<std::mutex> lock(FOrderLock);
        FReady.emplace(Index, std::move(reduced));
        if (FDraining)
            return;  // the worker passing frames through takes this one too
        FDraining = true;
    }
    Drain();
}

// Passes the frames ready, in order, through the optimiser, until the next one is not ready.
void TRecordingOptimizer::Drain()
{
    for (;;) {
        std::unique_ptr<TBitmap> frame;
        {
            std::lock_guard<std::mutex> lock(FOrderLock);
            const auto next = FReady.find(FNext);
            if (next == FReady.end()) {
                FDraining = false;
                return;
            }
            frame = std::move(next->second);
            FReady.erase(next);
            ++FNext;
        }
        try {
            ScreenOf(*frame, FScreen);
            frame.reset();
            FStream.Add(FScreen, FDelay);
        } catch (...) {
            std::lock_guard<std::mutex> lock(FOrderLock);
            FDraining = false;
            throw;
        }
        ++FOptimized;
    }
}

// The reduced frame as a small file of its own: its pixels come back exactly when decoded.
void TRecordingOptimizer::KeepForReversal(int Index, const TBitmap& Reduced)
{
    TGIFImage doc;
    SetUpAnimationDocument(doc, FWidth, FHeight, FOptions);
    doc.PixelCoding = pcLZW;
    doc.Add(Reduced);
    TGIFMemoryStream bytes;
    doc.SaveToStream(bytes);
    FReversal.Put(Index, std::move(bytes.Data()));
}

// Frame Index as kept for the reversal, decoded into Screen.
void TRecordingOptimizer::DecodeReversal(int Index, std::vector<TColor>& Screen)
{
    TGIFMemoryStream bytes;
    FReversal.WriteTo(Index, bytes);
    bytes.Seek(0, soBeginning);
    TGIFImage doc;
    doc.LoadFromStream(bytes);
    if (doc.Images().Count() != 1)
        throw GIFException(GIFMsg::EmptyImage);
    TGIFSubImage& frame = *doc.Images().SubImages(0);
    const TGIFColorMap* map = frame.GetActiveColorMap();
    if (!map || !frame.Data() || frame.Width() != FWidth || frame.Height() != FHeight)
        throw GIFException(GIFMsg::EmptyImage);
    std::array<TColor, 256> colors{};
    for (int i = 0; i < map->Count() && i < 256; ++i)
        colors[size_t(i)] = RGB2Color(map->Entry(i));
    Screen.resize(frame.DataSize());
    const uint8_t* data = frame.Data();
    for (size_t i = 0; i < Screen.size(); ++i)
        Screen[i] = colors[data[i]];
}

// Frames n-1 down to 2 (from 1) once more: each is frame k-1 counted from 0. The next one is
// decoded on a second thread while the optimiser takes this one.
void TRecordingOptimizer::AddReversalFrames(int Count)
{
    if (Count < 3)
        return;
    std::vector<TColor> next;
    TFrameWorker decoder;
    decoder.Start([&] { DecodeReversal(Count - 2, next); });
    for (int k = Count - 1; k >= 2; --k) {
        decoder.Wait();
        FScreen.swap(next);
        if (k > 2)
            decoder.Start([&, k] { DecodeReversal(k - 2, next); });
        FStream.Add(FScreen, FDelay);
    }
}

int TRecordingOptimizer::Finish(int Count)
{
    if (FOptimized.load() != Count)
        throw std::logic_error("Frames are still being reduced");
    if (Count == 0)
        throw std::invalid_argument("No frames to write");
    if (FOptions.Reversal)
        AddReversalFrames(Count);
    return FStream.Finish(FOptions.Parallel);
}
