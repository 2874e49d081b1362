// The QPainter canvas and the animated picture view.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <condition_variable>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <mutex>

#include "AnimatedView.h"
#include "GIFBitmap.h"
#include "GIFImage.h"
#include "GIFPainter.h"
#include "QPainterCanvas.h"

namespace animated_view_tests {

constexpr TColor Red = 0x0000FF, Blue = 0xFF0000, Green = 0x00FF00, White = 0xFFFFFF;

// Converts through the library's Color2RGB rather than by hand, so each expected QRgb follows
// whatever byte order TColor really uses.
QRgb AsQRgb(TColor Color)
{
    const TGIFColor c = Color2RGB(Color);
    return qRgb(c.Red, c.Green, c.Blue);
}

// Keeps the event loop running until Condition holds or five seconds have gone.
template <typename Condition>
bool WaitUntil(Condition&& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 5000)
            return false;
        // Each pass lets queued events, such as the view's own repaints, run for up to 20 ms
        // before the condition is checked again. A wait that never succeeds therefore costs about
        // five seconds.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A 2x2 bitmap with four different colours, in Format.
TBitmap FourColours(TPixelFormat Format)
{
    // The pixels are set in 24 bits and converted afterwards, so every format starts from the same
    // four colours. The conversion runs only when another format is asked for.
    TBitmap bitmap(2, 2, TPixelFormat::Bits24);
    bitmap.SetPixel(0, 0, Red);
    bitmap.SetPixel(1, 0, Green);
    bitmap.SetPixel(0, 1, Blue);
    bitmap.SetPixel(1, 1, White);
    if (Format != TPixelFormat::Bits24)
        bitmap.SetPixelFormat(Format);
    return bitmap;
}

class QPainterCanvasFormats : public ::testing::TestWithParam<TPixelFormat> {};

TEST_P(QPainterCanvasFormats, StretchDrawShowsTheBitmapsPixels)
{
    const TBitmap source = FourColours(GetParam());
    QImage target(6, 6, QImage::Format_RGB32);
    // This colour marks pixels that no draw touched. Pixel (5,0) lies outside both drawn
    // rectangles.
    target.fill(qRgb(1, 2, 3));
    TQPainterCanvas canvas(target);
    // Unscaled at (0,0), and doubled at (2,2).
    canvas.StretchDraw(TRect{0, 0, 2, 2}, source);
    // {2,2,6,6} covers 4x4 pixels, twice the 2x2 source. Source pixel (x,y) fills the block from
    // (2+2x, 2+2y). For example, white at (1,1) covers (4,4) to (5,5).
    canvas.StretchDraw(TRect{2, 2, 6, 6}, source);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            // The expectation comes from the converted bitmap's own GetPixel, so formats that lose
            // colour precision still compare equal to what they hold.
            const QRgb expected = AsQRgb(source.GetPixel(x, y));
            EXPECT_EQ(target.pixel(x, y), expected) << x << "," << y;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    EXPECT_EQ(target.pixel(2 + 2 * x + dx, 2 + 2 * y + dy), expected) << x << "," << y;
        }
    EXPECT_EQ(target.pixel(5, 0), qRgb(1, 2, 3));
}

INSTANTIATE_TEST_SUITE_P(AllFormats, QPainterCanvasFormats,
                         ::testing::Values(TPixelFormat::Bits1, TPixelFormat::Bits4, TPixelFormat::Bits8,
                                           TPixelFormat::Bits15, TPixelFormat::Bits16, TPixelFormat::Bits24,
                                           TPixelFormat::Bits32));

TEST(QPainterCanvas, TwentyFourBitsAreBlueGreenRed)
{
    TBitmap source(1, 1, TPixelFormat::Bits24);
    source.ScanLine(0)[0] = 10;  // blue
    source.ScanLine(0)[1] = 20;  // green
    source.ScanLine(0)[2] = 30;  // red
    QImage target(1, 1, QImage::Format_RGB32);
    TQPainterCanvas canvas(target);
    canvas.StretchDraw(TRect{0, 0, 1, 1}, source);
    // Byte 0 of the row ends up as the blue channel: the canvas reads 24-bit rows in memory order.
    EXPECT_EQ(target.pixel(0, 0), qRgb(30, 20, 10));
}

