// A whole document through the size optimisation: compose what a viewer shows, write it again.
#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include "ComposeLimits.h"
#include "FrameOptimizer.h"

namespace {

TDisposalMethod DisposalOf(const TGIFSubImage& frame)
{
    const TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
    return gce ? gce->GetDisposal() : dmNone;
}

// Draws the frame's opaque pixels onto Screen (W x H), clipped to the screen, and copies the
// result into Shown row by row, while each row is still in the cache.
void DrawFrame(TGIFSubImage& frame, std::vector<TColor>& screen, std::vector<TColor>& shown, int width,
               int height)
{
    TGIFColorMap* map = frame.GetActiveColorMap();
    std::array<TColor, 256> colors{};  // indices beyond the table show black
    for (int i = 0; map && i < map->Count() && i < 256; ++i)
        colors[size_t(i)] = RGB2Color(map->Entry(i));
    const int transparent = frame.Transparent() && frame.GraphicControlExtension()
                                ? frame.GraphicControlExtension()->GetTransparentColorIndex()
                                : -1;
    const int right = std::min(width, frame.Left() + frame.Width());
    const int bottom = std::min(height, frame.Top() + frame.Height());
    shown.resize(screen.size());
    for (int y = 0; y < height; ++y) {
        TColor* out = screen.data() + size_t(y) * size_t(width);
        if (y >= frame.Top() && y < bottom) {
            const uint8_t* row = frame.Data() + size_t(y - frame.Top()) * size_t(frame.Width());
            for (int x = frame.Left(); x < right; ++x) {
                const int index = row[x - frame.Left()];
                if (index != transparent)
                    out[x] = colors[size_t(index)];
            }
        }
        std::copy(out, out + width, shown.data() + size_t(y) * size_t(width));
    }
}

void ClearArea(const TGIFSubImage& frame, std::vector<TColor>& screen, int width, int height)
{
    const int right = std::min(width, frame.Left() + frame.Width());
    const int bottom = std::min(height, frame.Top() + frame.Height());
    for (int y = frame.Top(); y < bottom; ++y)
        std::fill(screen.begin() + std::ptrdiff_t(size_t(y) * size_t(width) + size_t(frame.Left())),
                  screen.begin() + std::ptrdiff_t(size_t(y) * size_t(width) + size_t(right)), kNoColor);
}

const TGIFAppExtNSLoop* FindLoop(const TGIFImage& doc)
{
    for (int i = 0; i < doc.Images().Count(); ++i) {
        const TGIFExtensionList& list = doc.Images().SubImages(i)->Extensions();
        for (int e = 0; e < list.Count(); ++e)
            if (const auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(list.Extensions(e)))
                return loop;
    }
    return nullptr;
}

int DelayOf(const TGIFSubImage& frame)
{
    const TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
    return gce ? gce->GetDelay() : 0;
}

void CopyLoop(const TGIFImage& source, TGIFImage& target)
{
    const TGIFAppExtNSLoop* loop = FindLoop(source);
    if (!loop || target.Images().Count() == 0)
        return;
    AddLoopBlock(*target.Images().SubImages(0), loop->LoopCount());
}

}  // namespace

TScreenComposer::TScreenComposer(int Width, int Height)
    : FWidth((CheckComposedScreen(Width, Height), Width))
    , FHeight(Height)
    , FScreen(size_t(Width) * size_t(Height), kNoColor)
{
}

void TScreenComposer::Add(TGIFSubImage& Frame, const std::function<void(std::vector<TColor>& Pixels)>& Screen)
{
    if (Frame.GetEmpty())
        return;
    const TDisposalMethod disposal = DisposalOf(Frame);
    if (disposal == dmPrevious)
        FBefore.assign(FScreen.begin(), FScreen.end());
    DrawFrame(Frame, FScreen, FShown, FWidth, FHeight);
    Screen(FShown);
    if (disposal == dmBackground)
        ClearArea(Frame, FScreen, FWidth, FHeight);
    else if (disposal == dmPrevious)
        FScreen.swap(FBefore);
}

void ComposeScreens(TGIFImage& Doc, const std::function<void(int Index, std::vector<TColor>& Pixels)>& Screen)
{
    TScreenComposer composer(Doc.GetWidth(), Doc.GetHeight());
    for (int i = 0; i < Doc.Images().Count(); ++i)
        composer.Add(*Doc.Images().SubImages(i), [&](std::vector<TColor>& pixels) { Screen(i, pixels); });
}

int OptimizeDocument(TGIFImage& Source, TGIFImage& Target, int Tolerance)
{
    Target.Clear();
    CheckComposedScreen(Source.GetWidth(), Source.GetHeight());
    TFrameOptimizer optimizer(Target, Source.GetWidth(), Source.GetHeight(), Tolerance);
    int frames = 0;
    ComposeScreens(Source, [&](int index, std::vector<TColor>& pixels) {
        optimizer.Add(pixels, DelayOf(*Source.Images().SubImages(index)));
        ++frames;
    });
    optimizer.Finish();
    CopyLoop(Source, Target);
    return frames;
}

// The frames are composed and optimised while the file is read, each frame's pixels let go
// once composed: a long file never lies decoded in memory as a whole. Only a file whose frames
// reach beyond its logical screen (the reader widens the screen after the last frame) is read
// a second time and optimised as a whole document.
int OptimizeFile(const std::string& FileName, TGIFImage& Target, int Tolerance, const TGIFWarning& Warning,
                 const std::function<void(int Index, TGIFSubImage& Frame)>& FrameFinal)
{
    TGIFImage source;
    source.OnWarning = Warning;
    std::unique_ptr<TScreenComposer> composer;
    std::unique_ptr<TFrameOptimizer> optimizer;
    bool fits = true;
    int frames = 0;
    Target.Clear();
    source.OnFrameRead = [&](TGIFSubImage& frame) {
        const int width = source.Header().Width(), height = source.Header().Height();
        fits = fits && width > 0 && height > 0 && frame.Left() + frame.Width() <= width
               && frame.Top() + frame.Height() <= height;
        if (!fits)
            return;
        // Memory running out here is the composition's, not the reader's: the frame was read.
        try {
            if (!composer) {
                composer = std::make_unique<TScreenComposer>(width, height);
                optimizer = std::make_unique<TFrameOptimizer>(Target, width, height, Tolerance);
                optimizer->OnFrameFinal = FrameFinal;
            }
            composer->Add(frame, [&](std::vector<TColor>& pixels) {
                optimizer->Add(pixels, DelayOf(frame));
                ++frames;
            });
        } catch (const std::bad_alloc&) {
            throw GIFException(kNotEnoughMemoryToCompose);
        }
        frame.FreeImage();
    };
    source.LoadFromFile(FileName);
    if (!fits) {
        optimizer.reset();
        CheckComposedScreen(source.GetWidth(), source.GetHeight());  // the screen as grown
        source.OnFrameRead = nullptr;
        source.OnWarning = nullptr;  // told already
        source.LoadFromFile(FileName);
        try {
            return OptimizeDocument(source, Target, Tolerance);
        } catch (const std::bad_alloc&) {
            throw GIFException(kNotEnoughMemoryToCompose);
        }
    }
    if (!optimizer)
        return 0;
    optimizer->Finish();
    CopyLoop(source, Target);
    return frames;
}
