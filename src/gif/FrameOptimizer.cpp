// Size optimisation: changed rectangles, transparent unchanged pixels, shared colour tables.
#include "FrameOptimizer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

namespace {

const char* const kTooManyColors = "A frame needs more than 256 colours";

bool WithinLevels(TColor a, TColor b, int levels)
{
    return std::abs(int(a & 0xFF) - int(b & 0xFF)) <= levels
           && std::abs(int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF)) <= levels
           && std::abs(int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF)) <= levels;
}

int BitsFor(int count)
{
    int bits = 1;
    while ((1 << bits) < count)
        ++bits;
    return bits;
}

// Colour -> table index for one frame's few hundred colours; open addressing.
class TColorIndex {
public:
    TColorIndex() { FKeys.fill(kEmpty); }
    // Index of Color, added when new; -1 once more than 256 colours were met.
    int Find(TColor color)
    {
        if (color == FLastColor)
            return FLastIndex;
        size_t slot = (color * 0x9E3779B1u) >> 22;
        while (FKeys[slot] != kEmpty && FKeys[slot] != color)
            slot = (slot + 1) & (FKeys.size() - 1);
        if (FKeys[slot] == kEmpty) {
            if (FColors.size() >= 256)
                return -1;
            FKeys[slot] = color;
            FIndex[slot] = int(FColors.size());
            FColors.push_back(color);
        }
        FLastColor = color;
        FLastIndex = FIndex[slot];
        return FLastIndex;
    }
    const std::vector<TColor>& Colors() const { return FColors; }

private:
    static constexpr TColor kEmpty = 0xFFFFFFFFu;
    std::array<TColor, 1024> FKeys;
    std::array<int, 1024> FIndex{};
    std::vector<TColor> FColors;
    TColor FLastColor = kEmpty;
    int FLastIndex = -1;
};

void FillTable(TGIFColorMap& map, const std::vector<TColor>& colors)
{
    std::vector<uint8_t> quads(colors.size() * 4);
    for (size_t i = 0; i < colors.size(); ++i) {
        quads[4 * i] = uint8_t(colors[i] >> 16);
        quads[4 * i + 1] = uint8_t(colors[i] >> 8);
        quads[4 * i + 2] = uint8_t(colors[i]);
    }
    map.ImportColorTable(quads.data(), int(colors.size()));
}

}  // namespace

TFrameOptimizer::TFrameOptimizer(TGIFImage& Doc, int Width, int Height, int Tolerance)
    : FDoc(Doc)
    , FWidth(Width)
    , FHeight(Height)
    , FTolerance(Tolerance)
{
    if (Width < 1 || Height < 1 || Width > 65535 || Height > 65535)
        throw GIFException(GIFMsg::ImageDimensions);
    if (Tolerance < 0 || Tolerance > kMaxOptimizeTolerance)
        throw std::invalid_argument("Tolerance must be from 0 to 32");
    FDoc.SetWidth(Width);
    FDoc.SetHeight(Height);
    FShown.assign(size_t(Width) * size_t(Height), kNoColor);
}

void TFrameOptimizer::Add(std::vector<TColor> Screen, int Delay)
{
    if (Screen.size() != FShown.size())
        throw std::invalid_argument("Every frame must have the animation's size");
    if (FHasPending)
        Emit(FPending, &Screen, FPendingDelay);
    FPending = std::move(Screen);
    FPendingDelay = Delay;
    FHasPending = true;
}

void TFrameOptimizer::Finish()
{
    if (FHasPending)
        Emit(FPending, nullptr, FPendingDelay);
    FHasPending = false;
    std::vector<TColor>().swap(FPending);
}

bool TFrameOptimizer::Same(TColor Shown, TColor Wanted) const
{
    if (Shown == Wanted)
        return true;
    return FTolerance > 0 && Shown != kNoColor && Wanted != kNoColor
           && WithinLevels(Shown, Wanted, FTolerance);
}

