/*
 * Records a picture stream into an animation file by spreading the encoding over worker threads
 * and keeping only encoded bytes in FStore. Add validates each picture, optionally passes it
 * through the optimiser's Prepare on the caller's thread, waits for room, then queues it with its
 * index. Work pops jobs and either hands them to the optimiser's Reduce or encodes them into
 * FStore while widening the shared FHeader. FinishEncoding closes the queue, waits until FDone
 * reaches FAdded, joins the workers and fixes the frame count. WriteFile, allowed only after that,
 * writes header, frames, reversal frames and trailer. The first worker error is kept in FError and
 * raised on later calls.
 */
#include "StreamingAnimationWriter.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include "FrameEncoding.h"
#include "RecordTarget.h"
#include "RecordingOptimizer.h"

namespace {

// Workers give way to the window and the camera: ten steps nicer than the program.
void LowerThisThreadsPriority()
{
    const pid_t tid = gettid();
    // getpriority can legitimately return -1, so errno is cleared first and checked afterwards to
    // tell a failure from a niceness of -1.
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, id_t(tid));
    if (errno == 0)
        setpriority(PRIO_PROCESS, id_t(tid), std::min(current + 10, 19));
}

}  // namespace

TStreamingLimits RecordingLimits(const TAnimationOptions& options)
{
    TStreamingLimits limits;
    // A Workers value of 0 makes the constructor start one worker per core.
    limits.Workers = options.Parallel ? 0 : 1;
    if (options.OptimizeForSize)
        limits.QueueBytes = 12u << 20;
    return limits;
}

TStreamingAnimationWriter::TStreamingAnimationWriter(const QString& fileName, int width, int height,
                                                     const TAnimationOptions& options,
                                                     const TStreamingLimits& limits)
    : FFileName(fileName)
    , FWidth(width)
    , FHeight(height)
    , FOptions(options)
    , FStore(fileName, limits.MemoryBudget)
    , FLowerPriority(limits.LowerPriority)
{
    // Called only for the check it makes; its result is not used.
    AnimationFrameDelay(options.Fps);  // refuses a bad speed before anything runs
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
        throw std::invalid_argument("Invalid animation size");
    const size_t pictureBytes = size_t(width) * size_t(height) * 3;
    // With the default 64 MiB at 1920x1080 this is 67,108,864 / 6,220,800 = 10 pictures; huge
    // frames still get 2.
    FQueueCapacity = std::max<size_t>(2, limits.QueueBytes / pictureBytes);
    if (options.OptimizeForSize)
        FOptimizer = std::make_unique<TRecordingOptimizer>(fileName, width, height, options, FStore,
                                                           limits.Window, limits.MemoryBudget);
    // hardware_concurrency may return 0; the clamp below then turns that into one worker.
    int workers = limits.Workers > 0 ? limits.Workers : int(std::thread::hardware_concurrency());
    workers = std::clamp(workers, 1, 8);
    try {
        for (int i = 0; i < workers; ++i)
            FWorkers.emplace_back([this] { Work(); });
    } catch (...) {
        StopWorkers();  // the destructor will not run: end those that started
        throw;
    }
}

TStreamingAnimationWriter::~TStreamingAnimationWriter()
{
    StopWorkers();
}

void TStreamingAnimationWriter::StopWorkers()
{
    {
        std::lock_guard<std::mutex> lock(FLock);
        // Setting FError makes every worker return at once, even with jobs still queued.
        FClosed = true;
        if (!FError)
            FError = std::make_exception_ptr(std::runtime_error("The recording was abandoned"));
        FQueue.clear();
    }
    FWorkReady.notify_all();
    for (std::thread& t : FWorkers)
        if (t.joinable())
            t.join();
}

void TStreamingAnimationWriter::Add(TBitmap picture)
{
    if (picture.Width() != FWidth || picture.Height() != FHeight)
        throw std::invalid_argument("Every frame must have the animation's size");
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (FClosed)
            throw std::logic_error("Frames added after the animation was finished");
    }
    // In recording order, on this thread: the optimisation steadies noise from frame to frame.
    if (FOptimizer)
        FOptimizer->Prepare(picture);
    // Checked again under this lock, since a worker error may have arrived meanwhile.
    std::unique_lock<std::mutex> lock(FLock);
    // Optimised frames wait their turn after reduction: those count as queued too.
    FJobDone.wait(lock, [&] {
        // Example: with capacity 2, five added and three optimised, 5 - 3 is not below 2, so Add
        // waits for the optimiser.
        return FError
               || (FQueue.size() < FQueueCapacity
                   && (!FOptimizer || size_t(FAdded - FOptimizer->Optimized()) < FQueueCapacity));
    });
    RethrowWorkerError();
    // The index is taken under the lock, so frame indices follow the order of the Add calls.
    FQueue.push_back({FAdded++, std::move(picture)});
    FWorkReady.notify_one();
}

