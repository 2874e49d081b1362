// Best colours: octree start, k-means refinement on a sample, exact nearest mapping.
#include "BestColors.h"

#include <algorithm>
#include <climits>

#include "ColorReduction.h"

namespace {

constexpr int kRefinePasses = 3;
constexpr size_t kSampleTarget = 12000;

struct TSampleSums {
    int64_t Red = 0, Green = 0, Blue = 0, Count = 0;
};

// Every step-th pixel of a 24-bit picture, as blue, green, red triples; a step that is not a
// divisor of the width walks diagonally, so stripes are not missed.
std::vector<uint8_t> SamplePixels(const TBitmap& bmp)
{
    const size_t total = size_t(bmp.Width()) * size_t(bmp.Height());
    const size_t step = std::max<size_t>(1, total / kSampleTarget) | 1;
    std::vector<uint8_t> sample;
    sample.reserve(3 * (total / step + 1));
    for (size_t i = 0; i < total; i += step) {
        const uint8_t* p = bmp.ScanLine(int(i / size_t(bmp.Width()))) + 3 * (i % size_t(bmp.Width()));
        sample.insert(sample.end(), p, p + 3);
    }
    return sample;
}

// One k-means pass: each sample to its nearest entry, each entry to the mean of its samples.
// An entry that no sample chose stays where it is.
bool RefineOnce(std::vector<TGIFColor>& entries, const std::vector<uint8_t>& sample)
{
    TNearestColor nearest(entries);
    std::vector<TSampleSums> sums(entries.size());
    for (size_t i = 0; i + 2 < sample.size(); i += 3) {
        TSampleSums& s = sums[size_t(nearest.Nearest(sample[i + 2], sample[i + 1], sample[i]))];
        s.Red += sample[i + 2];
        s.Green += sample[i + 1];
        s.Blue += sample[i];
        ++s.Count;
    }
    bool moved = false;
    for (size_t e = 0; e < entries.size(); ++e) {
        const TSampleSums& s = sums[e];
        if (s.Count == 0)
            continue;
        const TGIFColor mean{uint8_t((s.Red + s.Count / 2) / s.Count),
                             uint8_t((s.Green + s.Count / 2) / s.Count),
                             uint8_t((s.Blue + s.Count / 2) / s.Count)};
        moved = moved || mean.Red != entries[e].Red || mean.Green != entries[e].Green
                || mean.Blue != entries[e].Blue;
        entries[e] = mean;
    }
    return moved;
}

}  // namespace

TNearestColor::TNearestColor(const std::vector<TGIFColor>& Entries)
    : FEntries(Entries.begin(), Entries.begin() + std::ptrdiff_t(std::min<size_t>(Entries.size(), 256)))
    , FFirst(size_t(kCells) * kCells * kCells, -1)
    , FCount(size_t(kCells) * kCells * kCells, 0)
{
    for (const TGIFColor& e : FEntries) {
        FChannel[0].push_back(e.Red);
        FChannel[1].push_back(e.Green);
        FChannel[2].push_back(e.Blue);
    }
}

void TNearestColor::ListCandidates(int Cell)
{
    // Per channel, the distance from each entry to the cell's span and to its farther end;
    // plain arrays and no branches, so the compiler does several entries at once.
    const int size = 1 << kCellShift;
    const int lo[3] = {(Cell / (kCells * kCells)) * size, (Cell / kCells % kCells) * size,
                       (Cell % kCells) * size};
    const int n = int(FEntries.size());
    std::array<int, 256> nearestTo{}, farthest{};
    for (int c = 0; c < 3; ++c) {
        const int* value = FChannel[size_t(c)].data();
        const int low = lo[c], high = lo[c] + size - 1;
        for (int i = 0; i < n; ++i) {
            const int below = low - value[i], above = value[i] - high;
            const int d = std::max(0, std::max(below, above));
            const int f = std::max(std::abs(value[i] - low), std::abs(value[i] - high));
            nearestTo[size_t(i)] += d * d;
            farthest[size_t(i)] += f * f;
        }
    }
    int bound = INT_MAX;
    for (int i = 0; i < n; ++i)
        bound = std::min(bound, farthest[size_t(i)]);
    FFirst[size_t(Cell)] = int(FCandidates.size());
    int count = 0;
    for (int i = 0; i < n; ++i)
        if (nearestTo[size_t(i)] <= bound) {
            FCandidates.push_back(uint8_t(i));
            ++count;
        }
    FCount[size_t(Cell)] = uint8_t(count - 1);
}

