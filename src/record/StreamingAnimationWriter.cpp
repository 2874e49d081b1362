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
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, id_t(tid));
    if (errno == 0)
        setpriority(PRIO_PROCESS, id_t(tid), std::min(current + 10, 19));
}

}  // namespace

TStreamingLimits RecordingLimits(const TAnimationOptions& Options)
{
    TStreamingLimits limits;
    limits.Workers = Options.Parallel ? 0 : 1;
    if (Options.OptimizeForSize)
        limits.QueueBytes = 12u << 20;
    return limits;
}

TStreamingAnimationWriter::TStreamingAnimationWriter(const QString& FileName, int Width, int Height,
                                                     const TAnimationOptions& Options,
                                                     const TStreamingLimits& Limits)
    : FFileName(FileName)
    , FWidth(Width)
    , FHeight(Height)
    , FOptions(Options)
    , FStore(FileName, Limits.MemoryBudget)
{
    AnimationFrameDelay(Options.Fps);  // refuses a bad speed before anything runs
    if (Width <= 0 || Height <= 0 || Width > 65535 || Height > 65535)
        throw std::invalid_argument("Invalid animation size");
    const size_t pictureBytes = size_t(Width) * size_t(Height) * 3;
    FQueueCapacity = std::max<size_t>(2, Limits.QueueBytes / pictureBytes);
    if (Options.OptimizeForSize)
        FOptimizer = std::make_unique<TRecordingOptimizer>(FileName, Width, Height, Options, FStore,
                                                           Limits.Window, Limits.MemoryBudget);
    int workers = Limits.Workers > 0 ? Limits.Workers : int(std::thread::hardware_concurrency());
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

void TStreamingAnimationWriter::Add(TBitmap Picture)
{
    if (Picture.Width() != FWidth || Picture.Height() != FHeight)
        throw std::invalid_argument("Every frame must have the animation's size");
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (FClosed)
            throw std::logic_error("Frames added after the animation was finished");
    }
    // In recording order, on this thread: the optimisation steadies noise from frame to frame.
    if (FOptimizer)
        FOptimizer->Prepare(Picture);
    std::unique_lock<std::mutex> lock(FLock);
    // Optimised frames wait their turn after reduction: those count as queued too.
    FJobDone.wait(lock, [&] {
        return FError
               || (FQueue.size() < FQueueCapacity
                   && (!FOptimizer || size_t(FAdded - FOptimizer->Optimized()) < FQueueCapacity));
    });
    RethrowWorkerError();
    FQueue.push_back({FAdded++, std::move(Picture)});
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
    LowerThisThreadsPriority();
    pthread_setname_np(pthread_self(), "pictova-enc");
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
        FWorkReady.wait(lock, [&] { return FClosed || !FQueue.empty() || FError; });
        if (FError || FQueue.empty())
            return;  // failed, abandoned, or closed with nothing left
        TJob job = std::move(FQueue.front());
        FQueue.pop_front();
        FJobDone.notify_all();  // room in the queue
        lock.unlock();
        std::exception_ptr error;
        try {
            if (FOptimizer) {
                FOptimizer->Reduce(job.Index, job.Picture);
            } else {
                TEncodedFrame frame = EncodeAnimationFrame(job.Picture, FWidth, FHeight, FOptions, job.Index);
                job.Picture = TBitmap();
                FStore.Put(job.Index, std::move(frame.Bytes));
                std::lock_guard<std::mutex> header(FLock);
                FHeader = WiderHeader(FHeader, frame.Header);
            }
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        if (error && !FError) {
            FError = error;
            FQueue.clear();
            FWorkReady.notify_all();
        }
        ++FDone;
        FJobDone.notify_all();
    }
}

int TStreamingAnimationWriter::Finish(const TPendingProgress& Progress)
{
    const int frames = FinishEncoding(Progress);
    WriteFile(FFileName);
    return frames;
}

int TStreamingAnimationWriter::FinishEncoding(const TPendingProgress& Progress)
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
            if (Progress && pending != shown) {
                shown = pending;
                lock.unlock();
                Progress(pending, total);
                lock.lock();
                continue;  // look again: more may have finished meanwhile
            }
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
    if (total == 0)
        throw std::invalid_argument("No frames to write");
    if (FOptimizer) {
        FFileFrames = FOptimizer->Finish(total);
        FHeader = FOptimizer->HeaderBytes();
    } else {
        FFileFrames = total + (FOptions.Reversal ? std::max(total - 2, 0) : 0);
    }
    FEncoded = true;
    return FFileFrames;
}

// Header, frames, the reversal frames n-1 down to 2 (counted from 1) again,
// trailer: the order BuildAnimation's document has.
void TStreamingAnimationWriter::WriteFile(const QString& FileName)
{
    if (!FEncoded)
        throw std::logic_error("The frames are not encoded yet");
    const int Count = Added();
    const std::string target = QFile::encodeName(FileName).toStdString();
    TCheckedFileStream file(target, fmCreateSafe);
    file.WriteBuffer(FHeader.data(), FHeader.size());
    if (FOptimizer) {
        // The reversal frames were optimised as frames of their own.
        for (int i = 0; i < FFileFrames; ++i)
            FStore.WriteTo(i, file);
        file.WriteByte(kAnimationTrailer);
        file.Commit();
        return;
    }
    for (int i = 0; i < Count; ++i)
        FStore.WriteTo(i, file);
    if (FOptions.Reversal)
        for (int k = Count - 1; k >= 2; --k)
            FStore.WriteTo(k - 1, file);
    file.WriteByte(kAnimationTrailer);
    file.Commit();
}