int TStreamingAnimationWriter::Added() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FAdded;
}

int TStreamingAnimationWriter::Pending() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FAdded - FDone;
}

// Called with the lock held.
void TStreamingAnimationWriter::RethrowWorkerError()
{
    if (FError)
        std::rethrow_exception(FError);
}

void TStreamingAnimationWriter::Work()
{
    // Lowered before it is named: a thread that carries the name runs at the lower priority.
    if (FLowerPriority)
        LowerThisThreadsPriority();
    pthread_setname_np(pthread_self(), "pictova-enc");
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
        FWorkReady.wait(lock, [&] { return FClosed || !FQueue.empty() || FError; });
        // When closed without an error, the workers keep going until the queue is empty.
        if (FError || FQueue.empty())
            return;  // failed, abandoned, or closed with nothing left
        TJob job = std::move(FQueue.front());
        FQueue.pop_front();
        // Wakes an Add that is waiting for room.
        FJobDone.notify_all();  // room in the queue
        // The frame is encoded without the lock held, so several workers encode at once.
        lock.unlock();
        std::exception_ptr error;
        try {
            if (FOptimizer) {
                FOptimizer->Reduce(job.Index, job.Picture);
            } else {
                TEncodedFrame frame = EncodeAnimationFrame(job.Picture, FWidth, FHeight, FOptions, job.Index);
                job.Picture = TBitmap();
                FStore.Put(job.Index, std::move(frame.Bytes));
                // FHeader is shared by all workers, so it is widened under the lock.
                std::lock_guard<std::mutex> header(FLock);
                FHeader = WiderHeader(FHeader, frame.Header);
            }
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        // Only the first error is kept; clearing the queue and waking the others makes them all
        // stop.
        if (error && !FError) {
            FError = error;
            FQueue.clear();
            FWorkReady.notify_all();
        }
        // Counted even when the job failed, so Pending still falls.
        ++FDone;
        FJobDone.notify_all();
    }
}

int TStreamingAnimationWriter::Finish(const TPendingProgress& progress)
{
    const int frames = FinishEncoding(progress);
    WriteFile(FFileName);
    return frames;
}

int TStreamingAnimationWriter::FinishEncoding(const TPendingProgress& progress)
{
    int total = 0;
    {
        std::unique_lock<std::mutex> lock(FLock);
        if (FClosed)
            throw std::logic_error("The animation was finished already");
        FClosed = true;
        FWorkReady.notify_all();
        total = FAdded;
        int shown = -1;
        for (;;) {
            const int pending = FAdded - FDone;
            // The callback runs without the lock held, so it may call Pending or Added.
            if (progress && pending != shown) {
                shown = pending;
                lock.unlock();
                progress(pending, total);
                lock.lock();
                continue;  // look again: more may have finished meanwhile
            }
            // After an error, the jobs still running are not waited for here; the join below waits
            // for them.
            if (pending == 0 || FError)
                break;
            FJobDone.wait(lock);
        }
    }
    for (std::thread& t : FWorkers)
        t.join();
    FWorkers.clear();
    {
        std::lock_guard<std::mutex> lock(FLock);
        RethrowWorkerError();
    }
    // Checked after the rethrow, so a worker's error takes precedence over this one.
    if (total == 0)
        throw std::invalid_argument("No frames to write");
    if (FOptimizer) {
        FFileFrames = FOptimizer->Finish(total);
        FHeader = FOptimizer->HeaderBytes();
    } else {
        // Five captured pictures give 5 + 3 = 8 frames, the same count WriteFile writes.
        FFileFrames = total + (FOptions.Reversal ? std::max(total - 2, 0) : 0);
    }
    FEncoded = true;
    return FFileFrames;
}

// Header, frames, the reversal frames n-1 down to 2 (counted from 1) again,
// trailer: the order BuildAnimation's document has.
void TStreamingAnimationWriter::WriteFile(const QString& fileName)
{
    if (!FEncoded)
        throw std::logic_error("The frames are not encoded yet");
    const int count = Added();
    const std::string target = QFile::encodeName(fileName).toStdString();
    // The exception path never reaches Commit, so a failed write leaves nothing at the target.
    TCheckedFileStream file(target, TFileMode::CreateSafe);
    file.WriteBuffer(FHeader.data(), FHeader.size());
    if (FOptimizer) {
        // The reversal frames were optimised as frames of their own.
        for (int i = 0; i < FFileFrames; ++i)
            FStore.WriteTo(i, file);
        file.WriteByte(kAnimationTrailer);
        file.Commit();
        return;
    }
    for (int i = 0; i < count; ++i)
        FStore.WriteTo(i, file);
    if (FOptions.Reversal)
        for (int k = count - 1; k >= 2; --k)
            FStore.WriteTo(k - 1, file);
    file.WriteByte(kAnimationTrailer);
    file.Commit();
}
