// The painter: timing from a fake clock, loop counts, disposal compositing on small documents,
// stopping and clean-up, errors inside a play.
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

#include <stdexcept>

#include "FrameOptimizer.h"
#include "GIFPainter.h"
#include "helpers/GifDocBuilder.h"

namespace {

constexpr TDrawFlags DefaultFlags = 0x068F;
constexpr TDrawFlags Unthreaded = DefaultFlags & ~DrawFlag(TDrawFlag::Threaded);

TGIFGraphicControlExtension* AddControl(TGIFSubImage& Frame, int Delay,
                                        int Disposal = static_cast<int>(TDisposalMethod::NoDisposal),
                                        int TransparentIndex = -1)
{
    auto* gce = new TGIFGraphicControlExtension(&Frame);
    Frame.Extensions().Add(gce);
    gce->SetDelay(Delay);
    gce->SetDisposalBits(Disposal);
    if (TransparentIndex >= 0) {
        gce->SetTransparentColorIndex(TransparentIndex);
        gce->SetTransparent(true);
    }
    return gce;
}

void AddLoop(TGIFSubImage& Frame, int Count)
{
    auto* loop = new TGIFAppExtNSLoop(&Frame);
    loop->SetLoopCount(Count);
    Frame.Extensions().Insert(0, loop);
}

// A document of Count 2x2 frames of one colour each (frame i: colour i).
void FillDocument(TGIFImage& Doc, int Count)
{
    Doc.SetWidth(2);
    Doc.SetHeight(2);
    for (int i = 0; i < Count; ++i)
        AddTestFrame(Doc, 2, 2, 8, std::vector<uint8_t>(4, uint8_t(i)));
}

// Plays the document on a fake clock and the calling thread; records what it does.
struct TPlay {
    TFakeClock Clock;
    TImmediateSynchronizer Sync;
    TBitmap Screen{2, 2, TPixelFormat::Bits24};
    TBitmapCanvas Canvas{Screen};
    std::vector<int> Painted;  // frame index of every frame painted
    std::vector<int> Delays;   // delay units after each one
    int Terminations = 0;
    bool RanOnThread = false;
    int MaxPaints = 100;  // a play without end is stopped here
    std::function<void(TGIFPainter&)> AfterPaint;

