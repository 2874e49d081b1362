#pragma once
// Octree colour quantizer: keeps at most MaxColors leaves after every pixel by
// folding the most recently created node of the deepest reducible level.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Palettes.h"

struct TOctreeNode {
    bool IsLeaf = false;
    uint32_t PixelCount = 0;
    // 64-bit sums: 32 bits overflow above ~16.8 million pixels of one colour.
    uint64_t RedSum = 0;
    uint64_t GreenSum = 0;
    uint64_t BlueSum = 0;
    std::array<std::unique_ptr<TOctreeNode>, 8> Child;
    TOctreeNode* Next = nullptr;  // next reducible node of the same level
};

class TColorQuantizer {
public:
    TColorQuantizer(int maxColors, int colorBits);
    ~TColorQuantizer();
    TColorQuantizer(const TColorQuantizer&) = delete;
    TColorQuantizer& operator=(const TColorQuantizer&) = delete;

    // Adds every pixel of a top-down 24-bit picture (blue, green, red bytes),
    // rows `stride` bytes apart.
    void ProcessImage(const uint8_t* pixels, int width, int height, size_t stride);
    void AddPixel(uint8_t red, uint8_t green, uint8_t blue);
    // The leaves in depth-first order (children 0 to 7): average colours.
    TPaletteEntries GetColorTable() const;
    int LeafCount() const { return FLeafCount; }

private:
    void AddColor(uint8_t r, uint8_t g, uint8_t b);
    bool ReduceTree();
    static void CollectLeaves(const TOctreeNode* node, TPaletteEntries& out);

    std::unique_ptr<TOctreeNode> FTree;
    int FLeafCount = 0;
    std::array<TOctreeNode*, 9> FReducibleNodes{};
    int FMaxColors;
    int FColorBits;
};
