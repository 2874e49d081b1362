// The shared colour table of an optimised animation: which colours go in which of its nested
// groups, so that most frames are coded with short codes.
#include <algorithm>
#include <array>
#include <bitset>
#include <memory>
#include <tuple>
#include <unordered_map>

#include "ColorSet.h"
#include "FrameOptimizer.h"
#include "GIFEncoder.h"

namespace {

// Bytes of a frame's pixel data (Compact: its indices numbered 0, 1, ... in order of first
// use) coded with codes for Bits-bit indices, Bits from Own (what the frame's number of
// indices needs) to 8; the other entries stay 0. LZW output depends only on which pixels are
// equal and on the code width, so these are the frame's sizes under any table where its
// highest index needs that many bits.
TCodedSizes CodedSizes(const uint8_t* compact, int width, int height, int own, bool runLength)
{
    TCodedSizes sizes{};
    for (int bits = std::max(own, 1); bits <= 8; ++bits) {
        TGIFMemoryStream out;
        std::unique_ptr<TGIFEncoder> encoder;
        if (runLength)
            encoder = std::make_unique<TRLEEncoder>();
        else
            encoder = std::make_unique<TLZWEncoder>();
        encoder->Compress(out, bits, 1 << bits, compact, false, width, height);
        sizes[size_t(bits)] = out.Data().size();
    }
    return sizes;
}

TCodedSizes CodedSizesOf(TGIFSubImage& frame, int own)
{
    std::array<int, 256> number;
    number.fill(-1);
    int next = 0;
    std::vector<uint8_t> compact(frame.DataSize());
    for (size_t i = 0; i < compact.size(); ++i) {
        int& n = number[frame.Data()[i]];
        if (n < 0)
            n = next++;
        compact[i] = uint8_t(n);
    }
    return CodedSizes(compact.data(), frame.Width(), frame.Height(), own,
                      frame.Image() && frame.Image()->PixelCoding == TPixelCoding::RunLength);
}

// Colours as numbers 0..n-1 (n <= 256), a group of them as one bit each.
using TColorMask = std::bitset<256>;

// Chooses the colours of one group of the shared table: at most 2^Bits of the group above,
// so that the frames whose colours all lie in it save the most bytes (Gain: what coding a
// frame with Bits bits adds to what the levels above saved). Frames are numbered as in
// FrameMasks; UsedBy lists, per colour, the frames using it; Upper tells the frames that fit
// the group above.
class TGroupChoice {
public:
    TGroupChoice(const std::vector<TColorMask>& frameMasks,
                 const std::vector<std::vector<size_t>>& frameNumbers,
                 const std::vector<std::vector<size_t>>& usedBy, const TSavings& gain, int bits,
                 const std::vector<bool>& upper)
        : FFrameMasks(frameMasks)
        , FFrameNumbers(frameNumbers)
        , FUsedBy(usedBy)
        , FGain(gain)
        , FBits(size_t(bits))
        , FRoom(size_t(1) << bits)
        , FUpper(upper)
    {
    }

    // Two starts: the group above shrunk colour by colour, and a group grown frame by frame;
    // each improved by swaps, the better one taken. Fits receives the frames that fit it.
    TColorMask Choose(const TColorMask& above, std::vector<bool>& fits) const
    {
        TColorMask shrunk = above;
        std::vector<bool> shrunkFits = FitsOf(shrunk);
        Shrink(shrunk, shrunkFits, TColorMask());
        Improve(shrunk, shrunkFits);
        TColorMask grown = Grow();
        std::vector<bool> grownFits = FitsOf(grown);
        Improve(grown, grownFits);
        if (Saved(grownFits) > Saved(shrunkFits)) {
            fits = std::move(grownFits);
            return grown;
        }
        fits = std::move(shrunkFits);
        return shrunk;
    }

private:
    std::vector<bool> FitsOf(const TColorMask& group) const
    {
        std::vector<bool> fits(FFrameMasks.size());
        for (size_t f = 0; f < fits.size(); ++f)
            fits[f] = FUpper[f] && (FFrameMasks[f] & ~group).none();
        return fits;
    }