TEST(QPainterCanvas, MaskedStretchDrawLeavesMaskedPixelsAlone)
{
    const TBitmap source = FourColours(TPixelFormat::Bits24);
    TBitmap mask(2, 2, TPixelFormat::Bits1);
    mask.SetIndex(1, 0, 1);  // green is transparent
    mask.SetIndex(0, 1, 1);  // and so is blue
    QImage target(4, 4, QImage::Format_RGB32);
    target.fill(qRgb(7, 8, 9));
    TQPainterCanvas canvas(target);
    // Each source pixel becomes a 2x2 block. Green's block (2,0) to (3,1) and blue's block (0,2)
    // to (1,3) keep the 7,8,9 fill, while red and white are drawn.
    canvas.MaskedStretchDraw(TRect{0, 0, 4, 4}, source, mask);
    EXPECT_EQ(target.pixel(0, 0), AsQRgb(Red));
    EXPECT_EQ(target.pixel(1, 1), AsQRgb(Red));
    EXPECT_EQ(target.pixel(2, 0), qRgb(7, 8, 9));
    EXPECT_EQ(target.pixel(3, 1), qRgb(7, 8, 9));
    EXPECT_EQ(target.pixel(0, 3), qRgb(7, 8, 9));
    EXPECT_EQ(target.pixel(3, 3), AsQRgb(White));
}

