#pragma once
// Octree colour quantizer: keeps at most maxColors leaves after every pixel by
// folding the most recently created node of the deepest reducible level.
//
// The nodes live in one pool and refer to each other by index; folded nodes
// go back to a free list, so adding a pixel allocates nothing once the tree
// has grown. A table by the first levels of a colour's path names the deepest
// node there, so most pixels reach their leaf in one or two steps.
#include <array>
#include <cstdint>
#include <vector>

#include "Palettes.h"

class TColorQuantizer {
public:
    TColorQuantizer(int maxColors, int colorBits);
    TColorQuantizer(const TColorQuantizer&) = delete;
    TColorQuantizer& operator=(const TColorQuantizer&) = delete;

    // Adds every pixel of a top-down 24-bit picture (blue, green, red bytes),
    // rows `stride` bytes apart.
    void ProcessImage(const uint8_t* pixels, int width, int height, size_t stride);
    // Adds one row of blue, green, red pixels.
    void AddRow(const uint8_t* pixels, int width);
    void AddPixel(uint8_t red, uint8_t green, uint8_t blue);
    // The leaves in depth-first order (children 0 to 7): average colours.
    TPaletteEntries GetColorTable() const;
    int LeafCount() const { return FLeafCount; }
    // Whether colours were merged: the pixels held more colours than the palette's room.
    bool Folded() const { return FFolded; }

private:
    using TNodeIndex = int32_t;
    static constexpr TNodeIndex kNoChild = 0;  // slot 0 is the root, never anyone's child
    static constexpr TNodeIndex kEndOfList = -1;
    // Levels the shortcut table covers: 3 bits of path each.
    static constexpr int kShortcutLevels = 5;

    // One cache line: what a walk and a count touch.
    struct alignas(64) TNode {
        bool IsLeaf = false;
        uint8_t Level = 0;
        uint32_t PixelCount = 0;
        std::array<TNodeIndex, 8> Child{};
        // 64-bit sums: 32 bits overflow above ~16.8 million pixels of one colour.
        uint64_t RedSum = 0;
        uint64_t GreenSum = 0;
        uint64_t BlueSum = 0;
    };
    // What only growing and folding need, beside each node.
    struct TNodeLinks {
        TNodeIndex Next = kEndOfList;  // next reducible node of the same level
        uint32_t Prefix = 0;           // the node's path: Level x 3 bits
    };

    // The three colours' bits interleaved, level 0 (most significant bits)
    // highest: the child at a level is three bits of it.
    static uint32_t PathOf(uint8_t r, uint8_t g, uint8_t b);
    void AddPath(uint32_t path, uint8_t r, uint8_t g, uint8_t b);
    TNodeIndex NewNode(int level, uint32_t prefix);
    bool ReduceTree();
    // Points the shortcuts of every path below `node` at it.
    void ClaimShortcuts(TNodeIndex node);
    void CollectLeaves(TNodeIndex node, TPaletteEntries& out) const;

    std::vector<TNode> FNodes;  // [0] is the root once a pixel was added
    std::vector<TNodeLinks> FLinks;
    std::vector<TNodeIndex> FFree;
    // By the first kShortcutLevels levels of a path: the deepest node on it
    // within those levels (a leaf when the path ends there).
    std::vector<TNodeIndex> FShortcuts;
    int FLeafCount = 0;
    bool FFolded = false;
    std::array<TNodeIndex, 9> FReducibleNodes;
    int FMaxColors;
    int FColorBits;
};
