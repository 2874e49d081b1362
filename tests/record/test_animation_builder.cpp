// The recording's document, written and decoded again by giflib.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "AnimationBuilder.h"
#include "GIFBitmap.h"
#include "GIFTypes.h"

namespace {

// Frame t: 26 colours, a stepped gradient with a box that moves with t.
TBitmap TestFrame(int t, int w = 40, int h = 30)
{
    TBitmap bmp(w, h, pf24bit);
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

std::vector<uint8_t> Build(int n, const TAnimationOptions& opt, int w = 40, int h = 30)
{
    std::vector<TBitmap> frames = Frames(n, w, h);
    TGIFMemoryStream out;
    BuildAnimation(frames, w, h, opt, out);
    return out.Data();
}

// A decoded frame: its colours, pixel by pixel.
struct TDecodedFrame {
    std::vector<uint32_t> Rgb;
    int Delay = -1;
    bool HasLoop = false;
    int LoopCount = -1;
    bool LoopAfterControl = false;
};

struct TReader {
    const std::vector<uint8_t>* Data;
    size_t Pos = 0;
};

int ReadMem(GifFileType* gif, GifByteType* buf, int len)
{
    auto* r = static_cast<TReader*>(gif->UserData);
    const int n = int(std::min<size_t>(size_t(len), r->Data->size() - r->Pos));
    std::memcpy(buf, r->Data->data() + r->Pos, size_t(n));
    r->Pos += size_t(n);
    return n;
}

std::vector<TDecodedFrame> Decode(const std::vector<uint8_t>& bytes)
{
    TReader reader{&bytes};
    int err = 0;
    GifFileType* gif = DGifOpen(&reader, ReadMem, &err);
    if (!gif)
        throw std::runtime_error("giflib cannot open");
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &err);
        throw std::runtime_error("giflib cannot decode");
    }
    std::vector<TDecodedFrame> out;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& img = gif->SavedImages[i];
        const ColorMapObject* map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : gif->SColorMap;
        TDecodedFrame f;
        const int n = img.ImageDesc.Width * img.ImageDesc.Height;
        for (int p = 0; p < n; ++p) {
            const GifColorType& c = map->Colors[img.RasterBits[p]];
            f.Rgb.push_back(uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue);
        }
        bool seenControl = false;
        for (int e = 0; e < img.ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = img.ExtensionBlocks[e];
            if (b.Function == GRAPHICS_EXT_FUNC_CODE) {
                GraphicsControlBlock gcb;
                DGifExtensionToGCB(size_t(b.ByteCount), b.Bytes, &gcb);
                f.Delay = gcb.DelayTime;
                seenControl = true;
            } else if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11
                       && std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0 && e + 1 < img.ExtensionBlockCount) {
                const ExtensionBlock& sub = img.ExtensionBlocks[e + 1];
                f.HasLoop = true;
                f.LoopAfterControl = seenControl;
                if (sub.ByteCount == 3 && sub.Bytes[0] == 1)
                    f.LoopCount = sub.Bytes[1] | sub.Bytes[2] << 8;
            }
        }
        out.push_back(std::move(f));
    }
    DGifCloseFile(gif, &err);
    return out;
}

TEST(AnimationBuilder, ReversalLoopAndDelayAsGiflibSeesThem)
{
    struct Case {
        int frames;
        bool reversal, loop;
        double fps;
        std::vector<int> order;  // source frame of each decoded frame (from 1)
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
        const std::vector<TDecodedFrame> single = Decode(Build(c.frames, TAnimationOptions{}));
        const std::vector<TDecodedFrame> d = Decode(bytes);
        ASSERT_EQ(d.size(), c.order.size()) << c.frames;
        for (size_t i = 0; i < d.size(); ++i) {
            EXPECT_EQ(d[i].Rgb, single[size_t(c.order[i] - 1)].Rgb) << "frame " << i;
            EXPECT_EQ(d[i].Delay, c.delay);
            EXPECT_EQ(d[i].HasLoop, c.loop && i == 0) << "frame " << i;
        }
        if (c.loop) {
            EXPECT_EQ(d[0].LoopCount, 0);
            EXPECT_TRUE(d[0].LoopAfterControl);
        }
        // Header: GIF89a, W x H, no global table, resolution and size fields 7.
        ASSERT_GT(bytes.size(), 13u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
        EXPECT_EQ(bytes[6] | bytes[7] << 8, 40);
        EXPECT_EQ(bytes[8] | bytes[9] << 8, 30);
        EXPECT_EQ(bytes[10], 0x77);
        EXPECT_EQ(bytes.back(), 0x3B);
    }
}

TEST(AnimationBuilder, FirstFrameBytesAreTheFixedLayout)
{
    TAnimationOptions opt;
    opt.Loop = true;
    const std::vector<uint8_t> b = Build(2, opt);
    const std::vector<uint8_t> control = {0x21, 0xF9, 0x04, 0x00, 20, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 13, b.begin() + 21), control);
    std::vector<uint8_t> loop = {0x21, 0xFF, 0x0B};
    for (char ch : std::string("NETSCAPE2.0"))
        loop.push_back(uint8_t(ch));
    for (uint8_t v : {0x03, 0x01, 0x00, 0x00, 0x00})
        loop.push_back(v);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 21, b.begin() + 40), loop);
    const std::vector<uint8_t> descriptor = {0x2C, 0, 0, 0, 0, 40, 0, 30, 0, 0x87};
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
            opt.UseLZW = !rle;
            opt.HighQuality = hq;
            const std::vector<TDecodedFrame> d = Decode(Build(3, opt));
            ASSERT_EQ(d.size(), 3u);
            for (int t = 0; t < 3; ++t) {
                const TBitmap src = TestFrame(t);
                int exact = 0;
                for (int y = 0; y < 30; ++y)
                    for (int x = 0; x < 40; ++x) {
                        const TColor c = src.GetPixel(x, y);
                        const uint32_t rgb = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
                        exact += d[size_t(t)].Rgb[size_t(y * 40 + x)] == rgb;
                    }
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
