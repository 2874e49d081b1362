// Size optimisation: changed rectangles, transparent unchanged pixels, shared colour tables.
#include "FrameOptimizer.h"

#include "ColorSet.h"
#include "FrameWorker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <utility>

namespace {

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

}  // namespace

int TFrameOptimizer::BitsFor(int count)
{
    int bits = 1;
    while ((1 << bits) < count)
        ++bits;
    return bits;
}

void TFrameOptimizer::FillTable(TGIFColorMap& map, const std::vector<TColor>& colors)
{
    std::vector<uint8_t> quads(colors.size() * 4);
    for (size_t i = 0; i < colors.size(); ++i) {
        quads[4 * i] = uint8_t(colors[i] >> 16);
        quads[4 * i + 1] = uint8_t(colors[i] >> 8);
        quads[4 * i + 2] = uint8_t(colors[i]);
    }
    map.ImportColorTable(quads.data(), int(colors.size()));
}

TFrameOptimizer::TFrameOptimizer(TGIFImage& doc, int width, int height, int tolerance)
    : FDoc(doc)
    , FWidth(width)
    , FHeight(height)
    , FTolerance(tolerance)
    , FNeeded(std::make_unique<TColorSet>())
    , FFitting(std::make_unique<TColorSet>())
    , FPlannedColors(std::make_unique<TColorSet>())
{
    if (width < 1 || height < 1 || width > 65535 || height > 65535)
        throw GIFException(GIFMsg::kImageDimensions);
    if (tolerance < 0 || tolerance > kMaxOptimizeTolerance)
        throw std::invalid_argument("Tolerance must be from 0 to 32");
    FDoc.SetWidth(width);
    FDoc.SetHeight(height);
    FShown.assign(size_t(width) * size_t(height), kNoColor);
    if (tolerance == 0 && std::thread::hardware_concurrency() > 1)
        FWorker = std::make_unique<TFrameWorker>();
}

TFrameOptimizer::~TFrameOptimizer() = default;

void TFrameOptimizer::Add(std::vector<TColor>& screen, int delay)
{
    if (screen.size() != FShown.size())
        throw std::invalid_argument("Every frame must have the animation's size");
    if (FHasPending && FWorker) {
        PlanAhead(screen, delay);
        return;
    }
    if (FHasPending)
        Emit(FPending, &screen, FPendingDelay);
    FPending.swap(screen);
    if (screen.size() != FShown.size())
        screen.resize(FShown.size());
    FPendingDelay = delay;
    FHasPending = true;
}

void TFrameOptimizer::Finish()
{
    if (FHasPending) {
        if (FWorker) {
            if (TakePlan())
                WritePlan(FPlans[FPlanSlot ^ 1]);
            PlanFrame(FShown, FPending, nullptr, FPendingDelay, FPlans[0]);
            WritePlan(FPlans[0]);
        } else {
            Emit(FPending, nullptr, FPendingDelay);
        }
    }
    FHasPending = false;
    FWorker.reset();
    std::vector<TColor>().swap(FPending);
    std::vector<TColor>().swap(FPlanned);
    std::vector<TColor>().swap(FSpare);
    FPlans[0] = TFramePlan();
    FPlans[1] = TFramePlan();
    ShareOneTable();
}

// Without a tolerance a viewer shows exactly the screen of the frame before (or nothing where
// that frame is restored to the background), whatever symbols were written for it. So a
// frame's plan needs only the screens around it, and the worker plans the pending frame while
// this thread writes the frame planned before and the caller composes the next screen.
// FShown is then the screen shown before the frame being planned.
void TFrameOptimizer::PlanAhead(std::vector<TColor>& next, int delay)
{
    const bool previous = TakePlan();
    FPlanned.swap(FPending);  // the pending frame is planned now, against FShown
    FPending.swap(next);      // and the new screen is pending
    const int plannedDelay = std::exchange(FPendingDelay, delay);
    const int slot = FPlanSlot;
    FWorker->Start(
        [this, slot, plannedDelay] { PlanFrame(FShown, FPlanned, &FPending, plannedDelay, FPlans[slot]); });
    FPlanning = true;
    FPlanSlot ^= 1;
    if (previous)
        WritePlan(FPlans[slot ^ 1]);
    next.swap(FSpare);  // the screen shown before the frame written: free now
    if (next.size() != FPending.size())
        next.resize(FPending.size());
}