    std::string Run(TGIFImage& Doc, TDrawFlags Flags, TGIFPainter** Slot = nullptr)
    {
        TGIFPainter painter(&Doc, Flags, TRect{0, 0, 2, 2}, &Canvas, Slot, Clock, Sync);
        painter.OnFramePainted = [this](TGIFPainter* p) {
            Painted.push_back(p->ActiveFrame());
            Delays.push_back(p->NextDelay());
            if (int(Painted.size()) >= MaxPaints)
                p->Stop();
            if (AfterPaint)
                AfterPaint(*p);
        };
        painter.OnTerminate = [this](TGIFPainter*) { ++Terminations; };
        painter.Execute();
        RanOnThread = painter.RunsOnThread();
        return painter.LastError();
    }
};

// ---- Timing ----------------------------------------------------------------------------------

TEST(PainterTiming, DelaysAreRaisedDefaultedAndCappedOnlyWithoutAThread)
{
    TGIFImage doc;
    FillDocument(doc, 6);
    const int given[] = {5, 0, 1, 2, 1500};  // frame 5 has no control extension
    for (int i = 0; i < 5; ++i)
        AddControl(*doc.Images().SubImages(i), given[i]);

    TPlay threaded;
    EXPECT_EQ(threaded.Run(doc, DefaultFlags), "");
    EXPECT_EQ(threaded.Delays, (std::vector<int>{5, 10, 3, 3, 1500, 10}));
    // No wait before the first frame; 12 ms per unit, nothing to correct on a fake clock.
    EXPECT_EQ(threaded.Clock.Waits(), (std::vector<int64_t>{60, 120, 36, 36, 18000}));

    TPlay inPlace;
    EXPECT_EQ(inPlace.Run(doc, Unthreaded), "");
    EXPECT_EQ(inPlace.Delays, (std::vector<int>{5, 10, 3, 3, 1000, 10}));
    // Waits come in slices of at most 100 ms and start with one unit before the first frame.
    int64_t total = 0;
    for (int64_t w : inPlace.Clock.Waits()) {
        EXPECT_LE(w, 100);
        total += w;
    }
    EXPECT_EQ(total, 12 + 60 + 120 + 36 + 36 + 12000);
}

TEST(PainterTiming, HalfOfAnOverrunIsTakenOffTheNextWait)
{
    struct TCase {
        int SpeedPercent;
        int PaintMs;  // time each painting step takes
        std::vector<int64_t> Waits;
    };
    const TCase cases[] = {
        {100, 0, {120, 120, 120}},
        // Painting takes 40 ms: the first wait loses 20, the next ones lose half the painting
        // time beyond the previous wait each time.
        {100, 40, {100, 100, 100}},
        {200, 0, {60, 60, 60}},
        {50, 0, {240, 240, 240}},
        // (120 - 30/2) * 100 / 50
        {50, 30, {210, 210, 210}},
    };
    for (const TCase& c : cases) {
        TGIFImage doc;
        FillDocument(doc, 4);
        doc.SpeedPercent = c.SpeedPercent;
        TPlay play;
        play.AfterPaint = [&](TGIFPainter&) { play.Clock.Advance(c.PaintMs); };
        EXPECT_EQ(play.Run(doc, DefaultFlags), "");
        EXPECT_EQ(play.Clock.Waits(), c.Waits) << "speed " << c.SpeedPercent << ", painting " << c.PaintMs;
    }
}

// ---- Loops -----------------------------------------------------------------------------------

TEST(PainterLoops, LoopCountAndLoopPoint)
{
    struct TCase {
        const char* Name;
        int LoopFrame;  // frame that carries the loop extension, -1: none
        int LoopCount;
        TDrawFlags Flags;
        std::vector<int> Painted;
    };
    const TDrawFlags noRepeat = DefaultFlags & ~DrawFlag(TDrawFlag::Repeat);
    const TDrawFlags noAnimate = DefaultFlags & ~DrawFlag(TDrawFlag::Animate);
    const TDrawFlags repeatForever = DefaultFlags | DrawFlag(TDrawFlag::RepeatForever);
    const TCase cases[] = {
        {"no loop extension: once", -1, 0, DefaultFlags, {0, 1, 2}},
        {"twice", 0, 2, DefaultFlags, {0, 1, 2, 0, 1, 2}},
        {"once", 0, 1, DefaultFlags, {0, 1, 2}},
        {"loop point on frame 1", 1, 2, DefaultFlags, {0, 1, 2, 1, 2}},
        {"0 without end when threaded", 0, 0, DefaultFlags, {0, 1, 2, 0, 1, 2, 0}},
        {"0 plays once without a thread", 0, 0, Unthreaded, {0, 1, 2}},
        {"TDrawFlag::RepeatForever overrides the count", 0, 2, repeatForever, {0, 1, 2, 0, 1, 2, 0}},
        {"no repeat", 0, 2, noRepeat, {0, 1, 2}},
        {"no animation: one frame", 0, 2, noAnimate, {0}},
        {"no animation, no loop", -1, 0, noAnimate, {0}},
    };
    for (const TCase& c : cases) {
        TGIFImage doc;
        FillDocument(doc, 3);
        if (c.LoopFrame >= 0)
            AddLoop(*doc.Images().SubImages(c.LoopFrame), c.LoopCount);
        TPlay play;
        play.MaxPaints = 7;
        EXPECT_EQ(play.Run(doc, c.Flags), "") << c.Name;
        EXPECT_EQ(play.Painted, c.Painted) << c.Name;
    }
}

TEST(PainterLoops, AnEmptyFrameEndsThePass)
{
    TGIFImage doc;
    FillDocument(doc, 2);
    doc.Images().SubImages(1)->FreeImage();
    AddTestFrame(doc, 2, 2, 8);
    AddLoop(*doc.Images().SubImages(0), 2);
    TPlay play;
    EXPECT_EQ(play.Run(doc, DefaultFlags), "");
    EXPECT_EQ(play.Painted, (std::vector<int>{0, 0}));
}

// ---- Compositing -----------------------------------------------------------------------------

TColor Px(const TBitmap& B, int X, int Y)
{
    return B.GetPixel(X, Y);
}

// 4x4 screen. Frame 0 fills it with colour 1; frame 1 puts colour 2 into the top-left 2x2 with
// the disposal under test; frame 2 puts colour 3 into the bottom-right 2x2; frame 3 puts colour 4
// at (3,0). The table gives what the top-left and bottom-right show in the last three pictures.
TEST(PainterCompositing, DisposalMethods)
{
    const TColor bg = 0x102030;
    struct TCase {
        int Disposal1, Disposal2;
        TColor TopLeftAfter1, TopLeftAfter2, BottomRightAfter3;
    };
    const TColor c1 = TestColor(1), c2 = TestColor(2), c3 = TestColor(3);
    const TCase cases[] = {
        {0, 1, c2, c2, c3}, {1, 1, c2, c2, c3},
        {2, 1, c2, bg, c3},  // cleared to what lay beneath
        {3, 1, c2, c1, c3},  // restored to the picture before it
        {2, 3, c2, bg, c1},  // frame 2 restored after a cleared frame: composed on scratch
        {3, 3, c2, c1, c1}, {1, 2, c2, c2, bg},
        {5, 1, c2, c2, c3},  // undefined methods keep the frame like "do not dispose"
        {7, 3, c2, c2, c1},
    };
    for (const TCase& c : cases) {
        TGIFImage doc;
        doc.SetWidth(4);
        doc.SetHeight(4);
        AddControl(*AddTestFrame(doc, 4, 4, 8, std::vector<uint8_t>(16, 1)), 5);
        AddControl(*AddTestFrame(doc, 2, 2, 8, std::vector<uint8_t>(4, 2)), 5, c.Disposal1);
        AddControl(*AddTestFrame(doc, 2, 2, 8, std::vector<uint8_t>(4, 3), 2, 2), 5, c.Disposal2);
        AddControl(*AddTestFrame(doc, 1, 1, 8, std::vector<uint8_t>(1, 4), 3, 0), 5);
        const TFirstPass pass = ComposeFirstPass(doc, bg, DefaultFlags);
        const std::string what =
            "disposal " + std::to_string(c.Disposal1) + "/" + std::to_string(c.Disposal2);
        ASSERT_EQ(pass.Error, "") << what;
        ASSERT_EQ(pass.Frames.size(), 4u) << what;
        EXPECT_EQ(Px(pass.Frames[0].Picture, 0, 0), c1) << what;
        EXPECT_EQ(Px(pass.Frames[1].Picture, 0, 0), c.TopLeftAfter1) << what;
        EXPECT_EQ(Px(pass.Frames[1].Picture, 3, 3), c1) << what;
        EXPECT_EQ(Px(pass.Frames[2].Picture, 1, 1), c.TopLeftAfter2) << what;
        EXPECT_EQ(Px(pass.Frames[2].Picture, 3, 3), c3) << what;
        EXPECT_EQ(Px(pass.Frames[3].Picture, 3, 3), c.BottomRightAfter3) << what;
        EXPECT_EQ(Px(pass.Frames[3].Picture, 3, 0), TestColor(4)) << what;
        EXPECT_EQ(Px(pass.Frames[3].Picture, 2, 0), c1) << what;
    }
}

TEST(PainterCompositing, TransparentPixelsShowWhatLiesBeneath)
{
    const TColor bg = 0x0000FF;
    TGIFImage doc;
    doc.SetWidth(2);
    doc.SetHeight(2);
    // Frame 0 covers only the left column; its index 0 is transparent.
    AddControl(*AddTestFrame(doc, 1, 2, 4, {0, 1}), 5, static_cast<int>(TDisposalMethod::NoDisposal), 0);
    AddControl(*AddTestFrame(doc, 2, 2, 4, {2, 0, 0, 2}), 5, static_cast<int>(TDisposalMethod::NoDisposal),
               0);
    const TFirstPass pass = ComposeFirstPass(doc, bg, DefaultFlags);
    ASSERT_EQ(pass.Error, "");
    ASSERT_EQ(pass.Frames.size(), 2u);
    const TBitmap& first = pass.Frames[0].Picture;
    EXPECT_EQ(Px(first, 0, 0), bg);
    EXPECT_EQ(Px(first, 0, 1), TestColor(1));
    EXPECT_EQ(Px(first, 1, 0), bg);
    const TBitmap& second = pass.Frames[1].Picture;
    EXPECT_EQ(Px(second, 0, 0), TestColor(2));
    EXPECT_EQ(Px(second, 1, 0), bg);
    EXPECT_EQ(Px(second, 0, 1), TestColor(1));  // frame 0 shows through
    EXPECT_EQ(Px(second, 1, 1), TestColor(2));

    // Without TDrawFlag::Masked the transparent index is painted like any other.
    const TFirstPass opaque = ComposeFirstPass(doc, bg, DefaultFlags & ~DrawFlag(TDrawFlag::Masked));
    ASSERT_EQ(opaque.Frames.size(), 2u);
    EXPECT_EQ(Px(opaque.Frames[1].Picture, 0, 1), TestColor(0));
}

// A logical screen beyond the composing limit is refused by everything that composes, before
// a pixel is allocated; one frame of 1 x 1 would otherwise cost a screen per frame.
TEST(PainterCompositing, RefusesScreensBeyondTheComposingLimit)
{
    for (const auto& [width, height] :
         {std::pair{4097, 4096}, std::pair{65535, 65535}, std::pair{516, 53273}}) {
        TGIFImage doc;
        doc.SetWidth(width);
        doc.SetHeight(height);
        AddTestFrame(doc, 1, 1, 4, {1});
        const std::string size = std::to_string(width) + " x " + std::to_string(height);
        const std::string expected =
            "Logical screen " + size + " is too large to compose: at most 16777216 pixels";
        const auto refuses = [&](const std::function<void()>& Compose, const char* What) {
            try {
                Compose();
                ADD_FAILURE() << What << " composed " << size;
            } catch (const GIFException& e) {
                EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << What << ": " << e.what();
            }
        };
        int frames = 0;
        refuses([&] { PlayFirstPass(doc, 0, DefaultFlags, [&](int, const TBitmap&, int) { ++frames; }); },
                "PlayFirstPass");
        refuses([&] { ComposeFirstPass(doc, 0, DefaultFlags); }, "ComposeFirstPass");
        refuses([&] { TScreenComposer(width, height); }, "TScreenComposer");
        TGIFImage target;
        refuses([&] { OptimizeDocument(doc, target, 0); }, "OptimizeDocument");
        EXPECT_EQ(frames, 0);
    }
}

// PlayFirstPass hands over the same screens ComposeFirstPass keeps, one at a time.
TEST(PainterCompositing, PlayFirstPassHandsOverEachScreen)
{
    TGIFImage doc;
    doc.SetWidth(3);
    doc.SetHeight(1);
    for (int i = 0; i < 3; ++i)
        AddControl(*AddTestFrame(doc, 1, 1, 4, {uint8_t(i + 1)}, i, 0), 5 + i);
    const TFirstPass kept = ComposeFirstPass(doc, 0x00FF00, DefaultFlags);
    ASSERT_EQ(kept.Frames.size(), 3u);
    size_t n = 0;
    const std::string error =
        PlayFirstPass(doc, 0x00FF00, DefaultFlags, [&](int index, const TBitmap& picture, int delayMs) {
            ASSERT_LT(n, kept.Frames.size());
            EXPECT_EQ(index, kept.Frames[n].FrameIndex);
            EXPECT_EQ(delayMs, kept.Frames[n].DelayMs);
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(Px(picture, x, 0), Px(kept.Frames[n].Picture, x, 0)) << n << "," << x;
            ++n;
        });
    EXPECT_EQ(error, "");
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(Px(kept.Frames[2].Picture, 0, 0), TestColor(1));
    EXPECT_EQ(Px(kept.Frames[2].Picture, 2, 0), TestColor(3));
}

TEST(PainterCompositing, StretchesFramesIntoTheTargetRectangle)
{
    TGIFImage doc;
    doc.SetWidth(2);
    doc.SetHeight(2);
    AddTestFrame(doc, 2, 2, 4, {0, 1, 2, 3});
    AddTestFrame(doc, 1, 1, 4, {2}, 1, 1);
    TBitmap screen(6, 6, TPixelFormat::Bits24);
    TBitmapCanvas canvas(screen);
    canvas.FillRect(TRect{0, 0, 6, 6}, 0);
    TFakeClock clock;
    TImmediateSynchronizer sync;
    TGIFPainter painter(&doc, DefaultFlags, TRect{2, 2, 6, 6}, &canvas, nullptr, clock, sync);
    painter.Execute();
    ASSERT_EQ(painter.LastError(), "");
    EXPECT_EQ(screen.GetPixel(1, 1), 0u);  // outside the target rectangle
    EXPECT_EQ(screen.GetPixel(2, 2), TestColor(0));
    EXPECT_EQ(screen.GetPixel(5, 2), TestColor(1));
    EXPECT_EQ(screen.GetPixel(2, 5), TestColor(2));
    EXPECT_EQ(screen.GetPixel(4, 4), TestColor(2));  // frame 1 scaled into the bottom-right quarter
    EXPECT_EQ(screen.GetPixel(5, 5), TestColor(2));
}

TEST(PainterCompositing, TilesRepeatThePictureAtItsNaturalSize)
{
    TGIFImage doc;
    doc.SetWidth(2);
    doc.SetHeight(1);
    AddTestFrame(doc, 2, 1, 4, {1, 2});
    AddTestFrame(doc, 1, 1, 4, {3}, 1, 0);
    TBitmap screen(5, 2, TPixelFormat::Bits24);
    TBitmapCanvas canvas(screen);
    TFakeClock clock;
    TImmediateSynchronizer sync;
    TGIFPainter painter(&doc, DefaultFlags | DrawFlag(TDrawFlag::Tile), TRect{0, 0, 5, 2}, &canvas, nullptr,
                        clock, sync);
    painter.Execute();
    ASSERT_EQ(painter.LastError(), "");
    const TColor expected[2][5] = {{TestColor(1), TestColor(3), TestColor(1), TestColor(3), TestColor(1)},
                                   {TestColor(1), TestColor(3), TestColor(1), TestColor(3), TestColor(1)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(screen.GetPixel(x, y), expected[y][x]) << x << "," << y;
}

// ---- Stopping, clean-up, errors --------------------------------------------------------------

TEST(PainterLifecycle, StopFromAHandlerEndsThePlayAndCleansUpOnce)
{
    TGIFImage doc;
    FillDocument(doc, 3);
    AddLoop(*doc.Images().SubImages(0), 0);
    TPlay play;
    play.AfterPaint = [](TGIFPainter& p) {
        if (p.ActiveFrame() == 1)
            p.Stop();
    };
    EXPECT_EQ(play.Run(doc, DefaultFlags, doc.ActivePainterSlot()), "");
    EXPECT_EQ(play.Painted, (std::vector<int>{0, 1}));
    EXPECT_EQ(play.Terminations, 1);
    EXPECT_FALSE(play.RanOnThread);  // stopping a play run in place starts no second one
    EXPECT_TRUE(doc.Painters().Empty());
    EXPECT_EQ(doc.ActivePainter(), nullptr);
}

// A canvas whose surface goes away on request.
class TVanishingCanvas : public TBitmapCanvas {
public:
    using TBitmapCanvas::TBitmapCanvas;
    bool Valid() const override { return !Gone; }
    bool Gone = false;
};

TEST(PainterLifecycle, WithCheckTargetAGoneTargetEndsThePlayBeforeTheNextFrame)
{
    for (const bool check : {true, false}) {
        TGIFImage doc;
        FillDocument(doc, 3);
        TBitmap screen(2, 2, TPixelFormat::Bits24);
        TVanishingCanvas canvas(screen);
        TFakeClock clock;
        TImmediateSynchronizer sync;
        const TDrawFlags flags = check ? DefaultFlags | DrawFlag(TDrawFlag::CheckTarget) : DefaultFlags;
        TGIFPainter painter(&doc, flags, TRect{0, 0, 2, 2}, &canvas, nullptr, clock, sync);
        std::vector<int> painted;
        painter.OnFramePaint = [&](TGIFPainter* p) { painted.push_back(p->ActiveFrame()); };
        painter.OnFramePainted = [&](TGIFPainter* p) { canvas.Gone = p->ActiveFrame() == 1; };
        painter.Execute();
        EXPECT_EQ(painted, (std::vector<int>{0, 1, 2})) << check;
        // Frame 2 was about to be composed when the target was found gone.
        EXPECT_EQ(screen.GetPixel(0, 0), check ? TestColor(1) : TestColor(2)) << check;
        EXPECT_EQ(painter.Terminated(), check);
    }
}

TEST(PainterLifecycle, AnErrorEndsThePlayCleanly)
{
    struct TCase {
        const char* Name;
        TDrawFlags Flags;
    };
    for (const TCase& c :
         {TCase{"threaded flags, run in place", DefaultFlags}, TCase{"unthreaded", Unthreaded}}) {
        TGIFImage doc;
        FillDocument(doc, 3);
        TPlay play;
        play.AfterPaint = [](TGIFPainter& p) {
            if (p.ActiveFrame() == 1)
                throw std::runtime_error("handler failed");
        };
        EXPECT_EQ(play.Run(doc, c.Flags, doc.ActivePainterSlot()), "handler failed") << c.Name;
        EXPECT_EQ(play.Painted, (std::vector<int>{0, 1})) << c.Name;
        EXPECT_EQ(play.Terminations, 1) << c.Name;
        EXPECT_TRUE(doc.Painters().Empty()) << c.Name;
        EXPECT_EQ(doc.ActivePainter(), nullptr) << c.Name;
        // The document plays again afterwards.
        TPlay again;
        EXPECT_EQ(again.Run(doc, c.Flags), "") << c.Name;
        EXPECT_EQ(again.Painted.size(), 3u) << c.Name;
    }
}

TEST(PainterLifecycle, AFrameThatCannotBeRenderedEndsThePlay)
{
    TGIFImage doc;
    FillDocument(doc, 3);
    // The descriptor no longer matches the pixels: rendering frame 1 is refused.
    doc.Images().SubImages(1)->ImageDescriptor().Width = 3;
    TPlay play;
    EXPECT_EQ(play.Run(doc, DefaultFlags, doc.ActivePainterSlot()), std::string(GIFMsg::kPixelDataSize));
    EXPECT_EQ(play.Painted, (std::vector<int>{0}));
    EXPECT_EQ(play.Terminations, 1);
    EXPECT_TRUE(doc.Painters().Empty());
    EXPECT_EQ(doc.ActivePainter(), nullptr);
}

// A real thread and a real clock: every frame waits 12 s, so the play is stopped while it waits.
// Nothing is timed; StopDraw and Clear return only once the painter has ended.
TEST(PainterLifecycle, StopDrawAndClearEndAThreadedPainterWhileItWaits)
{
    for (const bool byClear : {false, true}) {
        TGIFImage doc;
        FillDocument(doc, 3);
        for (int i = 0; i < 3; ++i)
            AddControl(*doc.Images().SubImages(i), 1000);
        TBitmap screen(2, 2, TPixelFormat::Bits24);
        TBitmapCanvas canvas(screen);
        TSystemClock clock;
        TImmediateSynchronizer sync;
        std::atomic<int> terminations{0};
        std::atomic<int> painted{0};
        {
            TGIFPainter painter(&doc, DefaultFlags, TRect{0, 0, 2, 2}, &canvas, doc.ActivePainterSlot(),
                                clock, sync);
            painter.OnFramePainted = [&](TGIFPainter*) { ++painted; };
            painter.OnTerminate = [&](TGIFPainter*) { ++terminations; };
            EXPECT_EQ(doc.ActivePainter(), &painter);
            painter.Start();
            if (byClear)
                doc.Clear();
            else
                doc.StopDraw();
            EXPECT_TRUE(painter.Terminated());
            EXPECT_EQ(terminations.load(), 1);
            EXPECT_TRUE(doc.Painters().Empty());
            EXPECT_EQ(doc.ActivePainter(), nullptr);
        }
        EXPECT_EQ(terminations.load(), 1);
        EXPECT_LE(painted.load(), 1);
    }
}

TEST(PainterLifecycle, AnErrorOnThePaintersThreadEndsItOnce)
{
    TGIFImage doc;
    FillDocument(doc, 3);
    TBitmap screen(2, 2, TPixelFormat::Bits24);
    TBitmapCanvas canvas(screen);
    TSystemClock clock;
    TImmediateSynchronizer sync;
    std::atomic<int> terminations{0};
    TGIFPainter painter(&doc, DefaultFlags, TRect{0, 0, 2, 2}, &canvas, doc.ActivePainterSlot(), clock, sync);
    painter.OnFramePainted = [](TGIFPainter*) { throw std::runtime_error("painting failed"); };
    painter.OnTerminate = [&](TGIFPainter*) { ++terminations; };
    painter.Start();
    painter.WaitFor();
    EXPECT_EQ(painter.LastError(), "painting failed");
    EXPECT_EQ(terminations.load(), 1);
    EXPECT_TRUE(doc.Painters().Empty());
    EXPECT_EQ(doc.ActivePainter(), nullptr);
}

TEST(PainterLifecycle, DestroyingTheDocumentFirstDetachesAPainterNeverStarted)
{
    TBitmap screen(2, 2, TPixelFormat::Bits24);
    TBitmapCanvas canvas(screen);
    TFakeClock clock;
    TImmediateSynchronizer sync;
    int terminations = 0;
    auto doc = std::make_unique<TGIFImage>();
    FillDocument(*doc, 2);
    TGIFPainter painter(doc.get(), Unthreaded, TRect{0, 0, 2, 2}, &canvas, nullptr, clock, sync);
    painter.OnTerminate = [&](TGIFPainter*) { ++terminations; };
    doc.reset();
    EXPECT_EQ(painter.Image(), nullptr);
    painter.Execute();  // nothing to play any more
    EXPECT_EQ(painter.LastError(), "");
    EXPECT_EQ(terminations, 1);
}

}  // namespace

// ---- The document's Draw ---------------------------------------------------------------------

namespace {

TEST(DocumentDraw, OneFrameIsDrawnInPlaceWithoutAPainter)
{
    TGIFImage doc;
    doc.SetWidth(2);
    doc.SetHeight(2);
    AddTestFrame(doc, 2, 2, 4, {0, 1, 2, 3});
    TBitmap screen(4, 4, TPixelFormat::Bits24);
    TBitmapCanvas canvas(screen);
    doc.Draw(canvas, TRect{0, 0, 4, 4});
    EXPECT_TRUE(doc.Painters().Empty());
    EXPECT_EQ(doc.CompositeBitmap(), nullptr);
    EXPECT_EQ(screen.GetPixel(1, 1), TestColor(0));
    EXPECT_EQ(screen.GetPixel(3, 0), TestColor(1));
    EXPECT_EQ(screen.GetPixel(0, 3), TestColor(2));
    EXPECT_EQ(screen.GetPixel(2, 2), TestColor(3));
}

TEST(DocumentDraw, WithoutAThreadTheWholePlayRunsInsideDraw)
{
    TGIFImage doc;
    FillDocument(doc, 3);
    doc.SetDrawFlags(Unthreaded);
    std::vector<TFakeClock*> clocks;
    doc.PainterClockFactory = [&clocks] {
        auto clock = std::make_unique<TFakeClock>();
        clocks.push_back(clock.get());
        return clock;
    };
    int changes = 0;
    doc.OnChange = [&changes](const void*) { ++changes; };
    TBitmap screen(2, 2, TPixelFormat::Bits24);
    TBitmapCanvas canvas(screen);
    doc.Draw(canvas, TRect{0, 0, 2, 2});
    ASSERT_EQ(clocks.size(), 1u);
    EXPECT_EQ(clocks[0]->NowMs(), 12 + 120 + 120);
    EXPECT_TRUE(doc.Painters().Empty());
    EXPECT_EQ(doc.ActivePainter(), nullptr);
    EXPECT_GE(changes, 3);
    ASSERT_NE(doc.CompositeBitmap(), nullptr);
    EXPECT_EQ(doc.CompositeBitmap()->GetPixel(0, 0), TestColor(2));  // the last frame stays
    // The next paint only stretches the composed picture; nothing plays again.
    doc.Draw(canvas, TRect{0, 0, 2, 2});
    EXPECT_EQ(clocks.size(), 1u);
    EXPECT_EQ(screen.GetPixel(1, 1), TestColor(2));
}

// A real painter thread; every frame waits 12 s, so the play is still on frame 0 throughout.
TEST(DocumentDraw, ThreadedDrawShowsTheFirstFrameAndARepaintDoesNotRestart)
{
    TGIFImage doc;
    FillDocument(doc, 3);
    for (int i = 0; i < 3; ++i)
        AddControl(*doc.Images().SubImages(i), 1000);
    TBitmap screen(4, 4, TPixelFormat::Bits24);
    TBitmapCanvas canvas(screen);
    doc.Draw(canvas, TRect{0, 0, 4, 4});
    EXPECT_EQ(screen.GetPixel(3, 3), TestColor(0));
    TGIFPainter* playing = doc.ActivePainter();
    ASSERT_NE(playing, nullptr);
    EXPECT_TRUE(playing->FirstFramePainted());
    doc.Draw(canvas, TRect{0, 0, 4, 4});
    EXPECT_EQ(doc.ActivePainter(), playing);
    doc.StopDraw();
    EXPECT_EQ(doc.ActivePainter(), nullptr);
    EXPECT_EQ(doc.CompositeBitmap(), nullptr);
    EXPECT_TRUE(doc.Painters().Empty());
}

// The painter's clock lives as long as the painter: counting clocks alive and calls made
// through them shows when the painter is gone.
class TCountedClock : public TSystemClock {
public:
    explicit TCountedClock(std::atomic<int>& alive, std::atomic<int>& calls)
        : FAlive(alive)
        , FCalls(calls)
    {
        ++FAlive;
    }
    ~TCountedClock() override { --FAlive; }
    int64_t NowMs() override
    {
        ++FCalls;
        return TSystemClock::NowMs();
    }

private:
    std::atomic<int>& FAlive;
    std::atomic<int>& FCalls;
};

TEST(DocumentDraw, DestroyingAPlayingDocumentEndsItsPainterFirst)
{
    TBitmap screen(2, 2, TPixelFormat::Bits24);
    TBitmapCanvas canvas(screen);
    std::atomic<int> clocksAlive{0};
    std::atomic<int> clockCalls{0};
    auto doc = std::make_unique<TGIFImage>();
    FillDocument(*doc, 2);
    AddLoop(*doc->Images().SubImages(0), 0);
    doc->PainterClockFactory = [&] { return std::make_unique<TCountedClock>(clocksAlive, clockCalls); };
    doc->Draw(canvas, TRect{0, 0, 2, 2});
    ASSERT_NE(doc->ActivePainter(), nullptr);
    EXPECT_EQ(clocksAlive.load(), 1);
    doc.reset();
    // The painter (and with it its clock) has ended before the document was gone, and nothing
    // runs on after it.
    EXPECT_EQ(clocksAlive.load(), 0);
    const int callsAtEnd = clockCalls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(clockCalls.load(), callsAtEnd);
}

}  // namespace
