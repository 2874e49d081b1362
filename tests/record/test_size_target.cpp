// Files kept under a size: the sizes people write, the search that fits a take into
// [90 %, 100 %] of a limit (decoded with giflib), what happens when nothing fits, and the
// estimate the recording shows while it runs against the file it then writes.
#include "ByteSize.h"
#include "EstimateSweep.h"
#include "GifProbe.h"
#include "RecordingThread.h"
#include "SizeTarget.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>

namespace {

// A camera's view: a lit gradient with sensor noise of +-4 levels and a square moving
// across it, Shift pixels a frame. Blue, green, red per pixel, as bitmaps hold them.
std::vector<uint8_t> CameraPicture(int w, int h, int frame, std::mt19937& noise, int shift = 4)
{
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 3);
    std::uniform_int_distribution<int> level(-4, 4);
    const int side = std::max(4, h / 4), left = (frame * shift) % std::max(1, w - side), top = h / 3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &pixels[(size_t(y) * size_t(w) + size_t(x)) * 3];
            const bool square = x >= left && x < left + side && y >= top && y < top + side;
            const int base[3] = {60 + 120 * y / h, 90 + 100 * x / w, square ? 220 : 140 - 60 * y / h};
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t(std::clamp(base[c] + level(noise), 0, 255));
        }
    return pixels;
}

std::vector<TBitmap> CameraClip(int w, int h, int frames, unsigned seed = 7)
{
    std::mt19937 noise(seed);
    std::vector<TBitmap> clip;
    for (int f = 0; f < frames; ++f) {
        const std::vector<uint8_t> pixels = CameraPicture(w, h, f, noise);
        TBitmap bitmap(w, h, TPixelFormat::Bits24);
        for (int y = 0; y < h; ++y)
            std::copy_n(&pixels[size_t(y) * size_t(w) * 3], size_t(w) * 3, bitmap.ScanLine(y));
        clip.push_back(std::move(bitmap));
    }
    return clip;
}

int64_t PlainBytes(const std::vector<TBitmap>& clip, const TAnimationOptions& options)
{
    std::vector<TBitmap> copy = clip;
    TGIFMemoryStream stream;
    BuildAnimation(copy, copy.front().Width(), copy.front().Height(), options, stream);
    return int64_t(stream.Data().size());
}

TProbe ProbeBytes(const std::vector<uint8_t>& bytes)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("sized.gif").toStdString();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return ProbeGif(path);
}

}  // namespace