    double Saved(const std::vector<bool>& fits) const
    {
        double sum = 0;
        for (size_t f = 0; f < fits.size(); ++f)
            sum += fits[f] ? FGain[f][FBits] : 0.0;
        return sum;
    }

    // Takes colours out, each time the one whose loss costs the fewest bytes (the frames that
    // use it no longer fit), until the group has room; colours in Kept stay. False when only
    // those are left and there is still no room.
    bool Shrink(TColorMask& group, std::vector<bool>& fits, const TColorMask& kept) const
    {
        std::array<double, 256> loss{};
        for (size_t f = 0; f < fits.size(); ++f)
            if (fits[f])
                for (size_t c : FFrameNumbers[f])
                    loss[c] += FGain[f][FBits] + 1e-6;
        while (group.count() > FRoom) {
            size_t worst = 256;
            for (size_t c = 0; c < 256; ++c)
                if (group[c] && !kept[c] && (worst == 256 || loss[c] < loss[worst]))
                    worst = c;
            if (worst == 256)
                return false;
            group.reset(worst);
            for (size_t f : FUsedBy[worst]) {
                if (!fits[f])
                    continue;
                fits[f] = false;
                for (size_t c : FFrameNumbers[f])
                    loss[c] -= FGain[f][FBits] + 1e-6;
            }
        }
        return true;
    }

    // From Start, adding each time the frame (of those fitting above) that saves the most
    // bytes per new colour, while there is room.
    TColorMask Grow(TColorMask group = TColorMask()) const
    {
        std::vector<bool> taken = FitsOf(group);
        for (;;) {
            double bestGain = 0;
            size_t best = FFrameMasks.size();
            for (size_t f = 0; f < FFrameMasks.size(); ++f) {
                if (taken[f] || !FUpper[f])
                    continue;
                const size_t added = (FFrameMasks[f] & ~group).count();
                if (group.count() + added > FRoom)
                    continue;
                const double gain = (FGain[f][FBits] + 1e-6) / double(std::max<size_t>(added, 1));
                if (gain > bestGain) {
                    bestGain = gain;
                    best = f;
                }
            }
            if (best == FFrameMasks.size())
                return group;
            group |= FFrameMasks[best];
            taken = FitsOf(group);
        }
    }

    // Tries, for each frame fitting above but not here, to bring its colours in and take out
    // those whose loss costs least; and for each frame that fits, to take out the colours only
    // it uses and fill the room again. A change is kept when it saves more bytes. A few
    // rounds, while changes are found.
    void Improve(TColorMask& group, std::vector<bool>& fits) const
    {
        constexpr int kRounds = 10;
        for (int round = 0; round < kRounds; ++round) {
            bool improved = false;
            for (size_t f = 0; f < FFrameMasks.size(); ++f) {
                if (fits[f] || !FUpper[f] || FGain[f][FBits] <= 0.0 || FFrameMasks[f].count() > FRoom)
                    continue;
                TColorMask tried = group | FFrameMasks[f];
                std::vector<bool> triedFits = FitsOf(tried);
                if (!Shrink(tried, triedFits, FFrameMasks[f]))
                    continue;
                if (Saved(triedFits) > Saved(fits) + 0.5) {
                    group = tried;
                    fits = std::move(triedFits);
                    improved = true;
                }
            }
            // The other way round: a frame's own colours out, the room refilled.
            for (size_t f = 0; f < FFrameMasks.size(); ++f) {
                if (!fits[f])
                    continue;
                TColorMask others;
                for (size_t g = 0; g < FFrameMasks.size(); ++g)
                    if (fits[g] && g != f)
                        others |= FFrameMasks[g];
                const TColorMask tried = Grow(group & ~(FFrameMasks[f] & ~others));
                std::vector<bool> triedFits = FitsOf(tried);
                if (Saved(triedFits) > Saved(fits) + 0.5) {
                    group = tried;
                    fits = std::move(triedFits);
                    improved = true;
                }
            }
            if (!improved)
                return;
        }
    }

