// The recording's document, written and decoded again by giflib.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "AnimationBuilder.h"
#include "GIFBitmap.h"
#include "GIFTypes.h"
#include "Giflib.h"

namespace {

// Frame t: 26 colours, a stepped gradient with a box that moves with t.
TBitmap TestFrame(int t, int w = 40, int h = 30)
{
    // Each channel is stepped: x*5/w gives 0..4, so red is 0, 40, ... 160, and x=39 gives
    // 39*5/40=4, which is 160. Green gives 0..4 times 50, and blue is 100+20t. That makes 25
    // gradient colours, and the box adds pure blue for 26. The box spans x in [3t, 3t+8) and y in
    // [5, 15).
    TBitmap bmp(w, h, TPixelFormat::Bits24);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const bool box = x >= 3 * t && x < 3 * t + 8 && y >= 5 && y < 15;
            row[3 * x] = box ? 0 : uint8_t(x * 5 / w * 40);
            row[3 * x + 1] = box ? 0 : uint8_t(y * 5 / h * 50);
            row[3 * x + 2] = box ? 255 : uint8_t(100 + t * 20);
        }
    }
    return bmp;
}

std::vector<TBitmap> Frames(int n, int w = 40, int h = 30)
{
    std::vector<TBitmap> v;
    for (int t = 0; t < n; ++t)
        v.push_back(TestFrame(t, w, h));
    return v;
}

// The builder empties the frames it is given, so they are rebuilt for every call.
std::vector<uint8_t> Build(int n, const TAnimationOptions& opt, int w = 40, int h = 30)
{
    std::vector<TBitmap> frames = Frames(n, w, h);
    TGIFMemoryStream out;
    BuildAnimation(frames, w, h, opt, out);
    return out.Data();
}

// A decoding failure throws, so it ends the test case with giflib's error text in place of
// comparing garbage.
TGiflibGif Decode(const std::vector<uint8_t>& bytes)
{
    TGiflibGif gif = GiflibDecodeBytes(bytes);
    if (!gif.Ok)
        throw std::runtime_error("giflib cannot decode: " + gif.Error);
    return gif;
}

