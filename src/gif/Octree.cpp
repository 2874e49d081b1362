/*
 * Counts pixels into an octree whose depth is the colour-bit setting and turns its leaves into
 * average colours. A pixel's three channels are interleaved into a path of three bits per level,
 * and a 15-bit prefix of that path looks up the deepest node already built within the first five
 * levels. AddRow counts pixels whose leaf exists without growing anything. A pixel with no leaf
 * yet goes through AddPath, which creates the missing nodes and then folds reducible nodes until
 * the leaf count is back within maxColors. GetColorTable reads the leaves depth-first afterwards.
 */
#include "Octree.h"

#include <algorithm>

namespace {

// Spreads the 8 bits of a channel three apart: bit 7 lands at 21, bit 0 at 0.
constexpr std::array<uint32_t, 256> SpreadBits()
{
    std::array<uint32_t, 256> t{};
    // Bit n of v moves to bit 3n, so v = 5 (bits 0 and 2) becomes bits 0 and 6, which is 65.
    for (uint32_t v = 0; v < 256; ++v)
        for (int bit = 0; bit < 8; ++bit)
            t[v] |= ((v >> bit) & 1u) << (3 * bit);
    return t;
}
constexpr std::array<uint32_t, 256> kSpreadBits = SpreadBits();

}  // namespace

TColorQuantizer::TColorQuantizer(int maxColors, int colorBits)
    : FMaxColors(maxColors)
    , FColorBits(std::clamp(colorBits, 1, 8))
{
    // An entry of kEndOfList marks an empty reducible list for that level, so ReduceTree can skip
    // the level.
    FReducibleNodes.fill(kEndOfList);
    // Live nodes stay near (leaves + 1) x depth; growing beyond is rare.
    FNodes.reserve(size_t(std::clamp(maxColors, 1, 4096) + 1) * size_t(FColorBits) + 1);
    FLinks.reserve(FNodes.capacity());
}

inline uint32_t TColorQuantizer::PathOf(uint8_t r, uint8_t g, uint8_t b)
{
    // For r = 255, g = 0, b = 128, bits 23, 22 and 21 are r7 = 1, g7 = 0 and b7 = 1, so the
    // level-0 child slot is 0b101 = 5.
    return (kSpreadBits[r] << 2) | (kSpreadBits[g] << 1) | kSpreadBits[b];
}

// Walks down to the pixel's leaf from the deepest node the shortcut knows,
// creating what is missing. The leaf count only grows when a leaf is
// created, so only then can the tree need folding.
inline void TColorQuantizer::AddPath(uint32_t path, uint8_t r, uint8_t g, uint8_t b)
{
    // Shifting by 9 keeps the top 15 bits, which are the first five levels. The node found may sit
    // at any level up to five, or be a leaf, so the walk resumes at that node's own level.
    TNodeIndex node = FShortcuts[path >> (24 - 3 * kShortcutLevels)];
    bool grown = false;
    for (int level = FNodes[size_t(node)].Level; !FNodes[size_t(node)].IsLeaf; ++level) {
        const int slot = int(path >> (21 - 3 * level)) & 7;
        TNodeIndex child = FNodes[size_t(node)].Child[size_t(slot)];
        if (child == kNoChild) {
            // The new child's prefix is the top 3 x (level + 1) bits of the path. NewNode can
            // reallocate FNodes, so the node is looked up by index again instead of through a held
            // reference.
            child = NewNode(level + 1, path >> (21 - 3 * level));
            FNodes[size_t(node)].Child[size_t(slot)] = child;
            grown = true;
        }
        node = child;
    }
    TNode& leaf = FNodes[size_t(node)];
    ++leaf.PixelCount;
    leaf.RedSum += r;
    leaf.GreenSum += g;
    leaf.BlueSum += b;
    // Folding a node with one child leaves the count unchanged, so the loop keeps going. It ends
    // when the count fits or ReduceTree has nothing left to fold.
    if (grown)
        while (FLeafCount > FMaxColors && ReduceTree()) {}
}

void TColorQuantizer::ProcessImage(const uint8_t* pixels, int width, int height, size_t stride)
{
    for (int y = 0; y < height; ++y)
        AddRow(pixels + size_t(y) * stride, width);
}

// AddPath for a row: pixels whose leaf exists already (nearly all of them) are
// counted here, with the pools held in locals; the rest grow the tree there.
void TColorQuantizer::AddRow(const uint8_t* pixels, int width)
{
    if (FNodes.empty())
        NewNode(0, 0);
    TNode* nodes = FNodes.data();
    const TNodeIndex* shortcuts = FShortcuts.data();
    for (int x = 0; x < width; ++x, pixels += 3) {
        const uint8_t r = pixels[2], g = pixels[1], b = pixels[0];
        const uint32_t path = PathOf(r, g, b);
        TNode* node = &nodes[shortcuts[path >> (24 - 3 * kShortcutLevels)]];
        // The walk starts at the shortcut node's level, so the shift picks the three bits of the
        // next level down.
        for (int level = node->Level; node && !node->IsLeaf; ++level) {
            const TNodeIndex child = node->Child[size_t(path >> (21 - 3 * level)) & 7];
            node = child == kNoChild ? nullptr : &nodes[child];
        }
        // A missing child sends the pixel to AddPath, which walks again from the shortcut and
        // creates the nodes. That can reallocate FNodes, so the cached pointers are reloaded.
        if (!node) {
            AddPath(path, r, g, b);
            nodes = FNodes.data();
            shortcuts = FShortcuts.data();
            continue;
        }
        ++node->PixelCount;
        node->RedSum += r;
        node->GreenSum += g;
        node->BlueSum += b;
    }
}

