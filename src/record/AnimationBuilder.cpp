/*
 * Turns captured frames into a GIF document and writes it to a stream. BuildAnimation checks the
 * speed, the size and the frames, then passes the work to BuildOptimizedAnimation when size
 * optimisation is on. Otherwise it adds one sub-image per frame, then the reversal copies, the
 * delay of every sub-image, the loop block and the save, and reports each stage through progress.
 * With Parallel set, TOrderedPool reduces frames on worker threads while the calling thread adds
 * them to the document in capture order, so the document is only touched on that thread.
 */
#include "AnimationBuilder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "ColorReduction.h"
#include "GIFImage.h"

namespace {

// Runs Job(i) for every i in [0, Count) on a few worker threads and calls
// Ready(i) on the calling thread strictly in index order, each as soon as job
// i is done. The first error (in index order) stops the pool and is rethrown.
class TOrderedPool {
public:
    // Starts between 2 and 8 workers, never more than there are jobs; with a count of 0 no thread
    // starts.
    TOrderedPool(int count, std::function<void(int)> job)
        : FJob(std::move(job))
        , FDone(size_t(count), 0)
        , FErrors(size_t(count))
        , FCount(count)
    {
        const int workers = std::clamp(int(std::thread::hardware_concurrency()), 2, 8);
        for (int t = 0; t < std::min(workers, count); ++t)
            FThreads.emplace_back([this] { Work(); });
    }
    ~TOrderedPool()
    {
        // Setting FStop lets each worker finish only its current job before the join. This also
        // runs after ForEachInOrder throws, so no thread outlives the captured job.
        FStop = true;
        for (std::thread& t : FThreads)
            t.join();
    }