TEST(ByteSize, SizesAsPeopleWriteThem)
{
    struct TCase {
        const char* Text;
        int64_t Bytes;  // 0: refused
    } cases[] = {
        {"2000000", 2000000},
        {"800K", 800000},
        {"800k", 800000},
        {"2M", 2000000},
        {"2MB", 2000000},
        {"1.5M", 1500000},
        {"0.5m", 500000},
        {"1.25K", 1250},
        {"100", 100},
        {"1000000M", 1000000000000},
        {"", 0},
        {"M", 0},
        {"-2M", 0},
        {"+2M", 0},
        {" 2M", 0},
        {"2M ", 0},
        {"2 M", 0},
        {"2G", 0},
        {"1e6", 0},
        {"0x100", 0},
        {"1.5", 0},
        {"99", 0},
        {"0", 0},
        {"0.00001M", 0},
        {"1.0001K", 0},
        {"1000001M", 0},
        {"2.M", 0},
        {".5M", 0},
        {"99999999999999999999", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const std::optional<int64_t> bytes = ParseByteSize(c.Text);
        EXPECT_EQ(bytes.value_or(0), c.Bytes);
    }
    EXPECT_EQ(ByteSizeText(850), "850 bytes");
    EXPECT_EQ(ByteSizeText(12345), "12.3 KB");
    EXPECT_EQ(ByteSizeText(1910000), "1.91 MB");
}

TEST(SizeTarget, TheFileLandsBetween90And100PercentOfTheLimit)
{
    // Every limit on every clip, as a share of the file written without a limit (on a camera's
    // 40 frames of 640 x 480, 4.4 MB: 4M, 2.5M, 1M, 500K and 150K). The search tries the
    // tolerance first, then fewer colours, and brings the last step that is too big into the
    // band with a smaller picture; all its encodes take at most three whole encodes' work.
    struct TClip {
        const char* Name;
        int Width, Height, Frames;
        bool Reversal;
        // Limits (shares below) whose file lands below 90 % (69 % and 86 %), under the limit:
        // this clip's noise is uniform, and at the highest tolerances its file halves from one
        // step to the next and jumps by a fifth between picture sizes a few percent apart, which
        // the runs cannot tell; the three whole encodes' work is spent before the band is hit.
        std::vector<double> BelowBand;
    } clips[] = {
        {"short clip, its own sample", 96, 72, 6, false, {}},
        {"sampled", 320, 240, 24, false, {0.034}},
        {"sampled, reversal", 320, 240, 24, true, {0.034}},
    };
    const double shares[] = {0.9, 0.56, 0.23, 0.11, 0.034};
    for (const TClip& c : clips) {
        const std::vector<TBitmap> clip = CameraClip(c.Width, c.Height, c.Frames);
        TAnimationOptions options;
        options.Loop = true;
        options.Reversal = c.Reversal;
        const int64_t plain = PlainBytes(clip, options);
        for (const double share : shares) {
            SCOPED_TRACE(std::string(c.Name) + ", limit " + std::to_string(share) + " of the plain file");
            const int64_t limit = int64_t(double(plain) * share);
            const TSizedAnimation sized = BuildWithinSize(clip, c.Width, c.Height, options, limit);
            ASSERT_TRUE(sized.Fits);
            const int64_t bytes = int64_t(sized.Bytes.size());
            EXPECT_LE(bytes, limit);
            const bool belowBand =
                std::find(c.BelowBand.begin(), c.BelowBand.end(), share) != c.BelowBand.end();
            EXPECT_GE(bytes, int64_t((belowBand ? 0.6 : 0.9) * double(limit)))
                << "reached " << bytes << " of " << limit;
            // All the search's encodes, in whole encodes of the take: at most three. A take short
            // enough to be its own sample is encoded whole for every estimate.
            if (c.Frames >= 14) {
                EXPECT_LE(sized.EncodeCost, 3.0);
            } else {
                EXPECT_LE(sized.SampleEncodes, 14);
            }
            // A whole, playable file of every frame at the size chosen.
            const TProbe probe = ProbeBytes(sized.Bytes);
            ASSERT_TRUE(probe.Ok) << probe.Error;
            EXPECT_EQ(int(probe.Frames.size()), FileFrameCount(c.Frames, options));
            EXPECT_EQ(probe.ScreenWidth, ScaledSide(c.Width, sized.Choice.Percent));
            EXPECT_EQ(probe.ScreenHeight, ScaledSide(c.Height, sized.Choice.Percent));
            EXPECT_EQ(probe.Frames.front().Delay, 20);
            EXPECT_TRUE(probe.Looping);
        }
    }
}

TEST(SizeTarget, AFileThatFitsAsAskedIsWrittenAsAsked)
{
    const std::vector<TBitmap> clip = CameraClip(64, 48, 4);
    const TAnimationOptions options;
    std::vector<TBitmap> copy = clip;
    TGIFMemoryStream plain;
    BuildAnimation(copy, 64, 48, options, plain);
    const TSizedAnimation sized = BuildWithinSize(clip, 64, 48, options, 10 * int64_t(plain.Data().size()));
    ASSERT_TRUE(sized.Fits);
    EXPECT_EQ(sized.Bytes, plain.Data());
}

TEST(SizeTarget, WhenNothingFitsNothingIsMadeAndTheSmallestSizeIsTold)
{
    struct TCase {
        int Width, Height, Frames;
        int64_t Limit;
    } cases[] = {{96, 72, 4, 120}, {320, 240, 10, 300}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Width);
        const TSizedAnimation sized =
            BuildWithinSize(CameraClip(c.Width, c.Height, c.Frames), c.Width, c.Height, {}, c.Limit);
        EXPECT_FALSE(sized.Fits);
        EXPECT_TRUE(sized.Bytes.empty());
        EXPECT_GT(sized.SmallestBytes, c.Limit);
        EXPECT_EQ(sized.Choice.Percent, 10);  // the smallest picture was tried
    }
}

TEST(SizeTarget, FrameBytesAddUpToTheFile)
{
    for (const bool optimize : {false, true}) {
        TAnimationOptions options;
        options.OptimizeForSize = optimize;
        options.Loop = true;
        std::vector<TBitmap> clip = CameraClip(40, 30, 3);
        TGIFMemoryStream stream;
        BuildAnimation(clip, 40, 30, options, stream);
        const TGifFrameBytes split = SplitGifFrames(stream.Data());
        ASSERT_EQ(split.Frames.size(), 3u);
        int64_t sum = split.Header + 1;  // the trailer
        for (size_t i = 0; i < split.Frames.size(); ++i) {
            sum += split.Frames[i];
            EXPECT_GT(split.PixelData[i], 1);
            EXPECT_LT(split.PixelData[i], split.Frames[i]);
        }
        EXPECT_EQ(sum, int64_t(stream.Data().size()));
    }
}

