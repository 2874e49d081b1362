// Optimising files other programs write: each shows the same pictures afterwards, is never
// larger, and keeps its comments, application blocks, loop point, user-input flags and
// background colour; disposal 3 is read and written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FrameOptimizer.h"
#include "ReaderTestUtil.h"
#include "helpers/GifDocBuilder.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::vector<TColor>> Screens(TGIFImage& doc)
{
    std::vector<std::vector<TColor>> screens;
    ComposeScreens(doc, [&](int, std::vector<TColor>& pixels) { screens.push_back(pixels); });
    return screens;
}

void Reload(const std::vector<uint8_t>& bytes, TGIFImage& doc)
{
    TGIFMemoryStream stream(bytes);
    doc.LoadFromStream(stream);
}

// Blocks given as file bytes, made into extensions by the reader, appended to Frame.
void AddBlocks(TGIFSubImage& frame, std::vector<uint8_t> bytes)
{
    TGIFMemoryStream stream(std::move(bytes));
    frame.Extensions().LoadFromStream(stream, &frame);
}

void SetControl(TGIFSubImage& frame, int delay, int disposal, bool userInput = false)
{
    TGIFGraphicControlExtension& gce = ControlOf(frame);
    gce.SetDelay(delay);
    gce.SetDisposalBits(disposal);
    gce.SetUserInput(userInput);
}

void SetColors(TGIFSubImage& frame, int first)
{
    frame.ColorMap().Clear();
    for (int i = 0; i < 256; ++i)
        frame.ColorMap().Add(TColor((first + i) * 0x010305 & 0xFFFFFF));
}

std::vector<uint8_t> Identity(int count)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        pixels[size_t(i)] = uint8_t(i);
    return pixels;
}

// Source and optimised (written, read back): the same pictures, no more bytes.
void ExpectSameAndNotLarger(TGIFImage& source, TGIFImage& reread)
{
    const std::vector<uint8_t> in = SaveToBytes(source);
    TGIFImage optimized;
    OptimizeDocument(source, optimized, 0);
    const std::vector<uint8_t> out = SaveToBytes(optimized);
    EXPECT_LE(out.size(), in.size());
    Reload(out, reread);
    EXPECT_EQ(Screens(reread), Screens(source));
}

// A flash over a screen of 256 colours that the next frame takes back (disposal 3), then 256
// new colours beside it: the third screen holds 512 colours, so only a restored screen lets a
// frame draw just the new ones.
TEST(OptimizeFiles, RestoresToPreviousWhereTheNextFrameTakesTheFlashBack)
{
    TGIFImage source;
    source.SetWidth(32);
    source.SetHeight(16);
    SetColors(*AddTestFrame(source, 16, 16, 256, Identity(256)), 0);
    SetControl(*source.Images().SubImages(0), 10, 1);
    SetControl(*AddTestFrame(source, 32, 16, 2, std::vector<uint8_t>(512, 1)), 10, 3);
    TGIFSubImage& fresh = *AddTestFrame(source, 16, 16, 256, Identity(256), 16, 0);
    SetColors(fresh, 1000);
    SetControl(fresh, 10, 1);

    TGIFImage reread;
    ExpectSameAndNotLarger(source, reread);
    ASSERT_EQ(reread.Images().Count(), 3);
    EXPECT_EQ(reread.Images().SubImages(1)->GraphicControlExtension()->GetDisposal(),
              TDisposalMethod::Previous);

    // Our own optimiser writes disposal 3 for such a flash (16 colours, no file coding to keep).
    TGIFImage small;
    small.SetWidth(16);
    small.SetHeight(16);
    AddTestFrame(small, 16, 16, 16, PatternPixels(16, 16, 16, 3));
    SetControl(*AddTestFrame(small, 16, 16, 2, std::vector<uint8_t>(256, 1)), 10, 1);
    AddTestFrame(small, 16, 16, 16, PatternPixels(16, 16, 16, 3));
    std::vector<std::vector<TColor>> screens = Screens(small);
    TGIFImage ours;
    TFrameOptimizer optimizer(ours, 16, 16, 0);
    for (auto& screen : screens)
        optimizer.Add(screen, 10);
    optimizer.Finish();
    EXPECT_EQ(ours.Images().SubImages(1)->GraphicControlExtension()->GetDisposal(),
              TDisposalMethod::Previous);
    EXPECT_EQ(ours.Images().SubImages(2)->Width() * ours.Images().SubImages(2)->Height(), 1);
}