// Waits for the frame being planned. Its screen then is what a viewer shows before the next
// frame (cleared where the frame is restored to the background), and the screen shown before
// it is free. Returns whether a plan was waited for (it lies in the slot before FPlanSlot).
bool TFrameOptimizer::TakePlan()
{
    if (!FPlanning)
        return false;
    FPlanning = false;
    FWorker->Wait();
    const TFramePlan& plan = FPlans[FPlanSlot ^ 1];
    if (plan.Restore) {  // the viewer shows again the screen the frame was planned against
        FSpare.swap(FPlanned);
        return true;
    }
    FSpare.swap(FShown);
    FShown.swap(FPlanned);
    if (plan.Clear)
        for (int y = plan.Area.Top; y < plan.Area.Bottom; ++y)
            std::fill_n(FShown.data() + size_t(y) * size_t(FWidth) + size_t(plan.Area.Left),
                        plan.Area.Right - plan.Area.Left, kNoColor);
    return true;
}

TFrameOptimizer::TRectArea TFrameOptimizer::ChangedArea(const std::vector<TColor>& shown,
                                                        const std::vector<TColor>& target) const
{
    TRectArea area{FWidth, FHeight, 0, 0};
    for (int y = 0; y < FHeight; ++y) {
        const TColor* t = target.data() + size_t(y) * size_t(FWidth);
        const TColor* s = shown.data() + size_t(y) * size_t(FWidth);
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
bool TFrameOptimizer::NeedsClearing(const std::vector<TColor>& target, const std::vector<TColor>& next,
                                    TRectArea& area) const
{
    // Only kNoColor has bits in the top byte: ORs over the screen, four at a time, tell
    // whether the next screen shows nothing anywhere.
    TColor any[4] = {0, 0, 0, 0};
    const size_t count = next.size();
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
        for (size_t k = 0; k < 4; ++k)
            any[k] |= next[i + k];
    for (; i < count; ++i)
        any[0] |= next[i];
    if (((any[0] | any[1] | any[2] | any[3]) & kNoColor) == 0)
        return false;
    TRectArea clear{FWidth, FHeight, 0, 0};
    for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x) {
            const size_t p = size_t(y) * size_t(FWidth) + size_t(x);
            if (next[p] == kNoColor && target[p] != kNoColor) {
                clear.Left = std::min(clear.Left, x);
                clear.Right = std::max(clear.Right, x + 1);
                clear.Top = std::min(clear.Top, y);
                clear.Bottom = y + 1;
            }
        }
    if (clear.Empty())
        return false;
    if (area.Empty()) {
        area = clear;
    } else {
        area = {std::min(area.Left, clear.Left), std::min(area.Top, clear.Top),
                std::max(area.Right, clear.Right), std::max(area.Bottom, clear.Bottom)};
    }
    return true;
}

// A frame that the next one mostly takes back (a flash, a pop-up) is best restored to what was
// shown before it: then the next frame redraws only what differs from that. It may not be where
// the next screen shows nothing that was shown before (no frame can clear a pixel).
// cleared: the area restored to the background otherwise (the next frame redraws what it needs
// there), or none.
bool TFrameOptimizer::RestorePays(const std::vector<TColor>& shown, const std::vector<TColor>& target,
                                  const std::vector<TColor>& next, const TRectArea* cleared) const
{
    // Nor may it bring back "nothing" where the frame drew: a viewer may tell the screen never
    // drawn on (its background colour) from an area restored to the background (clear).
    for (size_t p = 0; p < next.size(); ++p)
        if ((next[p] == kNoColor && shown[p] != kNoColor) || (shown[p] == kNoColor && target[p] != kNoColor))
            return false;
    const auto pixels = [](const TRectArea& area) {
        return area.Empty() ? size_t(0) : size_t(area.Right - area.Left) * size_t(area.Bottom - area.Top);
    };
    TRectArea kept = ChangedArea(target, next);
    if (cleared && kept.Empty())
        kept = *cleared;
    else if (cleared)
        kept = {std::min(kept.Left, cleared->Left), std::min(kept.Top, cleared->Top),
                std::max(kept.Right, cleared->Right), std::max(kept.Bottom, cleared->Bottom)};
    return pixels(ChangedArea(shown, next)) < pixels(kept);
}

// Every pixel of area with its own colour, as ChooseSymbols writes an opaque frame.
void TFrameOptimizer::CopyWanted(const std::vector<TColor>& shown, const std::vector<TColor>& target,
                                 const TRectArea& area, std::vector<TColor>& symbols) const
{
    const int width = area.Right - area.Left;
    TColor* out = symbols.data();
    for (int y = area.Top; y < area.Bottom; ++y, out += width) {
        const TColor* wantedRow = target.data() + size_t(y) * size_t(FWidth) + size_t(area.Left);
        const TColor* shownRow = shown.data() + size_t(y) * size_t(FWidth) + size_t(area.Left);
        for (int x = 0; x < width; ++x)
            if (wantedRow[x] == kNoColor && shownRow[x] != kNoColor)
                throw std::logic_error("A frame would clear pixels that no disposal clears");
        std::copy(wantedRow, wantedRow + width, out);
    }
}

// One symbol per pixel of area: a colour to write, or kNoColor for "transparent, keep what is
// shown". A run goes on with the colour before as long as that is what the pixel should show
// (within the tolerance); unchanged pixels are transparent when they carry on a transparent
// run, start one of a few pixels at least that holds more than one colour, or have a colour
// that no changed pixel needs (it would only widen the table). A lone unchanged
// pixel amid changed ones (noise) keeps its colour, as does a run of one colour: there the
// transparent index would only break the coder's strings, not make them longer. opaque writes
// every pixel's own colour. Returns false, and leaves symbols unfinished, when the symbols
// cannot fit one table: without a tolerance every changed pixel keeps its colour, so once the
// changed pixels need 256 colours the first transparent symbol makes one too many.
bool TFrameOptimizer::ChooseSymbols(const std::vector<TColor>& shown, const std::vector<TColor>& target,
                                    const TRectArea& area, bool opaque, std::vector<TColor>& symbols)
{
    constexpr int kMinTransparentRun = 4;
    const int width = area.Right - area.Left;
    symbols.resize(size_t(width) * size_t(area.Bottom - area.Top));
    if (opaque) {
        CopyWanted(shown, target, area, symbols);
        return true;
    }
    std::vector<int> unchangedRun(size_t(width) + 1, 0), sameRun(size_t(width) + 1, 0);
    // The colours the changed pixels need anyway; unchanged ones add none of their own.
    // It takes no more than 256, so the search can stop there.
    TColorSet& needed = *FNeeded;
    needed.Clear();
    size_t unchanged = 0;
    for (int y = area.Top; y < area.Bottom && needed.Size() < 256; ++y) {
        const TColor* wantedRow = target.data() + size_t(y) * size_t(FWidth);
        const TColor* shownRow = shown.data() + size_t(y) * size_t(FWidth);
        for (int x = area.Left; x < area.Right; ++x) {
            const bool same = Same(shownRow[x], wantedRow[x]);
            needed.Add(wantedRow[x], (wantedRow[x] != kNoColor) & !same);
            unchanged += same;
        }
    }
    const bool full = FTolerance == 0 && needed.Size() >= 256;
    if (FTolerance == 0 && !full && !TransparencyCanPay(unchanged, needed.Size(), target, area))
        return false;
    TColor* out = symbols.data();
    TColor previous = kNoColor;
    bool started = false;
    for (int y = area.Top; y < area.Bottom; ++y) {
        const TColor* wantedRow = target.data() + size_t(y) * size_t(FWidth) + size_t(area.Left);
        const TColor* shownRow = shown.data() + size_t(y) * size_t(FWidth) + size_t(area.Left);
        // Runs counted from the right, without branches (see below).
        unchangedRun[size_t(width) - 1] = Same(shownRow[width - 1], wantedRow[width - 1]);
        sameRun[size_t(width) - 1] = 1;
        for (int x = width - 2; x >= 0; --x) {
            unchangedRun[size_t(x)] =
                int(Same(shownRow[x], wantedRow[x])) * (unchangedRun[size_t(x) + 1] + 1);
            sameRun[size_t(x)] = int(wantedRow[x + 1] == wantedRow[x]) * sameRun[size_t(x) + 1] + 1;
        }
        for (int x = 0; x < width; ++x) {
            const TColor wanted = wantedRow[x];
            if (wanted == kNoColor && shownRow[x] != kNoColor)
                throw std::logic_error("A frame would clear pixels that no disposal clears");
            // Each rule as a flag first: on noise the flags change from pixel to pixel, and a
            // chain of branches would be guessed wrong half of the time.
            const int unchangedFor = unchangedRun[size_t(x)];
            const bool unchanged = unchangedFor > 0;
            const bool previousShown = previous != kNoColor;
            const bool carryTransparent = started & !previousShown & unchanged;
            const bool carryColor = started & previousShown & (wanted != kNoColor) & Same(previous, wanted);
            const bool startTransparent =
                unchanged
                & ((wanted == kNoColor) | !needed.Contains(wanted)
                   | ((unchangedFor >= kMinTransparentRun) & (sameRun[size_t(x)] < unchangedFor)));
            TColor symbol = carryColor ? previous : wanted;
            symbol = carryTransparent | (!carryColor & startTransparent) ? kNoColor : symbol;
            if (full && symbol == kNoColor)
                return false;
            *out++ = symbol;
            previous = symbol;
            started = true;
        }
    }
    return true;
}

// Each symbol as a number in the frame's own list of colours (-1: transparent), in order of
// first use, and whether they fit one table.
void TFrameOptimizer::IndexSymbols(TFramePlan& plan) const
{
    TColorIndex index;
    plan.Transparent = 0;
    plan.Ids.resize(plan.Symbols.size());
    plan.Fits = true;
    for (size_t i = 0; i < plan.Symbols.size(); ++i) {
        if (plan.Symbols[i] == kNoColor) {
            ++plan.Transparent;
            plan.Ids[i] = -1;
        } else if ((plan.Ids[i] = int16_t(index.Find(plan.Symbols[i]))) < 0) {
            plan.Fits = false;
            break;
        }
    }
    plan.Colors = index.Colors();
    plan.Fits = plan.Fits && plan.Colors.size() + (plan.Transparent > 0 ? 1 : 0) <= 256;
}

// Builds the frame's table and indices; none when the colours do not fit one table.
TGIFSubImage* TFrameOptimizer::WriteFrame(const TFramePlan& plan)
{
    if (!plan.Fits)
        return nullptr;
    const TRectArea& area = plan.Area;
    const bool transparent = plan.Transparent > 0;
    std::vector<TColor> colors = plan.Colors;

    // The first frame's colours become the global table, with a spare entry for transparency.
    std::vector<int> toTable(colors.size());
    int transparentIndex = -1;
    bool local = true;
    if (!FHasGlobal) {
        std::vector<TColor> global = colors;
        // A spare entry for later frames' transparency only where it costs no wider codes.
        if (transparent || global.empty()
            || (global.size() < 256 && BitsFor(int(global.size()) + 1) == BitsFor(int(global.size())))) {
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
    frame->SetBounds(area.Left, area.Top, area.Right - area.Left, area.Bottom - area.Top);
    if (local)
        FillTable(frame->ColorMap(), colors);
    frame->NewImage();
    uint8_t* out = frame->Data();
    for (size_t i = 0; i < plan.Ids.size(); ++i)
        out[i] = uint8_t(plan.Ids[i] < 0 ? transparentIndex : toTable[size_t(plan.Ids[i])]);
    TGIFSubImage* result = frame.get();
    FDoc.Add(frame.release());
    if (transparent) {
        TGIFGraphicControlExtension& gce = ControlOf(*result);
        gce.SetTransparent(true);
        gce.SetTransparentColorIndex(transparentIndex);
    }
    return result;
}

// The frame after shown that shows target: its rectangle, disposal and symbols. Symbols with
// transparency that do not fit one table give way to the opaque ones.
void TFrameOptimizer::PlanFrame(const std::vector<TColor>& shown, const std::vector<TColor>& target,
                                const std::vector<TColor>* next, int delay, TFramePlan& plan)
{
    plan.Delay = delay;
    FAreaColors = -1;
    plan.Area = ChangedArea(shown, target);
    TRectArea cleared = plan.Area;
    const bool clear = next && NeedsClearing(target, *next, cleared);
    plan.Restore =
        next && !plan.Area.Empty() && RestorePays(shown, target, *next, clear ? &cleared : nullptr);
    plan.Clear = clear && !plan.Restore;
    if (plan.Clear)
        plan.Area = cleared;
    if (plan.Area.Empty())
        plan.Area = {0, 0, 1, 1};  // nothing changed: one transparent pixel keeps the frame and its delay
    bool opaque =
        !ChooseSymbols(shown, target, plan.Area, false, plan.Symbols) || !TransparencyPays(plan, target);
    if (!opaque) {
        IndexSymbols(plan);
        opaque = !plan.Fits;
    }
    if (opaque) {
        ChooseSymbols(shown, target, plan.Area, true, plan.Symbols);
        IndexSymbols(plan);
    }
    MeasurePlan(plan);
}

// Without a tolerance the transparent symbols are some of the unchanged pixels, and the
// symbols' colours include every colour the changed pixels need. So when fewer pixels than
// TransparencyPays asks for stay the same, and the changed pixels' colours with the
// transparent entry need codes as wide as the opaque frame's, TransparencyPays would refuse
// the symbols: they are not worked out at all (the noisy frames of a camera recording).
bool TFrameOptimizer::TransparencyCanPay(size_t unchanged, size_t neededColors,
                                         const std::vector<TColor>& target, const TRectArea& area)
{
    const size_t pixels = size_t(area.Right - area.Left) * size_t(area.Bottom - area.Top);
    if (unchanged * 100 >= pixels * kFewPercent)
        return true;
    return BitsFor(int(neededColors) + 1) < BitsFor(int(CountColors(target, area)));
}

// The colours of target within Area (the frame being planned); 257 for more than 256. Counted
// once a frame: the first question and TransparencyPays may both ask.
size_t TFrameOptimizer::CountColors(const std::vector<TColor>& target, const TRectArea& area)
{
    if (FAreaColors >= 0)
        return size_t(FAreaColors);
    TColorSet& colors = *FFitting;
    colors.Clear();
    for (int y = area.Top; y < area.Bottom; ++y) {
        const TColor* row = target.data() + size_t(y) * size_t(FWidth);
        for (int x = area.Left; x < area.Right; ++x)
            colors.Add(row[x], true);
    }
    FAreaColors = colors.Overflow() ? 257 : int(colors.Size());
    return size_t(FAreaColors);
}

// A few short transparent runs amid pixels that all change (camera noise) only break the
// coder's strings: on the benchmark's noisy frames, with 2 % of the pixels transparent, each
// frame came out some 700 bytes larger than written opaque. Below 5 % the opaque frame is
// taken, unless it needs wider codes (the transparent pixels spared colours).
bool TFrameOptimizer::TransparencyPays(const TFramePlan& plan, const std::vector<TColor>& target)
{
    size_t transparent = 0;
    for (TColor symbol : plan.Symbols)
        transparent += symbol == kNoColor;
    if (transparent * 100 >= plan.Symbols.size() * kFewPercent)
        return true;
    // The colours with the transparent entry, and those every pixel needs without it.
    TColorSet& colors = *FFitting;
    colors.Clear();
    for (TColor symbol : plan.Symbols)
        colors.Add(symbol, symbol != kNoColor);
    const size_t withTransparency = colors.Overflow() ? 257 : colors.Size() + 1;
    return BitsFor(int(withTransparency)) < BitsFor(int(CountColors(target, plan.Area)));
}

void TFrameOptimizer::WritePlan(const TFramePlan& plan)
{
    TGIFSubImage* frame = WriteFrame(plan);
    if (!frame)
        throw GIFException(kTooManyColors);
    TGIFGraphicControlExtension& gce = ControlOf(*frame);
    gce.SetDelay(plan.Delay);
    gce.SetDisposal(plan.Clear     ? TDisposalMethod::Background
                    : plan.Restore ? TDisposalMethod::Previous
                                   : TDisposalMethod::NoDisposal);
    FCodedSizes.push_back(plan.CodedSizes);
    ReportFinalFrames(plan);
}

// The frames share one table at the end only while all their colours and the transparent
// entry fit one; once the colours written reach 256 (MeasurePlan tells), every frame written
// is final.
void TFrameOptimizer::ReportFinalFrames(const TFramePlan& plan)
{
    FTablesFinal = FTablesFinal || plan.TablesFinal;
    if (!OnFrameFinal || !FTablesFinal)
        return;
    for (; FReported < FDoc.Images().Count(); ++FReported)
        OnFrameFinal(FReported, *FDoc.Images().SubImages(FReported));
}

// One frame after the other on this thread: with a tolerance what is shown depends on the
// symbols written.
void TFrameOptimizer::Emit(const std::vector<TColor>& target, const std::vector<TColor>* next, int delay)
{
    TFramePlan& plan = FPlans[0];
    PlanFrame(FShown, target, next, delay, plan);
    WritePlan(plan);
    if (plan.Restore)
        return;  // the viewer shows FShown again
    size_t i = 0;
    for (int y = plan.Area.Top; y < plan.Area.Bottom; ++y) {
        TColor* shown = FShown.data() + size_t(y) * size_t(FWidth);
        for (int x = plan.Area.Left; x < plan.Area.Right; ++x, ++i)
            if (plan.Clear)
                shown[x] = kNoColor;
            else if (plan.Symbols[i] != kNoColor)
                shown[x] = plan.Symbols[i];
    }
}

void TFrameOptimizer::SettleTables()
{
    if (FTablesFinal)
        return;
    if (FWorker)
        FWorker->Wait();  // the plan under way measures sizes no table needs any more
    FPlannedColorsFull = true;
    ShareOneTable();
    // Later frames look their colours up in the table as it is now.
    FGlobalIndex.clear();
    const TGIFColorMap& map = FDoc.Header().ColorMap();
    for (int i = 0; i < map.Count(); ++i)
        if (i != FGlobalTransparent)
            FGlobalIndex.emplace(RGB2Color(map.Entry(i)), i);
    FTablesFinal = true;
    for (; OnFrameFinal && FReported < FDoc.Images().Count(); ++FReported)
        OnFrameFinal(FReported, *FDoc.Images().SubImages(FReported));
}