    void ForEachInOrder(const std::function<void(int)>& ready)
    {
        for (int i = 0; i < FCount; ++i) {
            {
                std::unique_lock<std::mutex> lock(FMutex);
                // Waits for job i alone, even when later jobs have already finished; this is what
                // keeps ready calls in strict index order.
                FCond.wait(lock, [&] { return FDone[size_t(i)] != 0; });
            }
            if (FErrors[size_t(i)]) {
                // Stops workers from taking new indexes, and ready is not called for i or any
                // later index.
                FStop = true;
                std::rethrow_exception(FErrors[size_t(i)]);
            }
            ready(i);
        }
    }

private:
    void Work()
    {
        // FNext gives each index to exactly one worker. FStop is checked before each new job, so
        // after a stop the remaining indexes are skipped.
        for (int i = FNext++; i < FCount && !FStop; i = FNext++) {
            try {
                FJob(i);
            } catch (...) {
                // A failure is stored rather than thrown. The index is still marked done, so
                // ForEachInOrder wakes up and rethrows it.
                FErrors[size_t(i)] = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(FMutex);
            FDone[size_t(i)] = 1;
            FCond.notify_all();
        }
    }

    std::function<void(int)> FJob;
    std::vector<char> FDone;
    std::vector<std::exception_ptr> FErrors;
    int FCount;
    std::atomic<int> FNext{0};
    std::atomic<bool> FStop{false};
    std::mutex FMutex;
    std::condition_variable FCond;
    std::vector<std::thread> FThreads;
};

}  // namespace

int AnimationFrameDelay(double fps)
{
    if (!(fps > 0) || !std::isfinite(fps))
        throw std::invalid_argument("Frames per second must be above 0");
    // The frame interval is a whole number of milliseconds, truncated.
    // The file holds 16 bits: a slower speed than that gets the longest delay.
    const double interval = std::trunc(1000.0 / fps);
    // Example: 15 fps gives 1000 / 15 = 66.67, truncated to 66 ms, which becomes 6 hundredths of a
    // second. The comparison comes before the int conversion, so a tiny fps whose interval is huge
    // or infinite gets 65535 instead of an overflowing cast.
    return interval >= 655360.0 ? 65535 : int(interval) / 10;
}

void SetUpAnimationDocument(TGIFImage& doc, int width, int height, const TAnimationOptions& options)
{
    doc.SetDrawFlags(kRecordingDrawFlags);
    doc.SetWidth(width);
    doc.SetHeight(height);
    doc.ReductionMethod = options.HighQuality ? TReductionMethod::OctreeSystem : TReductionMethod::Octree;
    doc.PixelCoding = options.UseLZW ? TPixelCoding::LZW : TPixelCoding::RunLength;
}

void BuildAnimation(std::vector<TBitmap>& frames, int width, int height, const TAnimationOptions& options,
                    TGIFStream& stream, const TAnimationProgress& progress)
{
    // The speed is checked first, so a bad speed throws before any frame is examined, on both
    // paths.
    const int delay = AnimationFrameDelay(options.Fps);
    if (frames.empty())
        throw std::invalid_argument("No frames to write");
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
        throw std::invalid_argument("Invalid animation size");
    for (const TBitmap& f : frames)
        if (f.Width() != width || f.Height() != height)
            throw std::invalid_argument("Every frame must have the animation's size");

    if (options.OptimizeForSize) {
        BuildOptimizedAnimation(frames, width, height, options, stream, progress);
        return;
    }

    TGIFImage doc;
    SetUpAnimationDocument(doc, width, height, options);

    const int n = int(frames.size());
    if (options.Parallel) {
        // Reducing a frame needs nothing of the document but its settings; the
        // reduced 8-bit frame imports exactly as the true-colour one would.
        std::vector<std::unique_ptr<TBitmap>> reduced(static_cast<size_t>(n));
        TOrderedPool pool(n, [&](int i) {
            reduced[size_t(i)] = ReduceAnimationFrame(frames[size_t(i)], options);
            // Each job touches only its own slots, so no lock is needed. Each source frame is
            // freed as soon as it is reduced, which leaves the caller's vector holding empty
            // bitmaps.
            frames[size_t(i)] = TBitmap();
        });
        pool.ForEachInOrder([&](int i) {
            doc.Add(*reduced[size_t(i)]);
            reduced[size_t(i)].reset();
            ReportAnimationStep(progress, TAnimationStep::Combine, i + 1, n);
        });
    } else {
        for (int i = 0; i < n; ++i) {
            // The sequential path reduces a frame only when best colours or a palette below 256 is
            // asked for; otherwise it adds the true-colour frame directly.
            if (options.BestColors || options.Colors < 256)
                doc.Add(*ReduceAnimationFrame(frames[size_t(i)], options));
            else
                doc.Add(frames[size_t(i)]);
            frames[size_t(i)] = TBitmap();
            ReportAnimationStep(progress, TAnimationStep::Combine, i + 1, n);
        }
    }

    if (options.Reversal) {
        // Example with 5 frames: k runs 4, 3, 2 and copies sub-images 3, 2, 1, giving the order 0
        // 1 2 3 4 3 2 1, so neither the last nor the first frame is repeated. With 2 frames or
        // fewer, nothing is added.
        for (int k = n - 1; k >= 2; --k) {
            // Frame k (from 1) rendered back: its reduced bitmap, re-imported as is.
            const TBitmap* earlier = doc.Images().SubImages(k - 1)->GetBitmap();
            if (!earlier)
                throw GIFException(GIFMsg::kEmptyImage);
            const TBitmap copy(*earlier);
            doc.Add(copy);
            ReportAnimationStep(progress, TAnimationStep::CombineReversal, k, 0);
        }
    }

    // This runs after the reversal loop so that the copies get the delay too.
    for (int i = 0; i < doc.Images().Count(); ++i) {
        ControlOf(*doc.Images().SubImages(i)).SetDelay(delay);
    }
    ReportAnimationStep(progress, TAnimationStep::SetDelay, 0, 0);

    if (options.Loop) {
        AddLoopBlock(*doc.Images().SubImages(0), 0);
        ReportAnimationStep(progress, TAnimationStep::SetLoops, 0, 0);
    }

    ReportAnimationStep(progress, TAnimationStep::Saving, 0, 0);
    if (options.Parallel)
        SaveFramesInParallel(doc, stream, true);
    else
        doc.SaveToStream(stream);
}