TFrameOptimizer::TRectArea TFrameOptimizer::ChangedArea(const std::vector<TColor>& Target) const
{
    TRectArea area{FWidth, FHeight, 0, 0};
    for (int y = 0; y < FHeight; ++y) {
        const TColor* t = Target.data() + size_t(y) * size_t(FWidth);
        const TColor* s = FShown.data() + size_t(y) * size_t(FWidth);
        if (std::memcmp(t, s, size_t(FWidth) * sizeof(TColor)) == 0)
            continue;
        int first = 0, last = FWidth - 1;
        while (first < FWidth && Same(s[first], t[first]))
            ++first;
        if (first == FWidth)
            continue;
        while (Same(s[last], t[last]))
            --last;
        area.Left = std::min(area.Left, first);
        area.Right = std::max(area.Right, last + 1);
        area.Top = std::min(area.Top, y);
        area.Bottom = y + 1;
    }
    return area;
}

// Pixels that show a colour after this frame but nothing in the next one: only restoring this
// frame's area to the background can take them away, so the area must cover them.
bool TFrameOptimizer::NeedsClearing(const std::vector<TColor>& Target, const std::vector<TColor>& Next,
                                    TRectArea& Area) const
{
    TRectArea clear{FWidth, FHeight, 0, 0};
    for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x) {
            const size_t p = size_t(y) * size_t(FWidth) + size_t(x);
            if (Next[p] == kNoColor && Target[p] != kNoColor) {
                clear.Left = std::min(clear.Left, x);
                clear.Right = std::max(clear.Right, x + 1);
                clear.Top = std::min(clear.Top, y);
                clear.Bottom = y + 1;
            }
        }
    if (clear.Empty())
        return false;
    if (Area.Empty()) {
        Area = clear;
    } else {
        Area = {std::min(Area.Left, clear.Left), std::min(Area.Top, clear.Top),
                std::max(Area.Right, clear.Right), std::max(Area.Bottom, clear.Bottom)};
    }
    return true;
}

// One symbol per pixel of Area: a colour to write, or kNoColor for "transparent, keep what is
// shown". A run goes on with the colour before as long as that is what the pixel should show
// (within the tolerance), so the coder sees long runs; otherwise unchanged pixels are
// transparent. Opaque writes every pixel's own colour.
void TFrameOptimizer::ChooseSymbols(const std::vector<TColor>& Target, const TRectArea& Area, bool Opaque,
                                    std::vector<TColor>& Symbols) const
{
    Symbols.clear();
    Symbols.reserve(size_t(Area.Right - Area.Left) * size_t(Area.Bottom - Area.Top));
    TColor previous = kNoColor;
    bool started = false;
    for (int y = Area.Top; y < Area.Bottom; ++y) {
        const size_t row = size_t(y) * size_t(FWidth);
        for (int x = Area.Left; x < Area.Right; ++x) {
            const TColor wanted = Target[row + size_t(x)];
            const TColor shown = FShown[row + size_t(x)];
            if (wanted == kNoColor && shown != kNoColor)
                throw std::logic_error("A frame would clear pixels that no disposal clears");
            TColor symbol = wanted;
            if (!Opaque) {
                const bool unchanged = Same(shown, wanted);
                if (started && previous == kNoColor && unchanged)
                    symbol = kNoColor;
                else if (started && previous != kNoColor && wanted != kNoColor
                         && (previous == wanted || WithinLevels(previous, wanted, FTolerance)))
                    symbol = previous;
                else if (unchanged)
                    symbol = kNoColor;
            }
            Symbols.push_back(symbol);
            previous = symbol;
            started = true;
        }
    }
}