// What grew before: a 16-entry table doubled by a spare transparent entry, a control block
// that says nothing, a frame whose own coding beats ours.
TEST(OptimizeFiles, AddsNoEntryOrBlockThatIsNotNeeded)
{
    struct TCase {
        const char* Name;
        int Colors;
        int Delay;
    };
    for (const TCase& c : {TCase{"16 colours, no delay", 16, 0}, TCase{"2 colours, a delay", 2, 5},
                           TCase{"256 colours", 256, 0}}) {
        SCOPED_TRACE(c.Name);
        TGIFImage source;
        source.SetWidth(16);
        source.SetHeight(16);
        AddTestFrame(source, 16, 16, c.Colors, PatternPixels(16, 16, c.Colors, 5));
        if (c.Delay)
            SetControl(*source.Images().SubImages(0), c.Delay, 0);
        TGIFImage reread;
        ExpectSameAndNotLarger(source, reread);
        TGIFSubImage& frame = *reread.Images().SubImages(0);
        EXPECT_LE(frame.GetActiveColorMap()->Count(), c.Colors);
        EXPECT_EQ(frame.GraphicControlExtension() != nullptr, c.Delay != 0);
    }
}

// Comments, an XMP packet, an unknown application block, the loop block on the second frame
// (the loop point), a user-input flag and the background colour, as the source has them.
TEST(OptimizeFiles, KeepsBlocksWhereTheyStood)
{
    const std::vector<uint8_t> comment = {0x21, 0xFE, 3, 'h', 'i', '!', 0};
    const std::vector<uint8_t> xmp = {0x21, 0xFF, 11,  'X', 'M', 'P', ' ', 'D', 'a', 't',  'a',
                                      'X',  'M',  'P', 4,   '<', '?', 'x', 'p', 1,   0x00, 0};
    const std::vector<uint8_t> unknown = {0x21, 0xFF, 11,  'S', 'O', 'M', 'E', 'A', 'P',
                                          'P',  '!',  '1', '.', '0', 2,   7,   9,   0};
    const std::vector<uint8_t> loop = {0x21, 0xFF, 11,  'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                       'E',  '2',  '.', '0', 3,   1,   4,   0,   0};
    TGIFImage source;
    source.SetWidth(8);
    source.SetHeight(8);
    for (int f = 0; f < 3; ++f)
        AddTestFrame(source, 8, 8, 4, PatternPixels(8, 8, 4, unsigned(f / 2 + 1)));
    source.Header().ColorMap().Add(TColor(0x123456));
    source.Header().ColorMap().Add(TColor(0x654321));
    source.Header().SetBackgroundColorIndex(1);
    AddBlocks(*source.Images().SubImages(0), comment);
    AddBlocks(*source.Images().SubImages(0), xmp);
    SetControl(*source.Images().SubImages(0), 4, 1);
    AddBlocks(*source.Images().SubImages(1), loop);
    SetControl(*source.Images().SubImages(1), 4, 1, true);
    AddBlocks(*source.Images().SubImages(2), unknown);
    auto trailing = std::make_unique<TGIFSubImage>(&source);
    AddBlocks(*trailing, comment);
    source.Add(trailing.release());

    TGIFImage reread;
    ExpectSameAndNotLarger(source, reread);
    ASSERT_EQ(reread.Images().Count(), 4);
    const auto cat = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const std::vector<uint8_t> first = ExtensionBytes(*reread.Images().SubImages(0));
    ASSERT_GE(first.size(), comment.size() + xmp.size());
    EXPECT_EQ(
        std::vector<uint8_t>(first.begin(), first.begin() + std::ptrdiff_t(comment.size() + xmp.size())),
        cat({comment, xmp}));
    const std::vector<uint8_t> second = ExtensionBytes(*reread.Images().SubImages(1));
    EXPECT_EQ(std::vector<uint8_t>(second.begin(), second.begin() + std::ptrdiff_t(loop.size())), loop);
    ASSERT_NE(reread.Images().SubImages(1)->GraphicControlExtension(), nullptr);
    EXPECT_TRUE(reread.Images().SubImages(1)->GraphicControlExtension()->GetUserInput());
    EXPECT_EQ(ExtensionBytes(*reread.Images().SubImages(2)), unknown);
    EXPECT_EQ(ExtensionBytes(*reread.Images().SubImages(3)), comment);
    const TGIFColorMap& global = reread.Header().ColorMap();
    ASSERT_LT(reread.Header().BackgroundColorIndex(), global.Count());
    EXPECT_EQ(RGB2Color(global.Entry(reread.Header().BackgroundColorIndex())), TColor(0x654321));
}

// What the painter shows: it stops at a frame without an image (a control block, then a stray
// 0 byte, before the second image), and shows indices beyond a table black.
TEST(OptimizeFiles, ShowsWhatThePainterShows)
{
    // 2 x 1 screen, table of 2 (red, green); the image's indices 0 and 3.
    const std::vector<uint8_t> beyond = {'G', 'I', 'F', '8', '9', 'a', 2, 0,    1,    0, 0x80, 0,
                                         0,   255, 0,   0,   0,   255, 0, 0x2C, 0,    0, 0,    0,
                                         2,   0,   1,   0,   0,   2,   2, 0xC4, 0x0A, 0, 0x3B};
    std::vector<uint8_t> stray = beyond;
    stray.pop_back();
    const std::vector<uint8_t> tail = {0x21, 0xF9, 4, 0, 5, 0, 0, 0, 0x00, 0x2C, 0, 0,   0,
                                       0,    2,    0, 1, 0, 0, 2, 2, 0x4C, 0x0A, 0, 0x3B};
    stray.insert(stray.end(), tail.begin(), tail.end());
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        std::vector<TColor> Shown;
    };
    for (const TCase& c : {TCase{"index beyond the table", beyond, {0x0000FF, 0}},
                           TCase{"stray byte after a control block", stray, {0x0000FF, 0}}}) {
        SCOPED_TRACE(c.Name);
        TGIFImage source;
        source.OnWarning = [](const void*, int, const std::string&) {};
        Reload(c.Bytes, source);
        ASSERT_EQ(Screens(source), std::vector<std::vector<TColor>>{c.Shown});
        TGIFImage optimized, reread;
        EXPECT_EQ(OptimizeDocument(source, optimized, 0), 1);
        Reload(SaveToBytes(optimized), reread);
        EXPECT_EQ(ShownFrames(reread), 1);
        EXPECT_EQ(Screens(reread), std::vector<std::vector<TColor>>{c.Shown});
    }
}

