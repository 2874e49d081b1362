// Optimising while the frames arrive: the frame optimiser's file while the shared table is
// chosen over all frames, the same pictures (through giflib) when a window settles it early,
// and the pixels held of frames not yet coded kept within the window.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "FrameOptimizer.h"
#include "GIFExtensions.h"
#include "GIFWriter.h"
#include "Giflib.h"
#include "GiflibCompose.h"
#include "StreamOptimizer.h"

namespace {

// The screen is 24 by 16, so one screen holds 384 pixels; the peak bounds in the first test are
// counted in multiples of this product.
constexpr int kStreamScreenW = 24, kStreamScreenH = 16;

// Screen t: a square moving over nothing (so frames are restored to the background), a band
// whose colour steps with t, and a corner that shows nothing every fourth screen.
std::vector<TColor> StreamScreen(int t)
{
    // Every pixel starts as kNoColor and only the branches below overwrite it, so untouched pixels
    // stay empty: rows 10 and 11 outside the square, and the 4 by 4 corner on every fourth screen.
    std::vector<TColor> screen(size_t(kStreamScreenW) * kStreamScreenH, kNoColor);
    for (int y = 0; y < kStreamScreenH; ++y)
        for (int x = 0; x < kStreamScreenW; ++x) {
            TColor& p = screen[size_t(y) * kStreamScreenW + size_t(x)];
            // Band rows 12 to 15 add (t % 5) times 0x200010 and x / 6 to the base, so t = 3, x =
            // 13 gives 0x102030 + 0x600030 + 2 = 0x702062; the band repeats every five screens.
            if (y >= 12)
                p = 0x102030u + TColor(t % 5) * 0x200010u + TColor(x / 6);
            else if (x >= 2 * (t % 9) && x < 2 * (t % 9) + 6 && y >= 2 && y < 8)
                p = (x + y) % 3 ? 0x00C0FFu : 0x4080FFu;
            else if (!(t % 4 == 0 && x < 4 && y < 4))
                p = y < 10 ? 0x303030u : kNoColor;
        }
    return screen;
}

// The reference runs the whole-animation frame optimiser over the same screens with delay 7, adds
// a loop block with count 0 to the first frame after Finish, and saves through
// SaveFramesInParallel.
std::vector<uint8_t> OptimizedReference(int n, int tolerance)
{
    TGIFImage doc;
    TFrameOptimizer optimizer(doc, kStreamScreenW, kStreamScreenH, tolerance);
    for (int t = 0; t < n; ++t) {
        std::vector<TColor> screen = StreamScreen(t);
        optimizer.Add(screen, 7);
    }
    optimizer.Finish();
    AddLoopBlock(*doc.Images().SubImages(0), 0);
    TGIFMemoryStream out;
    SaveFramesInParallel(doc, out, false);
    return out.Data();
}

// Assembles the streamed pieces into one file: the header bytes, then each coded frame in index
// order, then the trailer byte 0x3B. peak receives the most pixel bytes held open at any time.
std::vector<uint8_t> StreamedGif(int n, int tolerance, const TOptimizeWindow& window, size_t& peak)
{
    TGIFImage doc;
    TStreamOptimizer stream(doc, kStreamScreenW, kStreamScreenH, tolerance, window);
    stream.LoopCount = 0;
    std::map<int, std::vector<uint8_t>> frames;
    int expected = 0;
    // The callback checks that frames arrive in index order, each once, and that the document's
    // frame holds no pixels by the time its bytes arrive, so coded frames no longer keep their
    // pixels.
    stream.OnFrameCoded = [&](int index, std::vector<uint8_t> bytes) {
        EXPECT_EQ(index, expected++);  // in order, each once
        EXPECT_TRUE(doc.Images().SubImages(index)->GetEmpty()
                    || doc.Images().SubImages(index)->DataSize() == 0);
        frames[index] = std::move(bytes);
    };
    for (int t = 0; t < n; ++t) {
        std::vector<TColor> screen = StreamScreen(t);
        stream.Add(screen, 7);
    }
    // Finish(true) must report all n frames, and afterwards nothing may still be held open.
    EXPECT_EQ(stream.Finish(true), n);
    EXPECT_EQ(stream.OpenPixelBytes(), 0u);
    peak = stream.PeakOpenPixelBytes();
    std::vector<uint8_t> file = stream.HeaderBytes();
    for (const auto& [index, bytes] : frames)
        file.insert(file.end(), bytes.begin(), bytes.end());
    file.push_back(0x3B);
    return file;
}

std::vector<TGiflibScreen> ShownByGiflib(const std::vector<uint8_t>& file)
{
    const TGiflibGif gif = GiflibDecodeBytes(file);
    EXPECT_TRUE(gif.Ok) << gif.Error;
    return GiflibComposeFrames(gif);
}

}  // namespace