// Builds the frame's table and indices; none when the colours do not fit one table.
TGIFSubImage* TFrameOptimizer::WriteFrame(const TRectArea& Area, const std::vector<TColor>& Symbols)
{
    TColorIndex index;
    bool transparent = false;
    for (TColor s : Symbols) {
        if (s == kNoColor)
            transparent = true;
        else if (index.Find(s) < 0)
            return nullptr;
    }
    std::vector<TColor> colors = index.Colors();
    if (colors.size() + (transparent ? 1 : 0) > 256)
        return nullptr;

    // The first frame's colours become the global table, with a spare entry for transparency.
    std::vector<int> toTable(colors.size());
    int transparentIndex = -1;
    bool local = true;
    if (!FHasGlobal) {
        std::vector<TColor> global = colors;
        if (global.empty() || global.size() < 256) {
            FGlobalTransparent = int(global.size());
            global.push_back(0);
        }
        FillTable(FDoc.Header().ColorMap(), global);
        FHasGlobal = true;
        for (size_t i = 0; i < colors.size(); ++i) {
            toTable[i] = int(i);
            FGlobalIndex.emplace(colors[i], int(i));
        }
        transparentIndex = FGlobalTransparent;
        local = false;
    } else {
        // Sharing the global table saves the local one but can widen the codes: only at the
        // same width.
        const int ownCount = int(colors.size()) + (transparent ? 1 : 0);
        if (BitsFor(ownCount) >= BitsFor(FDoc.Header().ColorMap().Count())
            && (!transparent || FGlobalTransparent >= 0)) {
            local = false;
            for (size_t i = 0; i < colors.size() && !local; ++i) {
                const auto found = FGlobalIndex.find(colors[i]);
                local = found == FGlobalIndex.end();
                toTable[i] = local ? 0 : found->second;
            }
            transparentIndex = FGlobalTransparent;
        }
    }
    if (local) {
        for (size_t i = 0; i < colors.size(); ++i)
            toTable[i] = int(i);
        transparentIndex = int(colors.size());
        if (transparent || colors.empty())
            colors.push_back(0);
    }

    auto frame = std::make_unique<TGIFSubImage>(&FDoc);
    frame->SetBounds(Area.Left, Area.Top, Area.Right - Area.Left, Area.Bottom - Area.Top);
    if (local)
        FillTable(frame->ColorMap(), colors);
    frame->NewImage();
    uint8_t* out = frame->Data();
    for (size_t i = 0; i < Symbols.size(); ++i)
        out[i] = uint8_t(Symbols[i] == kNoColor ? transparentIndex : toTable[size_t(index.Find(Symbols[i]))]);
    TGIFSubImage* result = frame.get();
    FDoc.Add(frame.release());
    if (transparent) {
        auto* gce = new TGIFGraphicControlExtension(result);
        result->Extensions().Add(gce);
        gce->SetTransparent(true);
        gce->SetTransparentColorIndex(transparentIndex);
    }
    return result;
}

void TFrameOptimizer::Emit(const std::vector<TColor>& Target, const std::vector<TColor>* Next, int Delay)
{
    TRectArea area = ChangedArea(Target);
    const bool clear = Next && NeedsClearing(Target, *Next, area);
    if (area.Empty())
        area = {0, 0, 1, 1};  // nothing changed: one transparent pixel keeps the frame and its delay
    std::vector<TColor> symbols;
    ChooseSymbols(Target, area, false, symbols);
    TGIFSubImage* frame = WriteFrame(area, symbols);
    if (!frame) {
        ChooseSymbols(Target, area, true, symbols);
        frame = WriteFrame(area, symbols);
        if (!frame)
            throw GIFException(kTooManyColors);
    }
    TGIFGraphicControlExtension* gce = frame->GraphicControlExtension();
    if (!gce) {
        gce = new TGIFGraphicControlExtension(frame);
        frame->Extensions().Add(gce);
    }
    gce->SetDelay(Delay);
    gce->SetDisposal(clear ? dmBackground : dmNoDisposal);

    size_t i = 0;
    for (int y = area.Top; y < area.Bottom; ++y) {
        TColor* shown = FShown.data() + size_t(y) * size_t(FWidth);
        for (int x = area.Left; x < area.Right; ++x, ++i)
            if (clear)
                shown[x] = kNoColor;
            else if (symbols[i] != kNoColor)
                shown[x] = symbols[i];
    }
}