namespace {

// A camera showing the moving square; notes every estimate with the pictures taken then, and
// answers whether a take over the limit is saved anyway.
class TClipHost : public IRecordHost {
public:
    int Width = 320, Height = 240;
    bool SaveAnyway = false;
    std::mutex M;
    std::vector<std::pair<int, int64_t>> Estimates;  // pictures taken, bytes
    QStringList OverLimit;
    TRecordResult Result;
    int Shots = 0;

    void Synchronize(const std::function<void()>& fn) override
    {
        std::lock_guard<std::mutex> lock(M);
        fn();
    }
    bool GetPicture(TCapturedPicture& shot) override
    {
        const std::vector<uint8_t> bgr = CameraPicture(Width, Height, Shots++, FNoise);
        shot.Width = Width;
        shot.Height = Height;
        shot.Stride = Width * 3;
        shot.Pixels.resize(bgr.size());
        for (size_t i = 0; i < bgr.size(); i += 3) {  // cameras give red first
            shot.Pixels[i] = bgr[i + 2];
            shot.Pixels[i + 1] = bgr[i + 1];
            shot.Pixels[i + 2] = bgr[i];
        }
        return true;
    }
    void ReadRequests(bool& pause, bool& stop) override
    {
        pause = false;
        stop = false;
    }
    void PausePreview() override {}
    void UpdateStatus(const QString&) override {}
    void SetProgressMax(int) override {}
    void SetProgressPos(int) override {}
    void ShowProgress(bool) override {}
    bool SaveOverLimit(const QString& message) override
    {
        OverLimit << message;
        return SaveAnyway;
    }
    void ShowEstimate(std::int64_t bytes) override { Estimates.emplace_back(Shots, bytes); }
    void FinalStage(const TRecordResult& result) override { Result = result; }

private:
    std::mt19937 FNoise{11};
};

TRecordOptions ClipOptions(const QString& path, int frames)
{
    TRecordOptions o;
    o.SrcWidth = 320;
    o.SrcHeight = 240;
    o.FrameLimit = frames;
    o.FileName = path;
    o.Animation.Fps = 100;
    return o;
}

}  // namespace

// The estimate from the sample of the first K pictures, for every K from 10 to the last,
// against the file: which K a recording's estimate comes from depends on how fast the machine
// estimates (the next estimate starts at twice the pictures of the last one, or when that one is
// done), each weighed against the first 10 pictures as the first estimate does. The pictures
// are those the recording tests' camera gives.
TEST(SizeTarget, EveryEstimateFromTenPicturesOnIsNearTheFile)
{
    struct TCase {
        const char* Name;
        bool Optimize;
        int Tolerance;
        bool Reversal;
        double Low, High;  // the estimate's bounds, as shares of the file
    } cases[] = {
        {"plain", false, 0, false, 0.85, 1.15},
        {"reversal", false, 0, true, 0.85, 1.15},
        {"optimised, lossless", true, 0, false, 0.85, 1.15},
        {"optimised, tolerance 4", true, 4, false, 0.85, 1.15},
        {"optimised, tolerance 8", true, 8, false, 0.85, 1.15},
        {"optimised, tolerance 16", true, 16, false, 0.85, 1.15},
        {"optimised, tolerance 16, reversal", true, 16, true, 0.85, 1.15},
        // From a tolerance of 24 on the frames carry little but the moving square, which every
        // eighth row catches coarsely in a picture this small: the first pictures' rows weigh
        // less against the whole pictures than the later ones' do, up to a fifth low.
        {"optimised, tolerance 24", true, 24, false, 0.78, 1.15},
        // And from the 27th frame on the changed area grows from the square's 64 x 60 pixels to
        // some 280 x 170, the frames costing twice as much: nothing in the first 26 tells of it.
        {"optimised, tolerance 32", true, 32, false, 0.70, 1.15},
    };
    constexpr int kFrames = 40;
    const std::vector<TBitmap> clip = CameraClip(320, 240, kFrames, 11);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TAnimationOptions options;
        options.OptimizeForSize = c.Optimize;
        options.OptimizeTolerance = c.Tolerance;
        options.Reversal = c.Reversal;
        const double file = double(PlainBytes(clip, options));
        const std::vector<int64_t> estimates = EstimatesFromEveryCount(clip, options);
        for (size_t i = 0; i < estimates.size(); ++i) {
            const double share = double(estimates[i]) / file;
            const size_t taken = kEstimateWholePictures + i;
            EXPECT_GE(share, c.Low) << "from " << taken << " pictures";
            EXPECT_LE(share, c.High) << "from " << taken << " pictures";
        }
    }
}

