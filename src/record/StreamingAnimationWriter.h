#pragma once
// Writes an animation while it is being recorded: each picture handed over is
// reduced and encoded by worker threads (below normal priority, see TStreamingLimits) and only its
// encoded bytes are kept. Finish then writes header, frames, the reversal
// frames (the encoded bytes of their forward twins) and trailer to a
// temporary file beside the target and renames it: the same bytes
// BuildAnimation writes for the same pictures.
//
// With OptimizeForSize the reduced frames pass, in order, through the size
// optimisation as they come (see RecordingOptimizer.h); the file is the one
// BuildAnimation writes as long as the frames' shared table is chosen within
// the window of Limits, and shows the same pictures otherwise.
//
//   TStreamingAnimationWriter writer(fileName, W, H, options);
//   for (...) writer.Add(std::move(picture));   // waits while the queue is full
//   writer.Finish([](int pending, int total) { ... });
//
// Destroying a writer that has not finished stops its workers and leaves
// neither the file nor a temporary file behind.
#include <QString>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "AnimationBuilder.h"
#include "EncodedFrameStore.h"
#include "GIFBitmap.h"
#include "StreamOptimizer.h"

class TRecordingOptimizer;

struct TStreamingLimits {
    size_t QueueBytes = 64u << 20;    // pictures waiting for a worker, at least two
    size_t MemoryBudget = 32u << 20;  // encoded frames kept in memory, the rest spill to disk
    int Workers = 0;                  // 0: one per core, at most 8
    // Workers below normal priority, giving way to the window and the camera; a command-line
    // encode has neither and runs at the priority it was started with.
    bool LowerPriority = true;
    TOptimizeWindow Window{};  // with OptimizeForSize: frames whose table is still open
};

// The limits a recording runs with: optimised frames wait after reduction for their turn in
// the optimiser, so fewer pictures are let in flight, keeping the memory of an HD recording low
// when the machine falls behind.
TStreamingLimits RecordingLimits(const TAnimationOptions& options);

// pending: pictures handed over and not yet encoded; total: pictures handed over.
using TPendingProgress = std::function<void(int pending, int total)>;

class TStreamingAnimationWriter {
public:
    // Raises std::invalid_argument for a speed of 0 or less or an invalid size.
    TStreamingAnimationWriter(const QString& fileName, int width, int height,
                              const TAnimationOptions& options, const TStreamingLimits& limits = {});
    ~TStreamingAnimationWriter();
    TStreamingAnimationWriter(const TStreamingAnimationWriter&) = delete;
    TStreamingAnimationWriter& operator=(const TStreamingAnimationWriter&) = delete;

    // Queues a Width x Height picture as the next frame. Waits while the queue
    // is full: no picture is ever dropped. Raises the first error a worker met
    // (the file cannot be written then) and std::invalid_argument for a
    // picture of another size.
    void Add(TBitmap picture);
    int Added() const;
    int Pending() const;

    // Waits for the workers, calling progress on this thread whenever the
    // number still pending changes, then writes the file. Returns the frames
    // in the file. Raises std::invalid_argument when no picture was added,
    // the workers' first error, or the file's; nothing is left on disk then.
    int Finish(const TPendingProgress& progress = nullptr);

    // Finish in two halves, so that a file that cannot be written does not cost the
    // recording: FinishEncoding waits for the workers (raising their first error) and returns
    // the frames the file will hold; WriteFile may then be called again with another name
    // after it failed.
    int FinishEncoding(const TPendingProgress& progress = nullptr);
    void WriteFile(const QString& fileName);

    // Where the encoded frames are (for measurements).
    const TEncodedFrameStore& Store() const { return FStore; }
    // With OptimizeForSize: the most pixels held at once of frames not yet coded, and the
    // frames kept for the reversal; null otherwise.
    const TRecordingOptimizer* Optimizer() const { return FOptimizer.get(); }

private:
    struct TJob {
        int Index;
        TBitmap Picture;
    };
    void Work();
    void StopWorkers();
    void RethrowWorkerError();

    QString FFileName;
    int FWidth, FHeight;
    TAnimationOptions FOptions;
    size_t FQueueCapacity;
    TEncodedFrameStore FStore;
    std::unique_ptr<TRecordingOptimizer> FOptimizer;
    int FFileFrames = 0;

    mutable std::mutex FLock;
    std::condition_variable FWorkReady;  // a job was queued, or the queue closed
    std::condition_variable FJobDone;    // a job finished or failed
    std::deque<TJob> FQueue;
    int FAdded = 0;
    int FDone = 0;
    bool FClosed = false;
    bool FEncoded = false;
    bool FLowerPriority = true;
    std::exception_ptr FError;
    std::vector<uint8_t> FHeader;
    std::vector<std::thread> FWorkers;
};