void TColorQuantizer::AddPixel(uint8_t red, uint8_t green, uint8_t blue)
{
    if (FNodes.empty())
        NewNode(0, 0);
    AddPath(PathOf(red, green, blue), red, green, blue);
}

TColorQuantizer::TNodeIndex TColorQuantizer::NewNode(int level, uint32_t prefix)
{
    TNodeIndex index;
    // A recycled slot still holds the old node's children and sums, so both the node and its links
    // are reset.
    if (!FFree.empty()) {
        index = FFree.back();
        FFree.pop_back();
        FNodes[size_t(index)] = TNode();
        FLinks[size_t(index)] = TNodeLinks();
    } else {
        index = TNodeIndex(FNodes.size());
        FNodes.emplace_back();
        FLinks.emplace_back();
    }
    TNode& created = FNodes[size_t(index)];
    created.Level = uint8_t(level);
    FLinks[size_t(index)].Prefix = prefix;
    if (level == FColorBits) {
        created.IsLeaf = true;
        ++FLeafCount;
    } else {
        // The node is pushed at the front of its level's list, so ReduceTree folds the most
        // recently created node of that level first.
        FLinks[size_t(index)].Next = FReducibleNodes[size_t(level)];
        FReducibleNodes[size_t(level)] = index;
    }
    if (level <= kShortcutLevels)
        ClaimShortcuts(index);
    return index;
}

void TColorQuantizer::ClaimShortcuts(TNodeIndex index)
{
    if (FShortcuts.empty())
        FShortcuts.resize(size_t(1) << (3 * kShortcutLevels));
    // A level-3 node with prefix p covers 1 << 6 = 64 entries starting at p << 6. The root covers
    // all 32768 entries and a level-5 node covers one. A child is created after its ancestors, so
    // it overwrites their range with itself.
    const int below = 3 * (kShortcutLevels - FNodes[size_t(index)].Level);
    const auto first = FShortcuts.begin() + (std::ptrdiff_t(FLinks[size_t(index)].Prefix) << below);
    std::fill(first, first + (std::ptrdiff_t(1) << below), index);
}

bool TColorQuantizer::ReduceTree()
{
    int level = FColorBits - 1;
    // The search stops at level 0, so the root's list is checked last.
    while (level > 0 && FReducibleNodes[size_t(level)] == kEndOfList)
        --level;
    const TNodeIndex index = FReducibleNodes[size_t(level)];
    if (index == kEndOfList)
        return false;  // everything folded already
    TNode& node = FNodes[size_t(index)];
    FReducibleNodes[size_t(level)] = FLinks[size_t(index)].Next;
    FLinks[size_t(index)].Next = kEndOfList;
    uint32_t count = 0;
    uint64_t rs = 0, gs = 0, bs = 0;
    int children = 0;
    // The deepest reducible level was taken: every child is a leaf.
    for (TNodeIndex& c : node.Child) {
        if (c == kNoChild)
            continue;
        const TNode& child = FNodes[size_t(c)];
        count += child.PixelCount;
        rs += child.RedSum;
        gs += child.GreenSum;
        bs += child.BlueSum;
        ++children;
        FFree.push_back(c);
        c = kNoChild;
    }
    node.IsLeaf = true;
    node.PixelCount = count;
    node.RedSum = rs;
    node.GreenSum = gs;
    node.BlueSum = bs;
    // Folding three leaves into one lowers the count by 2.
    FLeafCount -= children - 1;
    FFolded = true;
    if (level < kShortcutLevels)
        ClaimShortcuts(index);  // the children it held within the table are gone
    return true;
}

void TColorQuantizer::CollectLeaves(TNodeIndex index, TPaletteEntries& out) const
{
    const TNode& node = FNodes[size_t(index)];
    if (node.IsLeaf) {
        if (node.PixelCount == 0) {
            out.push_back({0, 0, 0});
        } else {
            // The division truncates: a red sum of 511 over 2 pixels gives 255.
            out.push_back({uint8_t(node.RedSum / node.PixelCount), uint8_t(node.GreenSum / node.PixelCount),
                           uint8_t(node.BlueSum / node.PixelCount)});
        }
        return;
    }
    for (TNodeIndex c : node.Child)
        if (c != kNoChild)
            CollectLeaves(c, out);
}

TPaletteEntries TColorQuantizer::GetColorTable() const
{
    TPaletteEntries out;
    if (FNodes.empty())
        return out;
    // std::max keeps a negative count from becoming a huge size_t.
    out.reserve(size_t(std::max(FLeafCount, 0)));
    CollectLeaves(0, out);
    return out;
}
