// A whole document through the size optimisation: compose what a viewer shows, write it again.
#include <algorithm>

#include "FrameOptimizer.h"

namespace {

TDisposalMethod DisposalOf(const TGIFSubImage& frame)
{
    const TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
    return gce ? gce->GetDisposal() : dmNone;
}

// Draws the frame's opaque pixels onto Screen (W x H), clipped to the screen.
void DrawFrame(TGIFSubImage& frame, std::vector<TColor>& screen, int width, int height)
{
    TGIFColorMap* map = frame.GetActiveColorMap();
    std::vector<TColor> colors(256, 0);  // indices beyond the table show black
    for (int i = 0; map && i < map->Count() && i < 256; ++i)
        colors[size_t(i)] = RGB2Color(map->Entry(i));
    const int transparent = frame.Transparent() && frame.GraphicControlExtension()
                                ? frame.GraphicControlExtension()->GetTransparentColorIndex()
                                : -1;
    const int right = std::min(width, frame.Left() + frame.Width());
    const int bottom = std::min(height, frame.Top() + frame.Height());
    for (int y = frame.Top(); y < bottom; ++y) {
        const uint8_t* row = frame.Data() + size_t(y - frame.Top()) * size_t(frame.Width());
        TColor* out = screen.data() + size_t(y) * size_t(width);
        for (int x = frame.Left(); x < right; ++x) {
            const int index = row[x - frame.Left()];
            if (index != transparent)
                out[x] = colors[size_t(index)];
        }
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

}  // namespace

void ComposeScreens(TGIFImage& Doc, const std::function<void(int Index, std::vector<TColor>& Pixels)>& Screen)
{
    const int width = Doc.GetWidth(), height = Doc.GetHeight();
    std::vector<TColor> screen(size_t(width) * size_t(height), kNoColor);
    std::vector<TColor> before, shown;  // kept from frame to frame: no allocation per frame
    for (int i = 0; i < Doc.Images().Count(); ++i) {
        TGIFSubImage& frame = *Doc.Images().SubImages(i);
        if (frame.GetEmpty())
            continue;
        const TDisposalMethod disposal = DisposalOf(frame);
        if (disposal == dmPrevious)
            before.assign(screen.begin(), screen.end());
        DrawFrame(frame, screen, width, height);
        shown.assign(screen.begin(), screen.end());
        Screen(i, shown);
        if (disposal == dmBackground)
            ClearArea(frame, screen, width, height);
        else if (disposal == dmPrevious)
            screen = before;
    }
}

int OptimizeDocument(TGIFImage& Source, TGIFImage& Target, int Tolerance)
{
    Target.Clear();
    TFrameOptimizer optimizer(Target, Source.GetWidth(), Source.GetHeight(), Tolerance);
    int frames = 0;
    ComposeScreens(Source, [&](int index, std::vector<TColor>& pixels) {
        const TGIFGraphicControlExtension* gce = Source.Images().SubImages(index)->GraphicControlExtension();
        optimizer.Add(pixels, gce ? gce->GetDelay() : 0);
        ++frames;
    });
    optimizer.Finish();
    if (const TGIFAppExtNSLoop* loop = FindLoop(Source); loop && frames > 0) {
        TGIFSubImage* first = Target.Images().SubImages(0);
        auto* copy = new TGIFAppExtNSLoop(first);
        first->Extensions().Add(copy);
        copy->SetLoopCount(loop->LoopCount());
    }
    return frames;
}