TEST(QPainterCanvas, FillCopyAreaAndValid)
{
    QImage target(3, 3, QImage::Format_RGB32);
    target.fill(qRgb(0, 0, 0));
    TQPainterCanvas canvas(target);
    canvas.FillRect(TRect{1, 1, 3, 3}, Green);
    EXPECT_EQ(target.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(target.pixel(2, 2), AsQRgb(Green));

    // This overwrites one green pixel so the byte order of the copy can be checked. Copy (0,0)
    // maps to target (1,1), and copy (1,1) maps to target (2,2), which stays green.
    target.setPixel(1, 1, qRgb(30, 20, 10));
    const TBitmap copy = canvas.CopyArea(TRect{1, 1, 4, 3});  // one column beyond the right edge
    ASSERT_EQ(copy.Width(), 3);
    ASSERT_EQ(copy.Height(), 2);
    EXPECT_EQ(copy.PixelFormat(), TPixelFormat::Bits24);
    EXPECT_EQ(copy.ScanLine(0)[0], 10);  // blue, green, red
    EXPECT_EQ(copy.ScanLine(0)[1], 20);
    EXPECT_EQ(copy.ScanLine(0)[2], 30);
    EXPECT_EQ(copy.GetPixel(1, 1), Green);
    EXPECT_EQ(copy.GetPixel(2, 0), 0u);  // outside: black

    EXPECT_TRUE(canvas.Valid());
    canvas.Invalidate();
    EXPECT_FALSE(canvas.Valid());
    canvas.FillRect(TRect{0, 0, 3, 3}, White);  // nothing happens
    EXPECT_EQ(target.pixel(0, 0), qRgb(0, 0, 0));
}

// ---- The view ---------------------------------------------------------------------------------

// What the test sees of the painters' clocks and of the documents.
struct TGateState {
    std::mutex Lock;
    std::condition_variable Signal;
    int Permits = 0;  // frame delays the test lets pass
    // Counts calls to Wait, so the test knows when the painter has reached a delay and stands
    // still.
    int WaitsBegun = 0;
    bool Signalled = false;
    bool DocumentDestroyed = false;
    // Set by Wake only while DocumentDestroyed is still false. It shows the painter was stopped
    // before the document's destructor ran.
    bool WokenWhileDocumentAlive = false;
    // Counts clocks made by the factory and not yet destroyed. Zero means every painter has let go
    // of its clock.
    int ClocksAlive = 0;
};

// A clock whose waits end only when the test lets a delay pass or the painter is woken (stopped):
// the animation moves on exactly when the test says so.
class TGateClock : public TPainterClock {
public:
    explicit TGateClock(std::shared_ptr<TGateState> State)
        : FState(std::move(State))
    {
        std::lock_guard<std::mutex> lock(FState->Lock);
        ++FState->ClocksAlive;
    }
    ~TGateClock() override
    {
        std::lock_guard<std::mutex> lock(FState->Lock);
        --FState->ClocksAlive;
    }
    // The clock never reports time passing, so only the gate in Wait decides when the animation
    // moves on.
    int64_t NowMs() override { return 0; }
    // Returns true when woken and false when a permit was used; each permit lets exactly one delay
    // pass. The predicate keeps spurious wake-ups from ending the wait.
    bool Wait(int64_t) override
    {
        std::unique_lock<std::mutex> lock(FState->Lock);
        ++FState->WaitsBegun;
        FState->Signal.wait(lock, [this] { return FSignalled || FState->Permits > 0; });
        if (FSignalled) {
            // The flag is cleared, so one Wake ends only one wait.
            FSignalled = false;
            return true;
        }
        --FState->Permits;
        return false;
    }
    void Wake() override
    {
        std::lock_guard<std::mutex> lock(FState->Lock);
        FSignalled = true;
        // TTrackedImage sets DocumentDestroyed in its own destructor, so a Wake coming from the
        // base class's teardown leaves this flag false.
        if (!FState->DocumentDestroyed)
            FState->WokenWhileDocumentAlive = true;
        FState->Signal.notify_all();
    }

private:
    std::shared_ptr<TGateState> FState;
    bool FSignalled = false;  // guarded by FState->Lock
};

// A document that tells the test when it is destroyed (before the base class stops anything).
class TTrackedImage : public TGIFImage {
public:
    explicit TTrackedImage(std::shared_ptr<TGateState> State)
        : FState(std::move(State))
    {
    }
    // As a derived destructor, this runs before TGIFImage's, so the flag is already true when the
    // base class begins its own cleanup.
    ~TTrackedImage() override
    {
        std::lock_guard<std::mutex> lock(FState->Lock);
        FState->DocumentDestroyed = true;
    }

private:
    std::shared_ptr<TGateState> FState;
};

// An animation of Width x Height, one plain frame of each colour.
std::unique_ptr<TGIFImage> Frames(const std::shared_ptr<TGateState>& State, int Width, int Height,
                                  std::initializer_list<TColor> Colours)
{
    auto image = std::make_unique<TTrackedImage>(State);
    for (TColor colour : Colours) {
        TBitmap frame(Width, Height, TPixelFormat::Bits24);
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                frame.SetPixel(x, y, colour);
        image->Add(frame);
    }
    // Each painter the document makes gets a new gate clock over the same shared state. All of its
    // clocks therefore count into one ClocksAlive and draw from one pool of permits.
    image->PainterClockFactory = [State] { return std::make_unique<TGateClock>(State); };
    return image;
}

QRgb CentrePixel(TAnimatedView& View)
{
    // grab renders the widget now, so this reads what a paint would show at this moment.
    const QImage shown = View.grab().toImage();
    return shown.pixel(shown.width() / 2, shown.height() / 2);
}

int WaitsBegun(TGateState& State)
{
    std::lock_guard<std::mutex> lock(State.Lock);
    return State.WaitsBegun;
}

void LetOneDelayPass(TGateState& State)
{
    std::lock_guard<std::mutex> lock(State.Lock);
    // The next Wait consumes the permit. notify_all wakes a painter that is already blocked.
    ++State.Permits;
    State.Signal.notify_all();
}

TEST(AnimatedView, ShowsTheFirstFrameCentredAndRepaintsDoNotRestart)
{
    auto state = std::make_shared<TGateState>();
    TAnimatedView view;
    view.resize(40, 30);
    auto picture = Frames(state, 8, 6, {Red, Blue, Green});
    TGIFImage* document = picture.get();
    ASSERT_EQ(document->Images().Count(), 3);
    view.SetPicture(std::move(picture));
    view.show();

    // The 8x6 picture is centred in the 40x30 view: left (40-8)/2 = 16, top (30-6)/2 = 12.
    EXPECT_EQ(view.PictureRect(), QRect(16, 12, 8, 6));
    const QImage first = view.grab().toImage();
    EXPECT_EQ(first.pixel(16, 12), AsQRgb(Red));
    // (23,17) is the picture's last pixel: 16+8-1, 12+6-1.
    EXPECT_EQ(first.pixel(23, 17), AsQRgb(Red));
    EXPECT_NE(first.pixel(15, 12), AsQRgb(Red));  // unscaled: the background around it
    EXPECT_NE(first.pixel(24, 17), AsQRgb(Red));

    TGIFPainter* painter = document->ActivePainter();
    ASSERT_NE(painter, nullptr);
    EXPECT_TRUE(painter->RunsOnThread());
    // Once the painter waits before frame 1, it stands still until the test lets the delay pass.
    ASSERT_TRUE(WaitUntil([&] { return WaitsBegun(*state) == 1; }));
    EXPECT_EQ(painter->ActiveFrame(), 1);  // frame 0 is painted, frame 1 comes next

    // Repaints only show the composed picture again: same painter, same frame.
    for (int i = 0; i < 3; ++i) {
        view.repaint();
        EXPECT_EQ(CentrePixel(view), AsQRgb(Red));
    }
    EXPECT_EQ(document->ActivePainter(), painter);
    EXPECT_EQ(painter->ActiveFrame(), 1);
    // A count still at 1 shows the repaints did not make the painter start another wait.
    EXPECT_EQ(WaitsBegun(*state), 1);
    {
        // The painter list is read under its own lock; three repaints left exactly one painter.
        std::lock_guard<std::mutex> lock(document->Painters().Lock());
        EXPECT_EQ(document->Painters().Items().size(), 1u);
    }

    // The first delay passes: the same painter composes frame 1 and the view repaints by itself
    // (the painter now waits before frame 2 until it is stopped).
    LetOneDelayPass(*state);
    // The new frame reaches the view only through event processing, hence the wait rather than a
    // direct check.
    EXPECT_TRUE(WaitUntil([&] { return CentrePixel(view) == AsQRgb(Blue); }));
    ASSERT_TRUE(WaitUntil([&] { return WaitsBegun(*state) == 2; }));
    EXPECT_EQ(document->ActivePainter(), painter);
    EXPECT_EQ(painter->ActiveFrame(), 2);
}

TEST(AnimatedView, StretchCoversTheView)
{
    auto state = std::make_shared<TGateState>();
    TAnimatedView view;
    view.resize(20, 10);
    view.SetPicture(Frames(state, 4, 2, {Green, Blue}));
    view.SetStretch(true);
    view.show();
    const QImage shown = view.grab().toImage();
    // With stretch on, the 4x2 picture is scaled to cover the whole 20x10 view, so even the
    // corners show the first frame.
    EXPECT_EQ(shown.pixel(0, 0), AsQRgb(Green));
    EXPECT_EQ(shown.pixel(19, 9), AsQRgb(Green));
}

TEST(AnimatedView, DestroyingTheViewStopsThePainterFirst)
{
    auto state = std::make_shared<TGateState>();
    auto view = std::make_unique<TAnimatedView>();
    view->resize(20, 20);
    auto picture = Frames(state, 4, 4, {Red, Blue});
    TGIFImage* document = picture.get();
    view->SetPicture(std::move(picture));
    view->show();
    EXPECT_EQ(CentrePixel(*view), AsQRgb(Red));
    ASSERT_NE(document->ActivePainter(), nullptr);
    EXPECT_TRUE(document->ActivePainter()->RunsOnThread());

    // Destroying the view destroys the document it holds. The checks below show the painter was
    // woken while the document still existed, and every clock was freed.
    view.reset();
    QCoreApplication::processEvents();  // a queued repaint of the gone view is dropped
    std::lock_guard<std::mutex> lock(state->Lock);
    EXPECT_TRUE(state->DocumentDestroyed);
    EXPECT_TRUE(state->WokenWhileDocumentAlive);
    EXPECT_EQ(state->ClocksAlive, 0);
}

TEST(AnimatedView, SettingAnotherPictureStopsThePainterFirst)
{
    auto firstState = std::make_shared<TGateState>();
    auto secondState = std::make_shared<TGateState>();
    TAnimatedView view;
    view.resize(20, 20);
    view.SetPicture(Frames(firstState, 4, 4, {Red, Blue}));
    view.show();
    EXPECT_EQ(CentrePixel(view), AsQRgb(Red));

    auto second = Frames(secondState, 6, 6, {Green, White});
    TGIFImage* secondDocument = second.get();
    // Replacing the picture frees the first document. Its state shows the painter was woken before
    // that document's destructor ran.
    view.SetPicture(std::move(second));
    {
        std::lock_guard<std::mutex> lock(firstState->Lock);
        EXPECT_TRUE(firstState->DocumentDestroyed);
        EXPECT_TRUE(firstState->WokenWhileDocumentAlive);
        EXPECT_EQ(firstState->ClocksAlive, 0);
    }
    EXPECT_EQ(view.Picture(), secondDocument);
    EXPECT_EQ(CentrePixel(view), AsQRgb(Green));
    ASSERT_NE(secondDocument->ActivePainter(), nullptr);

    // Release leaves the view with no picture. The second painter is woken and its clock freed,
    // checked under the second state's lock.
    view.Release();
    EXPECT_EQ(view.Picture(), nullptr);
    std::lock_guard<std::mutex> lock(secondState->Lock);
    EXPECT_TRUE(secondState->WokenWhileDocumentAlive);
    EXPECT_EQ(secondState->ClocksAlive, 0);
}

}  // namespace animated_view_tests
