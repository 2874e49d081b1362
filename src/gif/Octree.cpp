#include "Octree.h"

#include <algorithm>

TColorQuantizer::TColorQuantizer(int maxColors, int colorBits)
    : FMaxColors(maxColors)
    , FColorBits(std::clamp(colorBits, 1, 8))
{
}

TColorQuantizer::~TColorQuantizer() = default;

void TColorQuantizer::ProcessImage(const uint8_t* pixels, int width, int height, size_t stride)
{
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = pixels + size_t(y) * stride;
        for (int x = 0; x < width; ++x, p += 3)
            AddPixel(p[2], p[1], p[0]);
    }
}

void TColorQuantizer::AddPixel(uint8_t red, uint8_t green, uint8_t blue)
{
    AddColor(red, green, blue);
    while (FLeafCount > FMaxColors && ReduceTree()) {}
}

void TColorQuantizer::AddColor(uint8_t r, uint8_t g, uint8_t b)
{
    std::unique_ptr<TOctreeNode>* slot = &FTree;
    for (int level = 0;; ++level) {
        if (!*slot) {
            *slot = std::make_unique<TOctreeNode>();
            TOctreeNode* created = slot->get();
            if (level == FColorBits) {
                created->IsLeaf = true;
                ++FLeafCount;
            } else {
                created->Next = FReducibleNodes[level];
                FReducibleNodes[level] = created;
            }
        }
        TOctreeNode* node = slot->get();
        if (node->IsLeaf) {
            ++node->PixelCount;
            node->RedSum += r;
            node->GreenSum += g;
            node->BlueSum += b;
            return;
        }
        const int shift = 7 - level;
        slot = &node->Child[((r >> shift) & 1) * 4 + ((g >> shift) & 1) * 2 + ((b >> shift) & 1)];
    }
}

bool TColorQuantizer::ReduceTree()
{
    int level = FColorBits - 1;
    while (level > 0 && !FReducibleNodes[level])
        --level;
    TOctreeNode* node = FReducibleNodes[level];
    if (!node)
        return false;  // everything folded already
    FReducibleNodes[level] = node->Next;
    node->Next = nullptr;
    uint32_t count = 0;
    uint64_t rs = 0, gs = 0, bs = 0;
    int children = 0;
    for (auto& c : node->Child) {
        if (!c)
            continue;
        count += c->PixelCount;
        rs += c->RedSum;
        gs += c->GreenSum;
        bs += c->BlueSum;
        ++children;
        c.reset();
    }
    node->IsLeaf = true;
    node->PixelCount = count;
    node->RedSum = rs;
    node->GreenSum = gs;
    node->BlueSum = bs;
    FLeafCount -= children - 1;
    return true;
}

void TColorQuantizer::CollectLeaves(const TOctreeNode* node, TPaletteEntries& out)
{
    if (!node)
        return;
    if (node->IsLeaf) {
        if (node->PixelCount == 0) {
            out.push_back({0, 0, 0});
        } else {
            out.push_back({uint8_t(node->RedSum / node->PixelCount),
                           uint8_t(node->GreenSum / node->PixelCount),
                           uint8_t(node->BlueSum / node->PixelCount)});
        }
        return;
    }
    for (const auto& c : node->Child)
        CollectLeaves(c.get(), out);
}

TPaletteEntries TColorQuantizer::GetColorTable() const
{
    TPaletteEntries out;
    out.reserve(size_t(std::max(FLeafCount, 0)));
    CollectLeaves(FTree.get(), out);
    return out;
}