// For every window the streamed file must show the same pictures as the reference. Only the
// default window, which waits for all frames before choosing the table, must also match byte for
// byte.
TEST(StreamOptimizer, SameFileOrSamePicturesWhateverTheWindow)
{
    struct TCase {
        const char* Name;
        TOptimizeWindow Window;
        bool SameBytes;
    } cases[] = {
        {"whole animation", {}, true},
        {"one frame", {.PixelBytes = size_t(1) << 30, .Frames = 1}, false},
        {"five frames", {.PixelBytes = size_t(1) << 30, .Frames = 5}, false},
        {"a few pixels", {.PixelBytes = 300, .Frames = 1000}, false},
    };
    const int n = 17;
    const size_t screenBytes = size_t(kStreamScreenW) * kStreamScreenH;
    for (int tolerance : {0, 5})
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + " tolerance " + std::to_string(tolerance));
            size_t peak = 0;
            const std::vector<uint8_t> file = StreamedGif(n, tolerance, c.Window, peak);
            const std::vector<uint8_t> reference = OptimizedReference(n, tolerance);
            EXPECT_EQ(file == reference, c.SameBytes);
            const std::vector<TGiflibScreen> shown = ShownByGiflib(file);
            ASSERT_EQ(int(shown.size()), n);
            EXPECT_EQ(shown, ShownByGiflib(reference));
            // The bound is the window plus two screens. With 384-pixel screens, the one-frame
            // window allows min(2^30, 384) + 768 = 1152, and the 300-byte window allows 300 + 768
            // = 1068.
            if (!c.SameBytes)
                EXPECT_LE(peak, std::min(c.Window.PixelBytes, size_t(c.Window.Frames) * screenBytes)
                                    + 2 * screenBytes);
            else
                EXPECT_GT(peak, 4 * screenBytes);  // everything held: the window above is no idle bound
        }
}

// Without a tolerance the pictures shown are the screens themselves.
TEST(StreamOptimizer, LosslessPicturesAreTheScreens)
{
    size_t peak = 0;
    const std::vector<TGiflibScreen> shown =
        ShownByGiflib(StreamedGif(12, 0, {.PixelBytes = 200, .Frames = 3}, peak));
    ASSERT_EQ(shown.size(), 12u);
    for (int t = 0; t < 12; ++t) {
        const std::vector<TColor> screen = StreamScreen(t);
        EXPECT_EQ(shown[size_t(t)], TGiflibScreen(screen.begin(), screen.end())) << "screen " << t;
    }
}

TEST(StreamOptimizer, FinishOnceAndNoFramesAfter)
{
    TGIFImage doc;
    TStreamOptimizer stream(doc, 4, 4, 0);
    std::vector<TColor> screen(16, 0x112233u);
    stream.Add(screen, 1);
    EXPECT_EQ(stream.Finish(false), 1);
    // After Finish, both Add and a second Finish are refused with std::logic_error.
    EXPECT_THROW(stream.Add(screen, 1), std::logic_error);
    EXPECT_THROW(stream.Finish(false), std::logic_error);
    TGIFImage empty;
    // With no frames added, Finish reports 0 and HeaderBytes throws GIFException.
    TStreamOptimizer none(empty, 4, 4, 0);
    EXPECT_EQ(none.Finish(false), 0);
    EXPECT_THROW(none.HeaderBytes(), GIFException);
}
