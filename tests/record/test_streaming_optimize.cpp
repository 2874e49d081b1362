// A recording optimised for size while it runs: the file of the build at Stop while the shared
// table is chosen within the window, the same pictures when the window settles it earlier, and
// what is kept of the frames bounded however long the recording.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

#include "AnimationBuilder.h"
#include "FileBytes.h"
#include "GIFBitmap.h"
#include "Giflib.h"
#include "GiflibCompose.h"
#include "RecordingOptimizer.h"
#include "StreamingAnimationWriter.h"

namespace {

constexpr int kOptW = 30, kOptH = 18;

// Picture t: a still, slightly noisy gradient, a box that moves and one that blinks, so frames
// have unchanged, changed and transparent areas and a few dozen colours each.
TBitmap OptimizePicture(int t, int w = kOptW, int h = kOptH)
{
    TBitmap bmp(w, h, TPixelFormat::Bits24);
    uint32_t seed = 99u + uint32_t(t) * 104729u;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = (x + y) % 7 == 0 ? int(seed >> 31) : 0;
            const bool box = x >= 3 * (t % 8) && x < 3 * (t % 8) + 5 && y >= 4 && y < 10;
            const bool blink = t % 3 == 0 && x >= w - 6 && y >= h - 5;
            uint8_t* p = row + 3 * x;
            p[0] = uint8_t(box ? 30 : blink ? 250 : 40 + 24 * (x / 4) + noise);
            p[1] = uint8_t(box ? 200 : blink ? 250 : 60 + 30 * (y / 3));
            p[2] = uint8_t(box ? 60 : blink ? 20 : 120);
        }
    }
    return bmp;
}

std::vector<uint8_t> OptimizedAtStop(int n, const TAnimationOptions& opt)
{
    std::vector<TBitmap> frames;
    for (int t = 0; t < n; ++t)
        frames.push_back(OptimizePicture(t));
    TGIFMemoryStream out;
    BuildAnimation(frames, kOptW, kOptH, opt, out);
    return out.Data();
}

// The file the writer streams for n pictures; its frame count into FileFrames.
// What a writer kept: the most pixels of frames not yet coded, coded bytes in memory and in the
// scratch file (frames of the file, and frames kept for the reversal).
struct TKept {
    size_t PeakOpen = 0, Memory = 0, ReversalMemory = 0;
    int64_t Spilled = 0, ReversalSpilled = 0;
};

std::vector<uint8_t> StreamedFile(int n, const TAnimationOptions& opt, const TStreamingLimits& limits,
                                  int& fileFrames, TKept* kept = nullptr)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.gif");
    {
        TStreamingAnimationWriter writer(path, kOptW, kOptH, opt, limits);
        for (int t = 0; t < n; ++t)
            writer.Add(OptimizePicture(t));
        fileFrames = writer.Finish();
        if (kept)
            *kept = {writer.Optimizer()->PeakOpenPixelBytes(), writer.Store().MemoryBytes(),
                     writer.Optimizer()->ReversalStore().MemoryBytes(), writer.Store().SpilledBytes(),
                     writer.Optimizer()->ReversalStore().SpilledBytes()};
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"out.gif"});  // scratch files gone
    const QByteArray bytes = ReadBytes(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<TGiflibScreen> ComposedFrames(const std::vector<uint8_t>& file)
{
    const TGiflibGif gif = GiflibDecodeBytes(file);
    EXPECT_TRUE(gif.Ok) << gif.Error;
    return GiflibComposeFrames(gif);
}

struct TOptimizeCase {
    int Tolerance;
    bool Reversal, Loop, UseLZW;
};
const TOptimizeCase kOptimizeCases[] = {
    {0, false, false, true}, {0, true, true, true},  {0, true, false, false},
    {6, false, true, true},  {6, true, false, true}, {12, true, true, false},
};

TAnimationOptions OptimizeOptionsOf(const TOptimizeCase& c)
{
    TAnimationOptions opt;
    opt.Fps = 12;
    opt.OptimizeForSize = true;
    opt.OptimizeTolerance = c.Tolerance;
    opt.Reversal = c.Reversal;
    opt.Loop = c.Loop;
    opt.UseLZW = c.UseLZW;
    return opt;
}

std::string OptimizeTraceOf(const TOptimizeCase& c, int n)
{
    return "tolerance " + std::to_string(c.Tolerance) + " reversal " + std::to_string(c.Reversal) + " loop "
           + std::to_string(c.Loop) + " lzw " + std::to_string(c.UseLZW) + " frames " + std::to_string(n);
}

}  // namespace

