/*
 * Turns recorded pictures into optimised frames. Each picture is steadied on the adding thread and
 * reduced on a worker, then parked in FReady until every earlier frame has arrived. Whichever
 * worker finds the next index ready feeds the run, in order, to FStream, whose coded frames FStore
 * keeps by index. With a tolerance, frame 0's reduction gates all later ones. For the reversal,
 * reduced frames from index 1 on are kept as one-frame documents and decoded again in Finish.
 */
#include "RecordingOptimizer.h"

#include <array>
#include <stdexcept>

#include "FrameWorker.h"
#include <utility>

TRecordingOptimizer::TRecordingOptimizer(const QString& target, int width, int height,
                                         const TAnimationOptions& options, TEncodedFrameStore& store,
                                         const TOptimizeWindow& window, size_t reversalBudget)
    : FWidth(width)
    , FHeight(height)
    , FOptions(options)
    , FDelay(AnimationFrameDelay(options.Fps))
    , FStore(store)
    , FReversal(target, reversalBudget)
    , FSteadier(options.OptimizeTolerance)
    , FReduction(options)
    , FStream(FDoc, width, height, options.OptimizeTolerance, window)
{
    SetUpAnimationDocument(FDoc, width, height, options);
    FStream.LoopCount = options.Loop ? 0 : -1;
    // Called during FStream's Add and Finish; filing by index makes the order of arrival
    // irrelevant.
    FStream.OnFrameCoded = [this](int index, std::vector<uint8_t> bytes) {
        FStore.Put(index, std::move(bytes));
    };
}

TRecordingOptimizer::~TRecordingOptimizer() = default;

void TRecordingOptimizer::Prepare(TBitmap& picture)
{
    FSteadier.Steady(picture);
}

void TRecordingOptimizer::Reduce(int index, TBitmap& picture)
{
    std::unique_ptr<TBitmap> reduced;
    if (index == 0) {
        // The lock is held through ReduceFirst and both paths notify, so no waiter sleeps forever;
        // Failed makes waiting frames throw instead of reducing without the first palette.
        std::unique_lock<std::mutex> lock(FFirstLock);
        try {
            reduced = FReduction.ReduceFirst(picture);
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
            // This blocks every worker that took a later frame, which is why frame 0 must be among
            // the first pictures taken.
            FFirstDone.wait(lock, [&] { return FFirst != TFirst::Waiting; });
            if (FFirst == TFirst::Failed)
                throw std::runtime_error("The first frame could not be reduced");
        }
        reduced = FReduction.ReduceLater(picture);
    }
    // The full picture is released as soon as its reduced copy exists.
    picture = TBitmap();
    // Index 0 is never kept: the reversal plays indexes n-2 down to 1.
    if (FOptions.Reversal && index >= 1)
        KeepForReversal(index, *reduced);
    {
        std::lock_guard<std::mutex> lock(FOrderLock);
        FReady.emplace(index, std::move(reduced));
        // Only one worker drains at a time; the active drainer rechecks FReady under this lock
        // before stopping, so it cannot miss this frame.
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
                // Cleared under the same lock as the lookup, so a frame emplaced after this check
                // finds FDraining false and its own Reduce drains it.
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
            // Without this, no later Reduce would ever drain again; FNext has already moved past
            // the failed frame.
            FDraining = false;
            throw;
        }
        ++FOptimized;
    }
}

// The reduced frame as a small file of its own: its pixels come back exactly when decoded.
void TRecordingOptimizer::KeepForReversal(int index, const TBitmap& reduced)
{
    TGIFImage doc;
    SetUpAnimationDocument(doc, FWidth, FHeight, FOptions);
    doc.PixelCoding = TPixelCoding::LZW;
    doc.Add(reduced);
    TGIFMemoryStream bytes;
    doc.SaveToStream(bytes);
    FReversal.Put(index, std::move(bytes.Data()));
}

// Frame index as kept for the reversal, decoded into screen.
void TRecordingOptimizer::DecodeReversal(int index, std::vector<TColor>& screen)
{
    TGIFMemoryStream bytes;
    FReversal.WriteTo(index, bytes);
    bytes.Seek(0, TSeekOrigin::Beginning);
    TGIFImage doc;
    doc.LoadFromStream(bytes);
    if (doc.Images().Count() != 1)
        throw GIFException(GIFMsg::kEmptyImage);
    TGIFSubImage& frame = *doc.Images().SubImages(0);
    const TGIFColorMap* map = frame.GetActiveColorMap();
    if (!map || !frame.Data() || frame.Width() != FWidth || frame.Height() != FHeight)
        throw GIFException(GIFMsg::kEmptyImage);
    // Indexes beyond the map's count read the zero-initialised entries, and any byte stays inside
    // the 256-entry table.
    std::array<TColor, 256> colors{};
    for (int i = 0; i < map->Count() && i < 256; ++i)
        colors[size_t(i)] = RGB2Color(map->Entry(i));
    screen.resize(frame.DataSize());
    const uint8_t* data = frame.Data();
    for (size_t i = 0; i < screen.size(); ++i)
        screen[i] = colors[data[i]];
}

// Frames n-1 down to 2 (from 1) once more: each is frame k-1 counted from 0. The next one is
// decoded on a second thread while the optimiser takes this one.
void TRecordingOptimizer::AddReversalFrames(int count)
{
    if (count < 3)
        return;
    std::vector<TColor> next;
    TFrameWorker decoder;
    // With count 5 the decoder fills indexes 3, 2, 1 for k = 4, 3, 2, one step ahead of the
    // optimiser.
    decoder.Start([&] { DecodeReversal(count - 2, next); });
    for (int k = count - 1; k >= 2; --k) {
        // Waiting before the swap ensures the decoder has finished writing next; the swapped-out
        // buffer is then refilled.
        decoder.Wait();
        FScreen.swap(next);
        if (k > 2)
            decoder.Start([&, k] { DecodeReversal(k - 2, next); });
        FStream.Add(FScreen, FDelay);
    }
}

int TRecordingOptimizer::Finish(int count)
{
    // A shortfall means a frame is still being reduced or draining stopped on an error.
    if (FOptimized.load() != count)
        throw std::logic_error("Frames are still being reduced");
    if (count == 0)
        throw std::invalid_argument("No frames to write");
    if (FOptions.Reversal)
        AddReversalFrames(count);
    return FStream.Finish(FOptions.Parallel);
}