// Every file of the shared suites that the reader takes whole: optimised, it is no larger and
// composes to the same pictures.
TEST(SharedSuites, OptimizedNeverLargerAndTheSame)
{
    const fs::path shared =
        rtu::EnvOr("PICTOVA_SHARED_DIR", (fs::path(__FILE__).parent_path() / "../../../shared").string());
    if (!fs::is_directory(shared / "gif-test-suite"))
        GTEST_SKIP() << "no shared GIF suites at " << shared;
    int files = 0;
    for (const char* suite : {"gif-test-suite", "gif-visual-suite"})
        for (const auto& entry : fs::directory_iterator(shared / suite)) {
            if (entry.path().extension() != ".gif")
                continue;
            SCOPED_TRACE(entry.path().filename().string());
            TGIFImage source;
            int warnings = 0;
            source.OnWarning = [&](const void*, int, const std::string&) { ++warnings; };
            try {
                source.LoadFromFile(entry.path().string());
                if (ShownFrames(source) == 0
                    || uint64_t(source.GetWidth()) * uint64_t(source.GetHeight()) > (1u << 24))
                    continue;
            } catch (const std::exception&) {
                continue;  // refused by the reader: nothing to optimise
            }
            TGIFImage optimized, reread;
            OptimizeFile(entry.path().string(), optimized, 0, nullptr);
            const std::vector<uint8_t> out = SaveToBytes(optimized);
            if (warnings == 0) {  // a damaged file is copied by pictova-cli when it would grow
                EXPECT_LE(out.size(), fs::file_size(entry.path()));
            }
            Reload(out, reread);
            EXPECT_EQ(Screens(reread), Screens(source));
            ++files;
        }
    EXPECT_GT(files, 50);
}

}  // namespace