TEST(AnimationBuilder, ReversalLoopAndDelayAsGiflibSeesThem)
{
    struct Case {
        int frames;
        bool reversal, loop;
        double fps;
        std::vector<int> order;  // source frame of each decoded frame (from 1)
        // Reversal appends frames n-1 down to 2 without repeating either end, so 2 or 1 frames
        // gain nothing. The delay is 100/fps hundredths truncated: 100/3 gives 33, 100/15 gives 6,
        // 100/200 gives 0, and 100/0.01 gives 10000.
        int delay;
    } cases[] = {
        {5, true, true, 5, {1, 2, 3, 4, 5, 4, 3, 2}, 20},
        {5, false, false, 3, {1, 2, 3, 4, 5}, 33},
        {2, true, true, 15, {1, 2}, 6},
        {1, true, false, 200, {1}, 0},
        {3, true, false, 0.01, {1, 2, 3, 2}, 10000},
    };
    for (const Case& c : cases) {
        TAnimationOptions opt;
        opt.Fps = c.fps;
        opt.Reversal = c.reversal;
        opt.Loop = c.loop;
        const std::vector<uint8_t> bytes = Build(c.frames, opt);
        // The same frames built with default options are the reference for each source frame's
        // decoded pixels.
        const TGiflibGif single = Decode(Build(c.frames, TAnimationOptions{}));
        const TGiflibGif d = Decode(bytes);
        ASSERT_EQ(d.Frames.size(), c.order.size()) << c.frames;
        for (size_t i = 0; i < d.Frames.size(); ++i) {
            const TGiflibFrame& f = d.Frames[i];
            EXPECT_EQ(d.Rgb(i), single.Rgb(size_t(c.order[i] - 1))) << "frame " << i;
            EXPECT_EQ(f.Control ? f.Control->Delay : -1, c.delay);
            EXPECT_EQ(f.Loop.has_value(), c.loop && i == 0) << "frame " << i;
        }
        if (c.loop) {
            const TGiflibFrame& first = d.Frames[0];
            // A loop count of 0 in the looping block means the animation repeats without end.
            EXPECT_EQ(first.Loop ? first.Loop->Count : -1, 0);
            // The looping block follows the first frame's graphic control block.
            EXPECT_TRUE(first.Loop && first.Control && first.Control->Block < first.Loop->Block);
        }
        // Header: GIF89a, W x H, no global table, resolution and size fields 7.
        ASSERT_GT(bytes.size(), 13u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
        EXPECT_EQ(bytes[6] | bytes[7] << 8, 40);
        EXPECT_EQ(bytes[8] | bytes[9] << 8, 30);
        EXPECT_EQ(bytes[10], 0x77);
        // 0x3B is the GIF trailer byte that ends the stream.
        EXPECT_EQ(bytes.back(), 0x3B);
    }
}

TEST(AnimationBuilder, FirstFrameBytesAreTheFixedLayout)
{
    TAnimationOptions opt;
    opt.Loop = true;
    const std::vector<uint8_t> b = Build(2, opt);
    const std::vector<uint8_t> control = {0x21, 0xF9, 0x04, 0x00, 20, 0x00, 0x00, 0x00};
    // The 13-byte header is followed by an 8-byte graphic control block with a delay of 20
    // little-endian, the same as 5 fps in the case above.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 13, b.begin() + 21), control);
    std::vector<uint8_t> loop = {0x21, 0xFF, 0x0B};
    for (char ch : std::string("NETSCAPE2.0"))
        loop.push_back(uint8_t(ch));
    for (uint8_t v : {0x03, 0x01, 0x00, 0x00, 0x00})
        loop.push_back(v);
    // The 19-byte application block starts at offset 21. It carries a 3-byte sub-block holding
    // 0x01 and a 16-bit loop count of 0, then a terminator.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 21, b.begin() + 40), loop);
    const std::vector<uint8_t> descriptor = {0x2C, 0, 0, 0, 0, 40, 0, 30, 0, 0x87};
    // The image descriptor at offset 40 places the 40x30 frame at 0,0. Its 0x87 flags a local
    // colour table of 256 entries, which is 768 bytes.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 40, b.begin() + 50), descriptor);
    EXPECT_EQ(b[50 + 768], 0x08);  // LZW minimum code size after the 256-entry table
}

// Pixels survive the reduction: a frame of 26 colours keeps them all, so every
// pixel decodes to its own colour, in both codings and both qualities.
TEST(AnimationBuilder, DecodedPixelsMatchTheCapturedFrames)
{
    for (bool rle : {false, true})
        for (bool hq : {false, true}) {
            TAnimationOptions opt;
            // The two codings are UseLZW on and off, each built at both quality settings.
            opt.UseLZW = !rle;
            opt.HighQuality = hq;
            const TGiflibGif d = Decode(Build(3, opt));
            ASSERT_EQ(d.Frames.size(), 3u);
            for (int t = 0; t < 3; ++t) {
                const TBitmap src = TestFrame(t);
                const std::vector<TGiflibRgb> decoded = d.Rgb(size_t(t));
                int exact = 0;
                for (int y = 0; y < 30; ++y)
                    for (int x = 0; x < 40; ++x) {
                        const TColor c = src.GetPixel(x, y);
                        // TColor holds the first channel in its low byte, so this compares against
                        // the decoded RGB order.
                        const TGiflibRgb rgb{uint8_t(c & 0xFF), uint8_t(c >> 8 & 0xFF),
                                             uint8_t(c >> 16 & 0xFF)};
                        exact += decoded[size_t(y * 40 + x)] == rgb;
                    }
                // 1200 is 40x30, so every pixel must be exact with no dithering or nearest-colour
                // error.
                EXPECT_EQ(exact, 1200) << "rle " << rle << " hq " << hq << " frame " << t;
            }
        }
}

TEST(AnimationBuilder, ParallelWritesTheSameBytesAsSequential)
{
    struct Case {
        bool lzw, hq, reversal, loop;
        int frames;
    } cases[] = {{true, false, true, true, 9},
                 {false, false, false, false, 4},
                 {true, true, true, false, 6},
                 {true, false, false, true, 1}};
    for (const Case& c : cases) {
        TAnimationOptions opt;
        opt.UseLZW = c.lzw;
        opt.HighQuality = c.hq;
        opt.Reversal = c.reversal;
        opt.Loop = c.loop;
        opt.Parallel = false;
        // A larger 64x48 frame is used and compared byte for byte, so any ordering difference
        // between threads would show.
        const std::vector<uint8_t> sequential = Build(c.frames, opt, 64, 48);
        opt.Parallel = true;
        const std::vector<uint8_t> parallel = Build(c.frames, opt, 64, 48);
        EXPECT_EQ(sequential, parallel) << c.frames << " frames";
    }
}

TEST(AnimationBuilder, ReportsEveryStepInOrder)
{
    TAnimationOptions opt;
    opt.Reversal = true;
    opt.Loop = true;
    std::vector<std::string> steps;
    std::vector<TBitmap> frames = Frames(4);
    TGIFMemoryStream out;
    BuildAnimation(frames, 40, 30, opt, out, [&](TAnimationStep s, int a, int b) {
        steps.push_back(std::to_string(int(s)) + ":" + std::to_string(a) + "/" + std::to_string(b));
    });
    // The first report comes once per added frame, as index/count: 1/4 up to 4/4. Reversal then
    // reports source frames 3 and 2 with 0, and three more steps follow with 0/0.
    EXPECT_EQ(steps, (std::vector<std::string>{"0:1/4", "0:2/4", "0:3/4", "0:4/4", "1:3/0", "1:2/0", "2:0/0",
                                               "3:0/0", "4:0/0"}));
    for (const TBitmap& f : frames)
        EXPECT_TRUE(f.Empty());  // released once added
}

TEST(AnimationBuilder, RefusesWhatCannotBeWritten)
{
    struct Case {
        int frames;
        double fps;
        int w, h;
    } cases[] = {{3, 0, 40, 30}, {3, -1, 40, 30}, {0, 5, 40, 30}, {3, 5, 41, 30}};
    for (const Case& c : cases) {
        TAnimationOptions opt;
        opt.Fps = c.fps;
        std::vector<TBitmap> frames = Frames(c.frames);
        TGIFMemoryStream out;
        EXPECT_THROW(BuildAnimation(frames, c.w, c.h, opt, out), std::invalid_argument);
        EXPECT_TRUE(out.Data().empty());
    }
}

}  // namespace
