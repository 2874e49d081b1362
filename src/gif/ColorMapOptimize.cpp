// Colour-table optimisation: sort entries by use, drop the unused ones.
#include "GIFColorMap.h"

#include "GIFImage.h"

namespace {

// Largest count first. Equal counts may swap places, so a table with ties can
// come out reordered even when it already was in decreasing order.
void SortHistogram(TColormapHistogram& h, int left, int right)
{
    // This is a Hoare partition around the middle element's count. The left part [left, j] is
    // sorted by recursion, and the right part [i, right] by going round the loop again.
    int i;
    do {
        i = left;
        int j = right;
        const int pivot = h[size_t((left + right) >> 1)].Count;
        do {
            while (h[size_t(i)].Count > pivot)
                ++i;
            while (h[size_t(j)].Count < pivot)
                --j;
            if (i <= j) {
                std::swap(h[size_t(i)], h[size_t(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (left < j)
            SortHistogram(h, left, j);
        left = i;
    } while (i < right);
}

// Pixels whose index is count or above are not counted.
void CountPixels(const TGIFSubImage& frame, TColormapHistogram& h, int count)
{
    const uint8_t* p = frame.Data();
    for (size_t i = 0, n = frame.DataSize(); i < n; ++i)
        if (p[i] < count)
            ++h[p[i]].Count;
}

// The transparent index is remapped too, so it still names the same colour after the pixels move.
void RemapFrame(TGIFSubImage& frame, const TColormapReverse& map)
{
    uint8_t* p = frame.Data();
    for (size_t i = 0, n = frame.DataSize(); i < n; ++i)
        p[i] = map[p[i]];
    if (frame.Transparent() && frame.GraphicControlExtension()) {
        TGraphicControlBlock& block = frame.GraphicControlExtension()->ControlBlock();
        block.TransparentColorIndex = map[block.TransparentColorIndex];
    }
}

}  // namespace

bool TGIFColorMap::DoOptimize()
{
    // A table with 0 or 1 entries has nothing to sort; it returns false and is not marked
    // optimised.
    if (FCount < 2)
        return false;
    FOptimized = true;
    TColormapHistogram histogram{};
    const int count = BuildHistogram(histogram);
    SortHistogram(histogram, 0, count - 1);
    bool reordered = false;
    for (int i = 0; i < count; ++i)
        if (histogram[size_t(i)].Index != i)
            reordered = true;
    // With the order unchanged no pixel moves, and even unused entries stay in the table.
    if (!reordered)
        return true;

    TColormapReverse map{};
    // Indices at or beyond count map to themselves, so pixels outside the table keep their values.
    for (int i = 0; i < 256; ++i)
        map[size_t(i)] = uint8_t(i);
    // The map sends old places to new ones. For example, sorted {Count 9, Index 2}, {5, 0}, {0, 1}
    // gives map[2]=0, map[0]=1 and map[1]=2.
    for (int i = 0; i < count; ++i)
        map[size_t(histogram[size_t(i)].Index)] = uint8_t(i);
    MapImages(map);

    // The old colours are copied first because FColors is overwritten while entries are still
    // being read from it.
    std::vector<TGIFColor> old(FColors.begin(), FColors.begin() + count);
    int used = count;
    for (int i = 0; i < count; ++i) {
        FColors[size_t(i)] = old[size_t(histogram[size_t(i)].Index)];
        // Counts are now in falling order, so the first zero count starts an all-zero tail. With
        // counts 9, 5, 0, used becomes 2 and the last entry is dropped.
        if (histogram[size_t(i)].Count == 0 && used == count)
            used = i;
    }
    FCount = used;
    Changed();
    return true;
}

// A local table colours its frame; the global table every frame without a local one.
std::vector<TGIFSubImage*> TGIFColorMap::ColoredFrames()
{
    if (FSubImage)
        return {FSubImage};
    std::vector<TGIFSubImage*> frames;
    TGIFImage* image = FHeader->Image();
    for (int f = 0; f < image->Images().Count(); ++f) {
        TGIFSubImage* frame = image->Images().SubImages(f);
        if (frame->GetActiveColorMap() == this)
            frames.push_back(frame);
    }
    return frames;
}

int TGIFColorMap::BuildHistogram(TColormapHistogram& histogram)
{
    for (int i = 0; i < FCount; ++i)
        histogram[size_t(i)] = {0, i};
    for (TGIFSubImage* frame : ColoredFrames())
        CountPixels(*frame, histogram, FCount);
    return FCount;
}

void TGIFColorMap::MapImages(TColormapReverse& map)
{
    for (TGIFSubImage* frame : ColoredFrames())
        RemapFrame(*frame, map);
}

bool TGIFColorMap::Optimize()
{
    // An image with nothing in it is left alone and reports false.
    if (FHeader && FHeader->Image()->GetEmpty())
        return false;
    return DoOptimize();
}