    const std::vector<TColorMask>& FFrameMasks;
    const std::vector<std::vector<size_t>>& FFrameNumbers;  // each frame's colours as a list
    const std::vector<std::vector<size_t>>& FUsedBy;
    const TSavings& FGain;
    size_t FBits, FRoom;
    const std::vector<bool>& FUpper;
};

constexpr TColor kTransparentKey = kNoColor;  // the transparent entry among the colours

int TransparentIndexOf(const TGIFSubImage& frame)
{
    return frame.Transparent() ? frame.GraphicControlExtension()->GetTransparentColorIndex() : -1;
}

}  // namespace

// The colours the frames use, the transparent entry as one colour of its own.
struct TFrameOptimizer::TColorUse {
    std::unordered_map<TColor, int64_t> Uses;      // pixels of each colour in all frames
    std::vector<std::vector<TColor>> FrameColors;  // each frame's colours, by index
};

// The shared table and where each colour stands in it.
struct TFrameOptimizer::TSharedLayout {
    std::vector<TColor> Table;
    std::unordered_map<TColor, int> Position;
    int TransparentEntry = 0;
};

// When every colour of the animation fits one table (with a transparent entry where a frame
// needs one), all frames
// take that table: no local tables. A frame is coded with as few bits as its highest index
// needs, so the table is laid out in nested groups of 2, 4, ..., 128 entries, each holding
// the colours of as many frames as fit in it (frames with few colours first), the most used
// colours first within a group.
void TFrameOptimizer::ShareOneTable()
{
    if (FTablesFinal)
        return;  // known already, and the frames handed over may hold no pixels any more
    TColorUse use;
    if (!CountTableColors(use))
        return;
    const TSavings saving = MeasureSavings(use);
    std::unordered_map<TColor, int> levels = GroupLevels(use, saving);
    const TSharedLayout layout = LayOutTable(use, levels);
    const TGIFImageList& frames = FDoc.Images();
    for (int f = 0; f < frames.Count(); ++f)
        RemapToTable(*frames.SubImages(f), use.FrameColors[size_t(f)], layout, saving[size_t(f)]);
    FillTable(FDoc.Header().ColorMap(), layout.Table);
    FGlobalTransparent = layout.TransparentEntry;
}

// Count: the colours of every frame and how often they are used; false when they and the
// transparent entry do not fit 256 entries.
bool TFrameOptimizer::CountTableColors(TColorUse& use) const
{
    const TGIFImageList& frames = FDoc.Images();
    use.FrameColors.resize(size_t(frames.Count()));
    for (int f = 0; f < frames.Count(); ++f) {
        TGIFSubImage& frame = *frames.SubImages(f);
        const TGIFColorMap& map = *frame.GetActiveColorMap();
        std::array<int64_t, 256> counts{};
        for (size_t i = 0; i < frame.DataSize(); ++i)
            ++counts[frame.Data()[i]];
        const int transparent = TransparentIndexOf(frame);
        for (int i = 0; i < 256; ++i) {
            if (counts[size_t(i)] == 0)
                continue;
            const TColor key = i == transparent ? kTransparentKey : RGB2Color(map.Entry(i));
            use.Uses[key] += counts[size_t(i)];
            use.FrameColors[size_t(f)].push_back(key);
        }
        if (use.Uses.size() > 256)
            return false;
    }
    return use.Uses.size() <= 256;
}

// Measure: what each frame saves at each code width below 8, found by coding it (mostly done
// already, while the frame was planned).
TSavings TFrameOptimizer::MeasureSavings(const TColorUse& use) const
{
    TSavings saving(use.FrameColors.size());
    for (size_t f = 0; f < use.FrameColors.size(); ++f) {
        const int own = std::max(1, BitsFor(int(use.FrameColors[f].size())));
        const TCodedSizes sizes = f < FCodedSizes.size() && FCodedSizes[f][8] > 0
                                      ? FCodedSizes[f]
                                      : CodedSizesOf(*FDoc.Images().SubImages(int(f)), own);
        for (int bits = own; bits <= 8; ++bits)
            saving[f][size_t(bits)] = double(sizes[8] - sizes[size_t(bits)]);
    }
    return saving;
}