// A recording shows the estimate while it runs: frames coded while recording tell their own
// cost; kept pictures give the sample from the 10th on (its precision at every point is the
// test above).
TEST(SizeTarget, ARecordingShowsTheEstimateWhileItRuns)
{
    struct TCase {
        const char* Name;
        bool Optimize;
        bool Reversal;
        bool Streaming;
    } cases[] = {
        {"coded while recording", false, false, true},
        {"coded at stop", false, false, false},
        {"reversal", false, true, true},
        {"optimised, lossless", true, false, false},
        {"optimised while recording", true, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        TClipHost host;
        TRecordOptions opt = ClipOptions(dir.filePath("clip.gif"), 40);
        // At a camera's pace: the estimate made beside the recording has the time it has in a
        // real one (at the clips' 100 a second a busy machine may end the take first).
        opt.Animation.Fps = 25;
        opt.Animation.OptimizeForSize = c.Optimize;
        opt.Animation.Reversal = c.Reversal;
        opt.EncodeWhileRecording = c.Streaming;
        {
            TRecordingThread thread(host, opt);
            thread.WaitFor();
        }
        ASSERT_TRUE(host.Result.Saved) << host.Result.Error.toStdString();
        const int64_t file = QFile(opt.FileName).size();
        // The first estimate shown once ten pictures were taken, and the last one.
        const auto after10 = std::find_if(host.Estimates.begin(), host.Estimates.end(),
                                          [](const auto& e) { return e.first >= 10; });
        ASSERT_NE(after10, host.Estimates.end());
        for (const int64_t estimate : {after10->second, host.Estimates.back().second}) {
            EXPECT_GE(estimate, int64_t(0.85 * double(file))) << estimate << " for " << file;
            EXPECT_LE(estimate, int64_t(1.15 * double(file))) << estimate << " for " << file;
        }
    }
}

TEST(SizeTarget, ARecordingUnderALimit)
{
    struct TCase {
        const char* Name;
        double Share;  // of the file without a limit
        bool SaveAnyway;
        bool Saved;
        bool Asked;
    } cases[] = {
        {"fits", 0.5, false, true, false},
        {"cannot fit, given up", 0.0001, false, false, true},
        {"cannot fit, saved without the limit", 0.0001, true, true, true},
    };
    QTemporaryDir plainDir;
    TClipHost plainHost;
    const TRecordOptions plainOptions = ClipOptions(plainDir.filePath("plain.gif"), 12);
    {
        TRecordingThread thread(plainHost, plainOptions);
        thread.WaitFor();
    }
    const int64_t plain = QFile(plainOptions.FileName).size();
    ASSERT_GT(plain, 0);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        TClipHost host;
        host.SaveAnyway = c.SaveAnyway;
        TRecordOptions opt = ClipOptions(dir.filePath("limited.gif"), 12);
        opt.MaxBytes = std::max<int64_t>(kMinByteSize, int64_t(c.Share * double(plain)));
        {
            TRecordingThread thread(host, opt);
            thread.WaitFor();
        }
        EXPECT_EQ(host.Result.Saved, c.Saved) << host.Result.Error.toStdString();
        EXPECT_EQ(host.OverLimit.size(), c.Asked ? 1 : 0);
        EXPECT_EQ(QFile::exists(opt.FileName), c.Saved);
        if (c.Asked) {
            EXPECT_TRUE(host.OverLimit.front().startsWith("The animation cannot be kept under 100 bytes: the "
                                                          "smallest file reached is "))
                << host.OverLimit.front().toStdString();
        }
        if (!c.Saved) {
            EXPECT_EQ(host.Result.Error, host.OverLimit.front());
        }
        if (c.Saved && !c.Asked) {
            EXPECT_LE(QFile(opt.FileName).size(), opt.MaxBytes);
            EXPECT_GE(QFile(opt.FileName).size(), int64_t(0.9 * double(opt.MaxBytes)));
        }
        if (c.SaveAnyway) {
            EXPECT_EQ(QFile(opt.FileName).size(), plain);  // the file as it is without a limit
        }
    }
}