int TNearestColor::Nearest(int Red, int Green, int Blue)
{
    if (FEntries.empty())
        return -1;
    const int cell = ((Red >> kCellShift) * kCells + (Green >> kCellShift)) * kCells + (Blue >> kCellShift);
    if (FFirst[size_t(cell)] < 0)
        ListCandidates(cell);
    const uint8_t* candidate = FCandidates.data() + FFirst[size_t(cell)];
    const int count = FCount[size_t(cell)] + 1;
    int best = INT_MAX, bestIndex = 0;
    for (int k = 0; k < count; ++k) {  // in index order: the first of equals wins
        const TGIFColor& e = FEntries[candidate[k]];
        const int dr = e.Red - Red, dg = e.Green - Green, db = e.Blue - Blue;
        const int d = dr * dr + dg * dg + db * db;
        if (d < best) {
            best = d;
            bestIndex = candidate[k];
        }
    }
    return bestIndex;
}

HPalette BestColorsPalette(const TBitmap& Bitmap)
{
    TBitmap copy(Bitmap);
    copy.SetPixelFormat(pf24bit);
    std::vector<TGIFColor> entries = CreateOptimizedPaletteFromSingleBitmap(copy, 256, 8, false)->Entries();
    // The octree gives fewer colours for a picture of few colours; those need no refining.
    const std::vector<uint8_t> sample = SamplePixels(copy);
    for (int pass = 0; pass < kRefinePasses && RefineOnce(entries, sample); ++pass) {}
    return MakePalette(std::move(entries));
}

std::unique_ptr<TBitmap> MapToPalette(const TBitmap& Bitmap, const HPalette& Palette)
{
    TBitmap copy;
    const TBitmap* source = &Bitmap;
    if (Bitmap.PixelFormat() != pf24bit) {
        copy = Bitmap;
        copy.SetPixelFormat(pf24bit);
        source = &copy;
    }
    std::vector<TGIFColor> table = Palette->Entries();
    table.resize(256);  // black after the palette, as every reduced picture has
    TNearestColor nearest(Palette->Entries());
    auto result = std::make_unique<TBitmap>(source->Width(), source->Height(), pf8bit);
    result->SetPalette(MakePalette(std::move(table)));
    for (int y = 0; y < source->Height(); ++y) {
        const uint8_t* src = source->ScanLine(y);
        uint8_t* dst = result->ScanLine(y);
        uint32_t last = 0xFFFFFFFFu;
        uint8_t lastIndex = 0;
        for (int x = 0; x < source->Width(); ++x, src += 3) {
            const uint32_t key = uint32_t(src[0]) | uint32_t(src[1]) << 8 | uint32_t(src[2]) << 16;
            if (key != last) {
                last = key;
                lastIndex = uint8_t(nearest.Nearest(src[2], src[1], src[0]));
            }
            dst[x] = lastIndex;
        }
    }
    return result;
}

double ReductionError(const TBitmap& Picture, const TBitmap& Reduced)
{
    TBitmap copy;
    const TBitmap* source = &Picture;
    if (Picture.PixelFormat() != pf24bit) {
        copy = Picture;
        copy.SetPixelFormat(pf24bit);
        source = &copy;
    }
    const TPalette& palette = *Reduced.Palette();
    double sum = 0;
    for (int y = 0; y < source->Height(); ++y) {
        const uint8_t* src = source->ScanLine(y);
        const uint8_t* idx = Reduced.ScanLine(y);
        int64_t row = 0;
        for (int x = 0; x < source->Width(); ++x, src += 3) {
            const TGIFColor& c = palette[idx[x]];
            const int db = c.Blue - src[0], dg = c.Green - src[1], dr = c.Red - src[2];
            row += dr * dr + dg * dg + db * db;
        }
        sum += double(row);
    }
    return sum / (3.0 * double(source->Width()) * double(source->Height()));
}

std::unique_ptr<TBitmap> ReduceBestColors(const TBitmap& Bitmap, TDitherMethod Dither)
{
    const HPalette palette = BestColorsPalette(Bitmap);
    if (Dither != dtNearest)
        return ReduceColorsOf(Bitmap, rdCustomPalette, Dither, palette, 8);
    return MapToPalette(Bitmap, palette);
}