// Group: the level (code width) of the smallest nested group each colour belongs to, chosen
// from 7 bits down to 1. Frames with the same colours count as one kind of frame (their
// savings added): a long animation repeats a few sets of colours, and the choice looks at
// each pair of kinds, so it stays as quick for 15,000 frames as for 15. Beyond
// kMostKinds the kinds that save least are left out of the choice.
std::unordered_map<TColor, int> TFrameOptimizer::GroupLevels(const TColorUse& use, const TSavings& saving)
{
    constexpr size_t kMostKinds = 512;
    const std::vector<std::vector<TColor>>& frameColors = use.FrameColors;
    // Colours numbered in order of first use; each frame's colours as a mask.
    std::unordered_map<TColor, size_t> number;
    std::vector<TColor> numbered;
    std::vector<TColorMask> frameMasks(frameColors.size());
    for (size_t f = 0; f < frameColors.size(); ++f)
        for (TColor c : frameColors[f]) {
            const auto [it, added] = number.emplace(c, numbered.size());
            if (added)
                numbered.push_back(c);
            frameMasks[f].set(it->second);
        }
    // What coding a frame with one bit fewer adds to what the level above saved already,
    // summed over the frames of a kind.
    std::unordered_map<TColorMask, size_t> kindOf;
    std::vector<TColorMask> kindMasks;
    TSavings kindGain;
    for (size_t f = 0; f < frameColors.size(); ++f) {
        const auto [it, added] = kindOf.emplace(frameMasks[f], kindMasks.size());
        if (added) {
            kindMasks.push_back(frameMasks[f]);
            kindGain.emplace_back();
        }
        for (int bits = 1; bits <= 7; ++bits)
            kindGain[it->second][size_t(bits)] +=
                std::max(0.0, saving[f][size_t(bits)] - saving[f][size_t(bits) + 1]);
    }
    if (kindMasks.size() > kMostKinds) {
        std::vector<size_t> order(kindMasks.size());
        for (size_t k = 0; k < order.size(); ++k)
            order[k] = k;
        const auto total = [&](size_t k) {
            double sum = 0;
            for (double g : kindGain[k])
                sum += g;
            return sum;
        };
        std::partial_sort(order.begin(), order.begin() + std::ptrdiff_t(kMostKinds), order.end(),
                          [&](size_t a, size_t b) { return total(a) > total(b); });
        order.resize(kMostKinds);
        std::vector<TColorMask> masks;
        TSavings gains;
        for (size_t k : order) {
            masks.push_back(kindMasks[k]);
            gains.push_back(kindGain[k]);
        }
        kindMasks = std::move(masks);
        kindGain = std::move(gains);
    }
    std::vector<std::vector<size_t>> kindNumbers(kindMasks.size());
    std::vector<std::vector<size_t>> usedBy(numbered.size());
    for (size_t k = 0; k < kindMasks.size(); ++k)
        for (size_t c = 0; c < numbered.size(); ++c)
            if (kindMasks[k][c]) {
                kindNumbers[k].push_back(c);
                usedBy[c].push_back(k);
            }
    std::unordered_map<TColor, int> level;
    for (TColor c : numbered)
        level[c] = 8;
    TColorMask group;
    for (size_t c = 0; c < numbered.size(); ++c)
        group.set(c);
    std::vector<bool> fits(kindMasks.size(), true);
    for (int bits = 7; bits >= 1; --bits) {
        const std::vector<bool> upper = fits;
        group = TGroupChoice(kindMasks, kindNumbers, usedBy, kindGain, bits, upper).Choose(group, fits);
        for (size_t c = 0; c < numbered.size(); ++c)
            if (group[c])
                level[numbered[c]] = bits;
    }
    return level;
}