// While every frame's table is still open at Stop, the streamed file is the build at Stop's,
// byte for byte, whatever the workers, queue and memory budget (frames spilled or not).
TEST(StreamingOptimize, WritesTheBuildAtStopWithinTheWindow)
{
    int run = 0;
    for (const TOptimizeCase& c : kOptimizeCases)
        for (int n : {1, 2, 3, 9}) {
            SCOPED_TRACE(OptimizeTraceOf(c, n));
            ++run;
            TStreamingLimits limits;
            limits.Workers = 1 + run % 3;
            limits.QueueBytes = run % 2 ? 0 : 1 << 20;
            limits.MemoryBudget = run % 4 < 2 ? 0 : 2000;
            int fileFrames = 0;
            const std::vector<uint8_t> file = StreamedFile(n, OptimizeOptionsOf(c), limits, fileFrames);
            EXPECT_EQ(fileFrames, n + (c.Reversal ? std::max(n - 2, 0) : 0));
            ASSERT_EQ(file, OptimizedAtStop(n, OptimizeOptionsOf(c)));
        }
}

// A window of a few frames or a few pixels settles the table while recording: the file differs,
// yet every frame composes to the picture of the build at Stop (which, without a tolerance, is
// the plain recording's).
TEST(StreamingOptimize, ASettledTableShowsTheSamePictures)
{
    const TOptimizeWindow windows[] = {{.PixelBytes = size_t(1) << 30, .Frames = 1},
                                       {.PixelBytes = size_t(1) << 30, .Frames = 4},
                                       {.PixelBytes = 600, .Frames = 1000}};
    const int n = 14;
    for (const TOptimizeCase& c : kOptimizeCases)
        for (const TOptimizeWindow& window : windows) {
            SCOPED_TRACE(OptimizeTraceOf(c, n) + " window " + std::to_string(window.Frames) + " frames, "
                         + std::to_string(window.PixelBytes) + " bytes");
            TStreamingLimits limits;
            limits.Window = window;
            limits.Workers = 2;
            int fileFrames = 0;
            const std::vector<uint8_t> file = StreamedFile(n, OptimizeOptionsOf(c), limits, fileFrames);
            const std::vector<uint8_t> atStop = OptimizedAtStop(n, OptimizeOptionsOf(c));
            EXPECT_NE(file, atStop);
            const std::vector<TGiflibScreen> shown = ComposedFrames(file);
            ASSERT_EQ(int(shown.size()), fileFrames);
            ASSERT_EQ(shown, ComposedFrames(atStop));
            if (c.Tolerance == 0) {
                TAnimationOptions plain = OptimizeOptionsOf(c);
                plain.OptimizeForSize = false;
                ASSERT_EQ(shown, ComposedFrames(OptimizedAtStop(n, plain)));
            }
        }
}

// However long the recording, the pixels of frames not yet coded stay within the window (plus
// the two frames one Add may write), and the coded frames beyond the memory budget go to the
// scratch file: counted, not timed.
TEST(StreamingOptimize, ALongRecordingKeepsLittle)
{
    const int n = 240;
    const size_t frameBytes = size_t(kOptW) * size_t(kOptH);
    for (bool reversal : {false, true}) {
        SCOPED_TRACE(reversal ? "reversal" : "forward");
        TAnimationOptions opt = OptimizeOptionsOf({0, reversal, true, true});
        TStreamingLimits limits;
        limits.Window = {.PixelBytes = 4 * frameBytes, .Frames = 1000};
        limits.MemoryBudget = 4000;
        int fileFrames = 0;
        TKept kept;
        const std::vector<uint8_t> file = StreamedFile(n, opt, limits, fileFrames, &kept);
        EXPECT_GT(kept.PeakOpen, 0u);
        EXPECT_LE(kept.PeakOpen, limits.Window.PixelBytes + 2 * frameBytes);
        EXPECT_LE(kept.Memory, limits.MemoryBudget);
        EXPECT_GT(kept.Spilled, 0);
        EXPECT_LE(kept.ReversalMemory, limits.MemoryBudget);
        EXPECT_EQ(kept.ReversalSpilled > 0, reversal);
        ASSERT_EQ(fileFrames, n + (reversal ? n - 2 : 0));
        const std::vector<TGiflibScreen> shown = ComposedFrames(file);
        ASSERT_EQ(int(shown.size()), fileFrames);
        // Spot checks against the plain recording's pictures.
        opt.OptimizeForSize = false;
        const std::vector<TGiflibScreen> plain = ComposedFrames(OptimizedAtStop(n, opt));
        ASSERT_EQ(shown.size(), plain.size());
        for (size_t i = 0; i < shown.size(); i += 37)
            EXPECT_EQ(shown[i], plain[i]) << "frame " << i;
        EXPECT_EQ(shown.back(), plain.back());
    }
}
