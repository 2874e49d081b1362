#pragma once
// The recording thread: takes one camera picture per frame interval, scales it to the
// output size, and when the recording ends builds the animated GIF and writes it.
#include "AnimationBuilder.h"
#include "GIFBitmap.h"
#include "IRecordHost.h"
#include "SizeTarget.h"
#include "StreamingAnimationWriter.h"

#include <QSize>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct TRecordOptions {
    int SrcWidth = 640;  // capture size: the output size when not resizing
    int SrcHeight = 480;
    int FrameLimit = -1;  // -1 (or anything below 1): no limit
    bool Resize = false;
    int ResizeWidth = 128;
    int ResizeHeight = 128;
    QString FileName;
    TAnimationOptions Animation{.Loop = true};  // speed, coding and the other file options
    // Reduce and encode (and optimise for size) each picture while recording, a fraction
    // of the memory; false keeps every picture until Stop and builds the file then.
    bool EncodeWhileRecording = true;
    // Keep the file under this many bytes (see SizeTarget.h); 0: no limit. Such recordings
    // keep their pictures until Stop too.
    std::int64_t MaxBytes = 0;
};

// The size of the frames written: the output size when resizing, else the capture size.
QSize RecordedFrameSize(const TRecordOptions& options);

// Checks options before a thread is started; returns an empty text when they can be
// recorded, else what is wrong (for logs; the user sees the start error).
QString ValidateRecordOptions(const TRecordOptions& options);

// Frame interval in milliseconds: 1000 / fps truncated toward zero.
std::int32_t FrameIntervalMs(double fps);

// Scales src onto the whole of dst (24-bit), like a stretch-draw: nearest source pixel,
// aspect ratio not kept. An empty src leaves dst as it is.
void StretchDraw(const TCapturedPicture& src, TBitmap& dst);

class TRecordingThread {
public:
    // Starts the thread at once. The host must outlive the thread.
    TRecordingThread(IRecordHost& host, const TRecordOptions& options);
    ~TRecordingThread();  // waits for the thread
    TRecordingThread(const TRecordingThread&) = delete;
    TRecordingThread& operator=(const TRecordingThread&) = delete;

    // True once the final stage has returned and the thread is about to end.
    bool Finished() const { return FFinished.load(); }
    void WaitFor();
    // Wakes the thread from its wait between frames (or while paused) so that a stop the
    // host has just asked for is seen at once: no picture is taken after it, however slow
    // the speed. Any thread may call it; the host's ReadRequests must report the stop too.
    void RequestStop();

private:
    void Execute();
    // Takes pictures until stopped, handing each to Keep; returns how many were taken.
    int Capture(int w, int h, std::int32_t interval, const std::function<void(TBitmap&&)>& keep);
    void Build(std::vector<TBitmap>& frames, TRecordResult& result);
    void BuildWithinLimit(std::vector<TBitmap>& frames, TRecordResult& result);
    // The estimate of the file's size, while recording (see IRecordHost::ShowEstimate).
    void EstimateStreaming(const TStreamingAnimationWriter& writer, int taken);
    void EstimateKept(const TBitmap& picture, int taken);
    void ShowEstimate(std::int64_t bytes);
    int EstimatedPictures(int taken) const;
    void RecordStreaming(int w, int h, std::int32_t interval, TRecordResult& result);
    void FinishStreaming(TStreamingAnimationWriter& writer, TRecordResult& result);

    void ReadRequests();
    // Sleeps until the deadline, or less when a stop is requested meanwhile.
    void SleepUntil(std::chrono::steady_clock::time_point deadline);
    // Writes the file through Write, recreating a folder deleted meanwhile; when that fails,
    // asks the host for another name until the take is saved or given up.
    void Save(const std::function<void(const QString& fileName)>& write, TRecordResult& result);
    // Save for a file built in memory.
    void SaveBytes(const std::vector<uint8_t>& bytes, TRecordResult& result);
    void SetCaption(const QString& text);
    void SetProgressMaximum(int value);
    void AdvanceProgress();

    IRecordHost& FHost;
    TRecordOptions FOpt;
    TCapturedPicture FPicture;
    bool FGotPicture = false;
    QString FCameraStopped;  // the host's reason, once the camera stopped part way
    int FProgressPos = 0;
    bool FStop = false;
    bool FPause = false;
    std::atomic<bool> FFinished{false};
    std::mutex FWakeLock;
    std::condition_variable FWake;
    bool FStopRequested = false;  // under FWakeLock
    std::thread FThread;
    // Rows of each kept picture for the estimate, and the estimate under way.
    std::vector<TBitmap> FEstimateSample;
    std::vector<TBitmap> FFirstPictures;  // whole, until the first estimate takes them
    struct TEstimate {
        TSampleScale Scale;
        TFileEstimate File;
    };
    std::future<TEstimate> FEstimate;
    TSampleScale FScale;  // from the first pictures, by the first estimate
    TFileEstimate FFileEstimate;
    int FNextEstimateAt = kFirstEstimateAt;
    std::int64_t FShownEstimate = 0;

public:
    // After this many pictures the estimate is made first (then at twice as many each time).
    static constexpr int kFirstEstimateAt = kEstimateWholePictures;
};