// Lay out: the colours by group level, the most used first within a level.
TFrameOptimizer::TSharedLayout TFrameOptimizer::LayOutTable(const TColorUse& use,
                                                            std::unordered_map<TColor, int>& levels)
{
    std::vector<std::tuple<int, int64_t, TColor>> order;
    for (const auto& [color, count] : use.Uses)
        order.emplace_back(levels[color], -count, color);
    std::sort(order.begin(), order.end());
    TSharedLayout layout;
    for (const auto& entry : order) {
        layout.Position[std::get<2>(entry)] = int(layout.Table.size());
        layout.Table.push_back(std::get<2>(entry) == kTransparentKey ? 0 : std::get<2>(entry));
    }
    const auto transparent = layout.Position.find(kTransparentKey);
    layout.TransparentEntry = transparent == layout.Position.end() ? -1 : transparent->second;
    return layout;
}

// Remap: the frame's indices into the shared table, or into a small table of its own when it
// would need long codes in the shared one and the bytes that saves outweigh the table.
void TFrameOptimizer::RemapToTable(TGIFSubImage& frame, const std::vector<TColor>& colors,
                                   const TSharedLayout& layout, const std::array<double, 9>& saving)
{
    const TGIFColorMap& map = *frame.GetActiveColorMap();
    const int transparent = TransparentIndexOf(frame);
    int highest = 0;
    for (TColor c : colors)
        highest = std::max(highest, layout.Position.at(c));
    const int sharedBits = BitsFor(highest + 1);
    const int ownBits = BitsFor(int(colors.size()));
    const bool own = ownBits < sharedBits
                     && saving[size_t(ownBits)] - saving[size_t(sharedBits)] > 3.0 * double(1 << ownBits);
    std::unordered_map<TColor, int> ownPosition;
    std::vector<TColor> ownTable;
    for (TColor c : colors) {
        ownPosition[c] = int(ownTable.size());
        ownTable.push_back(c == kTransparentKey ? 0 : c);
    }
    const std::unordered_map<TColor, int>& place = own ? ownPosition : layout.Position;
    std::array<uint8_t, 256> remap{};
    for (int i = 0; i < map.Count(); ++i) {
        const TColor key = i == transparent ? kTransparentKey : RGB2Color(map.Entry(i));
        const auto found = place.find(key);
        remap[size_t(i)] = uint8_t(found == place.end() ? 0 : found->second);
    }
    for (size_t i = 0; i < frame.DataSize(); ++i)
        frame.Data()[i] = remap[frame.Data()[i]];
    frame.ColorMap().Clear();
    if (own)
        FillTable(frame.ColorMap(), ownTable);
    if (transparent >= 0)
        frame.GraphicControlExtension()->ControlBlock().TransparentColorIndex =
            uint8_t(own ? ownPosition[kTransparentKey] : layout.TransparentEntry);
}

// While the colours planned so far may still share one table at the end, the frame's coded
// sizes at each width are measured here, on the planning thread, for the table's layout. The
// plan also tells whether, with its colours, sharing one table is out of reach.
void TFrameOptimizer::MeasurePlan(TFramePlan& plan)
{
    plan.CodedSizes = TCodedSizes{};
    if (!FPlannedColorsFull && plan.Fits) {
        for (TColor c : plan.Colors)
            FPlannedColors->Add(c, true);
        FPlannedColorsFull = FPlannedColors->Overflow() || FPlannedColors->Size() >= 256;
    }
    plan.TablesFinal = FPlannedColorsFull;
    if (FPlannedColorsFull || !plan.Fits)
        return;
    const uint8_t transparentNumber = uint8_t(plan.Colors.size());
    FCompact.resize(plan.Ids.size());
    for (size_t i = 0; i < plan.Ids.size(); ++i)
        FCompact[i] = plan.Ids[i] < 0 ? transparentNumber : uint8_t(plan.Ids[i]);
    const int own = BitsFor(int(plan.Colors.size()) + (plan.Transparent > 0 ? 1 : 0));
    plan.CodedSizes =
        CodedSizes(FCompact.data(), plan.Area.Right - plan.Area.Left, plan.Area.Bottom - plan.Area.Top, own,
                   FDoc.PixelCoding == TPixelCoding::RunLength);
}
