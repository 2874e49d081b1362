#pragma once
// The recording thread: takes one camera picture per frame interval, scales it to the
// output size, and when the recording ends builds the animated GIF and writes it.
#include "GIFBitmap.h"
#include "IRecordHost.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

struct TRecordOptions {
    int SrcWidth = 640;  // capture size: the output size when not resizing
    int SrcHeight = 480;
    double Fps = 5;
    int FrameLimit = -1;  // -1 (or anything below 1): no limit
    bool UseLZW = true;   // false: run-length coding
    bool Loop = true;
    bool HighQuality = false;
    bool Reversal = false;
    bool Resize = false;
    int ResizeWidth = 128;
    int ResizeHeight = 128;
    QString FileName;
    bool Parallel = true;  // reduce colours of several frames at once (same bytes)
};

// Checks options before a thread is started; returns an empty text when they can be
// recorded, else what is wrong (for logs; the user sees the start error).
QString ValidateRecordOptions(const TRecordOptions& options);

// Frame interval in milliseconds: 1000 / fps truncated toward zero.
std::int32_t FrameIntervalMs(double fps);

// Scales src onto the whole of dst (24-bit), like a stretch-draw: nearest source pixel,
// aspect ratio not kept. An empty src leaves dst as it is.
void StretchDraw(const TShot& src, TBitmap& dst);

class TWndToGIF {
public:
    // Starts the thread at once. The host must outlive the thread.
    TWndToGIF(IRecordHost& host, const TRecordOptions& options);
    ~TWndToGIF();  // waits for the thread
    TWndToGIF(const TWndToGIF&) = delete;
    TWndToGIF& operator=(const TWndToGIF&) = delete;

    // True once the final stage has returned and the thread is about to end.
    bool Finished() const { return FFinished.load(); }
    void WaitFor();

private:
    void Execute();
    void Capture(std::vector<TBitmap>& frames, int W, int H, std::int32_t interval);
    void Build(std::vector<TBitmap>& frames, std::int32_t interval, TRecordResult& result);

    void GetRecStat();
    void SetCaption(const QString& text);
    void SetPrbMax(int value);
    void IncPrbPos();

    IRecordHost& FHost;
    TRecordOptions FOpt;
    TShot FShot;
    bool FGotPicture = false;
    int FPrbPos = 0;
    bool FStop = false;
    bool FPause = false;
    std::atomic<bool> FFinished{false};
    std::thread FThread;
};
