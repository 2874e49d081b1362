#pragma once
// A recording optimised for size while it runs. Pictures are steadied in recording order,
// reduced on the writer's workers, then handed one after the other, in order, to the stream
// optimiser (by whichever worker is free); the frames it settles are coded and put in the
// store by frame number. Only their bytes are kept, and the pixels of the few frames whose
// table is still open.
//
// The reversal frames (frames n-1 down to 2, counted from 1, played back after the last) are
// compared with the frame shown before them, which is only known at the end: for them each
// reduced frame is kept coded as a plain frame (in memory up to a budget, beyond it in a
// scratch file), and decoded again at the end.
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "AnimationBuilder.h"
#include "EncodedFrameStore.h"
#include "GIFBitmap.h"
#include "GIFImage.h"
#include "OptimizeSteps.h"
#include "StreamOptimizer.h"

class TRecordingOptimizer {
public:
    // Frames go to store by their number in the file; target: where scratch files go.
    TRecordingOptimizer(const QString& target, int width, int height, const TAnimationOptions& options,
                        TEncodedFrameStore& store, const TOptimizeWindow& window = {},
                        size_t reversalBudget = 32u << 20);
    ~TRecordingOptimizer();
    TRecordingOptimizer(const TRecordingOptimizer&) = delete;
    TRecordingOptimizer& operator=(const TRecordingOptimizer&) = delete;

    // On the thread adding pictures, in recording order, before the picture is queued.
    void Prepare(TBitmap& picture);
    // On a worker: reduces picture Index (released then) and passes the frames ready, in
    // order, through the optimiser. Frame 0 must be among the first pictures taken by workers
    // (the others may wait for its palette).
    void Reduce(int index, TBitmap& picture);
    // Frames passed through the optimiser so far.
    int Optimized() const { return FOptimized.load(); }
    // Once every Reduce has returned, count of them: the reversal frames, the last frame and
    // the frames still open are coded. Returns the frames of the file.
    int Finish(int count);
    std::vector<uint8_t> HeaderBytes() { return FStream.HeaderBytes(); }

    // What is held of frames not coded yet (for measurements and tests).
    size_t PeakOpenPixelBytes() const { return FStream.PeakOpenPixelBytes(); }
    const TEncodedFrameStore& ReversalStore() const { return FReversal; }

private:
    void Drain();
    void KeepForReversal(int index, const TBitmap& reduced);
    void DecodeReversal(int index, std::vector<TColor>& screen);
    void AddReversalFrames(int count);

    int FWidth, FHeight;
    TAnimationOptions FOptions;
    int FDelay;
    TEncodedFrameStore& FStore;
    TEncodedFrameStore FReversal;
    TNoiseSteadier FSteadier;
    TFrameReduction FReduction;
    TGIFImage FDoc;
    TStreamOptimizer FStream;

    // The first frame's reduction, which later frames may share.
    std::mutex FFirstLock;
    std::condition_variable FFirstDone;
    enum class TFirst { Waiting, Done, Failed } FFirst = TFirst::Waiting;

    // Reduced frames waiting for their turn, and whether a worker is passing frames through.
    std::mutex FOrderLock;
    std::map<int, std::unique_ptr<TBitmap>> FReady;
    int FNext = 0;
    bool FDraining = false;
    std::atomic<int> FOptimized{0};
    std::vector<TColor> FScreen;  // used by the draining worker only
};
