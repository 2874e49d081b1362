// Best colours: a palette of boxes cut by least squared error, exact nearest mapping.
#include "BestColors.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "ColorReduction.h"

namespace {

constexpr int kRegionShift = 5;
constexpr int kBlockShift = 4;
constexpr int kCellShift = 3;
constexpr int kMemoBits = 15;
constexpr int kSmallShift = 2;
// Marks in the tables of cells (see FCellLists); short lists take the places below kSplit.
constexpr uint16_t kNotListed = 0xFFFF;
constexpr uint16_t kLong = 0xFFFE;  // more candidates than a short list holds
constexpr uint16_t kSplit = 0x8000;

}  // namespace

TNearestColor::TNearestColor(const std::vector<TGIFColor>& entries)
{
    Reset(entries);
}

void TNearestColor::Reset(const std::vector<TGIFColor>& entries)
{
    FEntries.assign(entries.begin(), entries.begin() + std::ptrdiff_t(std::min<size_t>(entries.size(), 256)));
    FMemo.assign(size_t(1) << kMemoBits, 0xFFFFFFFFu);
    FAll.clear();
    for (size_t i = 0; i < FEntries.size(); ++i)
        FAll.push_back(uint8_t(i));
    for (std::vector<int>& channel : FChannel)
        channel.clear();
    for (const TGIFColor& e : FEntries) {
        FChannel[0].push_back(e.Red);
        FChannel[1].push_back(e.Green);
        FChannel[2].push_back(e.Blue);
    }
    for (auto [level, shift] : {std::pair{&FRegions, kRegionShift}, std::pair{&FBlocks, kBlockShift},
                                std::pair{&FCells, kCellShift}}) {
        const size_t cells = size_t(1) << (3 * (8 - shift));
        level->Shift = shift;
        level->First.assign(cells, -1);
        level->Count.assign(cells, 0);
        level->Candidates.clear();
        level->Reach.clear();
    }
    FCellLists.assign(size_t(1) << (3 * (8 - kCellShift)), kNotListed);
    FSmallCells.clear();
    FShortLists.clear();
}

// Lists, of the entries from[0..Count), those that can be nearest to some colour in the cell.
// Every colour in the cell is within an entry's farthest-point distance of it, so its nearest
// entry is not farther from the cell than the smallest such distance; from holds every entry
// that can be nearest there, so the bound taken over from alone is just as safe.
void TNearestColor::ListCandidates(TLevel& level, int cell, const uint8_t* from, int count)
{
    const int size = 1 << level.Shift, bits = 8 - level.Shift, mask = (1 << bits) - 1;
    const int lo[3] = {(cell >> (2 * bits)) * size, ((cell >> bits) & mask) * size, (cell & mask) * size};
    int nearestTo[256], farthest[256];  // only the first Count are used; most lists are short
    std::fill_n(nearestTo, count, 0);
    std::fill_n(farthest, count, 0);
    for (int c = 0; c < 3; ++c) {
        const int* value = FChannel[size_t(c)].data();
        const int low = lo[c], high = lo[c] + size - 1;
        for (int k = 0; k < count; ++k) {
            const int v = value[from[k]];
            const int d = std::max(0, std::max(low - v, v - high));
            const int f = std::max(std::abs(v - low), std::abs(v - high));
            nearestTo[k] += d * d;
            farthest[k] += f * f;
        }
    }
    int bound = INT_MAX;
    for (int k = 0; k < count; ++k)
        bound = std::min(bound, farthest[k]);
    // Kept nearest first (index order among equals), so a search can stop at the first
    // entry whose distance to the cell is beyond the best distance found.
    uint32_t kept[256];  // distance << 8 | index: sorting them sorts by distance, then index
    int n = 0;
    for (int k = 0; k < count; ++k)
        if (nearestTo[k] <= bound)
            kept[n++] = uint32_t(nearestTo[k]) << 8 | from[k];
    std::sort(kept, kept + n);
    level.First[size_t(cell)] = int(level.Candidates.size());
    for (int k = 0; k < n; ++k) {
        level.Candidates.push_back(uint8_t(kept[k]));
        level.Reach.push_back(int(kept[k] >> 8));
    }
    level.Count[size_t(cell)] = uint8_t(n - 1);
}

// The cell of 8 levels that holds the colour, its candidates listed.
int TNearestColor::ListedCell(int red, int green, int blue)
{
    const int cell = CellOf(kCellShift, red, green, blue);
    if (FCells.First[size_t(cell)] < 0) {
        const int block = CellOf(kBlockShift, red, green, blue);
        if (FBlocks.First[size_t(block)] < 0) {
            const int region = CellOf(kRegionShift, red, green, blue);
            if (FRegions.First[size_t(region)] < 0)
                ListCandidates(FRegions, region, FAll.data(), int(FAll.size()));
            ListCandidates(FBlocks, block, FRegions.Candidates.data() + FRegions.First[size_t(region)],
                           FRegions.Count[size_t(region)] + 1);
        }
        ListCandidates(FCells, cell, FBlocks.Candidates.data() + FBlocks.First[size_t(block)],
                       FBlocks.Count[size_t(block)] + 1);
    }
    return cell;
}

int TNearestColor::Search(int red, int green, int blue)
{
    const int cell = ListedCell(red, green, blue);
    const size_t first = size_t(FCells.First[size_t(cell)]);
    const uint8_t* candidate = FCells.Candidates.data() + first;
    const int* reach = FCells.Reach.data() + first;
    const int count = FCells.Count[size_t(cell)] + 1;
    int best = INT_MAX, bestIndex = 0;
    for (int k = 0; k < count && reach[k] <= best; ++k) {
        const TGIFColor& e = FEntries[candidate[k]];
        const int dr = e.Red - red, dg = e.Green - green, db = e.Blue - blue;
        const int d = dr * dr + dg * dg + db * db;
        if (d < best || (d == best && candidate[k] < bestIndex)) {  // the first of equals wins
            best = d;
            bestIndex = candidate[k];
        }
    }
    return bestIndex;
}

int TNearestColor::Nearest(int red, int green, int blue)
{
    if (FEntries.empty())
        return -1;
    // White's key equals an empty slot's, so it is never remembered.
    const uint32_t key = uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
    uint32_t& slot = FMemo[(key * 2654435761u) >> (32 - kMemoBits)];
    if ((slot & 0xFFFFFFu) == key && key != 0xFFFFFFu)
        return int(slot >> 24);
    const int index = Search(red, green, blue);
    slot = key | uint32_t(index) << 24;
    return index;
}

// A short list of the entries indices[0..count) (at most kShortList; put in index order here).
uint16_t TNearestColor::AddShortList(uint8_t* indices, int count)
{
    if (FShortLists.size() >= kSplit)
        return kLong;
    std::sort(indices, indices + count);
    TShortList& list = FShortLists.emplace_back();
    for (size_t k = 0; k < size_t(kShortList); ++k) {
        const uint8_t index = indices[int(k) < count ? k : 0];
        const TGIFColor& e = FEntries[index];
        list.RedGreen[2 * k] = e.Red;
        list.RedGreen[2 * k + 1] = e.Green;
        list.BlueZero[2 * k] = e.Blue;
        list.BlueZero[2 * k + 1] = 0;
        list.Index[k] = index;
    }
    return uint16_t(FShortLists.size() - 1);
}

// The colour's cell of 8 levels: its candidates as a short list when they are few enough,
// else split into cells of 4 levels, listed as they are met.
uint16_t TNearestColor::ListCell(int red, int green, int blue)
{
    const int cell = ListedCell(red, green, blue);
    const int count = FCells.Count[size_t(cell)] + 1;
    if (count <= kShortList) {
        uint8_t indices[kShortList];
        std::copy_n(FCells.Candidates.data() + FCells.First[size_t(cell)], count, indices);
        return AddShortList(indices, count);
    }
    const size_t place = FSmallCells.size() / 8;
    if (place >= size_t(kLong - kSplit))
        return kLong;
    FSmallCells.resize(FSmallCells.size() + 8, kNotListed);
    return uint16_t(kSplit + place);
}

// The colour's cell of 4 levels: a short list of the candidates of the enclosing cell (which
// hold every entry that can be nearest there) not farther from the small cell than the
// smallest farthest-point distance, or kLong when there are more.
uint16_t TNearestColor::ListSmallCell(int red, int green, int blue)
{
    const int cell = ListedCell(red, green, blue);
    const size_t first = size_t(FCells.First[size_t(cell)]);
    const uint8_t* candidate = FCells.Candidates.data() + first;
    const int count = FCells.Count[size_t(cell)] + 1;
    constexpr int kSize = 1 << kSmallShift;
    const int low[3] = {red & -kSize, green & -kSize, blue & -kSize};
    int nearestTo[256], bound = INT_MAX;
    for (int k = 0; k < count; ++k) {
        const TGIFColor& e = FEntries[candidate[k]];
        int near = 0, far = 0;
        for (const auto& [value, lo] : {std::pair{int(e.Red), low[0]}, std::pair{int(e.Green), low[1]},
                                        std::pair{int(e.Blue), low[2]}}) {
            const int hi = lo + kSize - 1;
            const int d = std::max(0, std::max(lo - value, value - hi));
            const int f = std::max(std::abs(value - lo), std::abs(value - hi));
            near += d * d;
            far += f * f;
        }
        nearestTo[k] = near;
        bound = std::min(bound, far);
    }
    uint8_t kept[kShortList];
    int n = 0;
    for (int k = 0; k < count; ++k)
        if (nearestTo[k] <= bound) {
            if (n == kShortList)
                return kLong;
            kept[n++] = candidate[k];
        }
    return AddShortList(kept, n);
}

// The least of distance * 32 + place over the list: its nearest entry, the lowest place (and
// so the lowest index) among equals.
int TNearestColor::NearestOfList(const TShortList& list, int red, int green, int blue)
{
#ifdef __SSE2__
    // Multiply-adds of 16-bit pairs give red² + green² and blue² + 0 of four entries at once;
    // distance * 32 + place stays below 2^24, exact as a float, whose minimum SSE2 has.
    const __m128i pixelRedGreen = _mm_set1_epi32(red | green << 16);
    const __m128i pixelBlue = _mm_set1_epi32(blue);
    const auto* redGreen = reinterpret_cast<const __m128i*>(list.RedGreen.data());
    const auto* blueZero = reinterpret_cast<const __m128i*>(list.BlueZero.data());
    __m128 least = _mm_set1_ps(FLT_MAX);
    for (int quad = 0; quad < kShortList / 4; ++quad) {
        const __m128i rg = _mm_sub_epi16(_mm_load_si128(redGreen + quad), pixelRedGreen);
        const __m128i b = _mm_sub_epi16(_mm_load_si128(blueZero + quad), pixelBlue);
        const __m128i distance = _mm_add_epi32(_mm_madd_epi16(rg, rg), _mm_madd_epi16(b, b));
        const __m128i places = _mm_add_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(4 * quad));
        least = _mm_min_ps(least, _mm_cvtepi32_ps(_mm_or_si128(_mm_slli_epi32(distance, 5), places)));
    }
    least = _mm_min_ps(least, _mm_movehl_ps(least, least));
    least = _mm_min_ss(least, _mm_shuffle_ps(least, least, 1));
    return list.Index[size_t(_mm_cvttss_si32(least) & 31)];
#else
    int least = INT_MAX;
    for (size_t k = 0; k < size_t(kShortList); ++k) {
        const int dr = list.RedGreen[2 * k] - red, dg = list.RedGreen[2 * k + 1] - green,
                  db = list.BlueZero[2 * k] - blue;
        least = std::min(least, (dr * dr + dg * dg + db * db) << 5 | int(k));
    }
    return list.Index[size_t(least & 31)];
#endif
}

// The place of the short list for the colour, listing what is not listed yet, or kLong.
uint16_t TNearestColor::FinerPlace(int red, int green, int blue)
{
    uint16_t& cell = FCellLists[size_t(CellOf(kCellShift, red, green, blue))];
    if (cell == kNotListed)
        cell = ListCell(red, green, blue);
    if (cell < kSplit || cell == kLong)
        return cell;
    // which of the eight cells of 4 levels: one bit of each channel
    const int part =
        ((red >> kSmallShift) & 1) << 2 | ((green >> kSmallShift) & 1) << 1 | ((blue >> kSmallShift) & 1);
    uint16_t& small = FSmallCells[8 * size_t(cell - kSplit) + size_t(part)];
    if (small == kNotListed)
        small = ListSmallCell(red, green, blue);
    return small;
}

int TNearestColor::NearestInPicture(int red, int green, int blue)
{
    if (FEntries.empty())
        return -1;
    uint16_t place = FCellLists[size_t(CellOf(kCellShift, red, green, blue))];
    if (place >= kSplit)  // not listed yet, split or long: the marks are all above the places
        place = FinerPlace(red, green, blue);
    if (place == kLong)
        return Nearest(red, green, blue);
    return NearestOfList(FShortLists[place], red, green, blue);
}

namespace {

// The picture itself when it is 24-bit, else a 24-bit copy made in copy.
const TBitmap& TrueColorOf(const TBitmap& bitmap, TBitmap& copy)
{
    if (bitmap.PixelFormat() == TPixelFormat::Bits24)
        return bitmap;
    copy = bitmap;
    copy.SetPixelFormat(TPixelFormat::Bits24);
    return copy;
}

}  // namespace

namespace {

// The palette: the colour cube cut into boxes, each cut where it
// lowers the squared error the most, always in the box of the largest error, until there
// are as many boxes as entries; each entry is its box's mean. The boxes are made of cells of
// 8 levels a side, whose pixel counts, sums and sums of squares are kept as running totals
// over the cube, so any box's totals take eight look-ups.
constexpr int kCellBits = 5;
constexpr int kSide = (1 << kCellBits) + 1;  // a row of zeros before each axis
constexpr int kSplitRowStep = 2;             // every other row: the same palette, half the work
constexpr size_t kMaxEntries = 256;

struct TMoment {
    double Count = 0, Red = 0, Green = 0, Blue = 0, Squares = 0;
};

struct TBox {
    std::array<int, 3> Low{}, High{};  // cells Low < c <= High on each axis (red, green, blue)
    double Error = 0;                  // sum of squared distances to the box's mean
};

constexpr int CellAt(int red, int green, int blue)
{
    return (red * kSide + green) * kSide + blue;
}

TMoment operator+(TMoment a, const TMoment& b)
{
    return {a.Count + b.Count, a.Red + b.Red, a.Green + b.Green, a.Blue + b.Blue, a.Squares + b.Squares};
}

TMoment operator-(TMoment a, const TMoment& b)
{
    return {a.Count - b.Count, a.Red - b.Red, a.Green - b.Green, a.Blue - b.Blue, a.Squares - b.Squares};
}

class TColorBoxes {
public:
    explicit TColorBoxes(const TBitmap& picture);
    std::vector<TGIFColor> Split(size_t count);

private:
    TMoment Totals(const TBox& box) const;
    static double Fit(const TMoment& m);  // |sum|^2 / count: larger is a tighter box
    double ErrorOf(const TBox& box) const;
    bool Cut(TBox& box, TBox& upper) const;

    // Kept per thread: fresh pages for every frame cost more than filling them.
    static thread_local std::vector<TMoment> tMoments;
};

thread_local std::vector<TMoment> TColorBoxes::tMoments;

TColorBoxes::TColorBoxes(const TBitmap& picture)
{
    std::vector<TMoment>& m = tMoments;
    m.assign(size_t(kSide * kSide * kSide), TMoment{});
    constexpr int kDrop = 8 - kCellBits;
    for (int y = 0; y < picture.Height(); y += kSplitRowStep) {
        const uint8_t* p = picture.ScanLine(y);
        for (int x = 0; x < picture.Width(); ++x, p += 3) {
            TMoment& cell = m[size_t(CellAt((p[2] >> kDrop) + 1, (p[1] >> kDrop) + 1, (p[0] >> kDrop) + 1))];
            cell.Count += 1;
            cell.Red += p[2];
            cell.Green += p[1];
            cell.Blue += p[0];
            cell.Squares += double(p[2] * p[2] + p[1] * p[1] + p[0] * p[0]);
        }
    }
    // Running totals: each cell then holds the sums over the cells up to it on every axis.
    for (int r = 1; r < kSide; ++r)
        for (int g = 1; g < kSide; ++g)
            for (int b = 1; b < kSide; ++b)
                m[size_t(CellAt(r, g, b))] =
                    m[size_t(CellAt(r, g, b))] + m[size_t(CellAt(r - 1, g, b))]
                    + m[size_t(CellAt(r, g - 1, b))] + m[size_t(CellAt(r, g, b - 1))]
                    - m[size_t(CellAt(r - 1, g - 1, b))] - m[size_t(CellAt(r - 1, g, b - 1))]
                    - m[size_t(CellAt(r, g - 1, b - 1))] + m[size_t(CellAt(r - 1, g - 1, b - 1))];
}

TMoment TColorBoxes::Totals(const TBox& box) const
{
    const std::vector<TMoment>& m = tMoments;
    const auto at = [&](int r, int g, int b) -> const TMoment& { return m[size_t(CellAt(r, g, b))]; };
    const std::array<int, 3>&lo = box.Low, &hi = box.High;
    return at(hi[0], hi[1], hi[2]) - at(hi[0], hi[1], lo[2]) - at(hi[0], lo[1], hi[2])
           + at(hi[0], lo[1], lo[2]) - at(lo[0], hi[1], hi[2]) + at(lo[0], hi[1], lo[2])
           + at(lo[0], lo[1], hi[2]) - at(lo[0], lo[1], lo[2]);
}

double TColorBoxes::Fit(const TMoment& m)
{
    return (m.Red * m.Red + m.Green * m.Green + m.Blue * m.Blue) / m.Count;
}

double TColorBoxes::ErrorOf(const TBox& box) const
{
    const TMoment m = Totals(box);
    return m.Count > 0 ? m.Squares - Fit(m) : 0;
}

// Cuts Box in two where the halves' squared errors add up least (their fits most): Box
// keeps the lower half, Upper gets the other. False when no cut leaves pixels on both sides.
bool TColorBoxes::Cut(TBox& box, TBox& upper) const
{
    const TMoment whole = Totals(box);
    double best = -1;
    int bestAxis = -1, bestAt = 0;
    for (int axis = 0; axis < 3; ++axis)
        for (int at = box.Low[size_t(axis)] + 1; at < box.High[size_t(axis)]; ++at) {
            TBox lower = box;
            lower.High[size_t(axis)] = at;
            const TMoment low = Totals(lower), high = whole - low;
            if (low.Count <= 0 || high.Count <= 0)
                continue;
            const double fit = Fit(low) + Fit(high);
            if (fit > best)
                best = fit, bestAxis = axis, bestAt = at;
        }
    if (bestAxis < 0)
        return false;
    upper = box;
    upper.Low[size_t(bestAxis)] = bestAt;
    box.High[size_t(bestAxis)] = bestAt;
    return true;
}

std::vector<TGIFColor> TColorBoxes::Split(size_t count)
{
    std::vector<TBox> boxes(1);
    boxes[0].High = {kSide - 1, kSide - 1, kSide - 1};
    boxes[0].Error = ErrorOf(boxes[0]);
    while (boxes.size() < count) {
        const auto worst = std::max_element(boxes.begin(), boxes.end(),
                                            [](const TBox& a, const TBox& b) { return a.Error < b.Error; });
        if (worst->Error <= 0)
            break;
        TBox upper;
        if (!Cut(*worst, upper)) {
            worst->Error = 0;  // one cell: nothing to cut
            continue;
        }
        worst->Error = ErrorOf(*worst);
        upper.Error = ErrorOf(upper);
        boxes.push_back(upper);
    }
    std::vector<TGIFColor> entries;
    for (const TBox& box : boxes) {
        const TMoment m = Totals(box);
        if (m.Count <= 0)
            continue;
        const auto mean = [&](double sum) { return uint8_t(std::clamp(sum / m.Count + 0.5, 0.0, 255.0)); };
        entries.push_back({mean(m.Red), mean(m.Green), mean(m.Blue)});
    }
    return entries;
}

// Every colour of a 24-bit picture, in order of first appearance, when it has no more than
// kMaxEntries; else nothing. A photograph gives up after a few hundred pixels.
std::vector<TGIFColor> FewColors(const TBitmap& picture)
{
    constexpr size_t kSlots = 1024;  // a power of two, well above kMaxEntries
    std::array<uint32_t, kSlots> slots;
    slots.fill(0xFFFFFFFFu);  // no colour has all 32 bits set
    std::vector<TGIFColor> found;
    for (int y = 0; y < picture.Height(); ++y) {
        const uint8_t* p = picture.ScanLine(y);
        for (int x = 0; x < picture.Width(); ++x, p += 3) {
            const uint32_t key = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            size_t slot = (key * 2654435761u) >> 22;
            while (slots[slot] != key && slots[slot] != 0xFFFFFFFFu)
                slot = (slot + 1) & (kSlots - 1);
            if (slots[slot] == key)
                continue;
            if (found.size() == kMaxEntries)
                return {};
            slots[slot] = key;
            found.push_back({p[2], p[1], p[0]});
        }
    }
    return found;
}

// A picture of few colours keeps them all; any other gets the boxes' means.
std::vector<TGIFColor> PaletteOf(const TBitmap& picture)
{
    std::vector<TGIFColor> entries = FewColors(picture);
    if (entries.empty())
        entries = TColorBoxes(picture).Split(kMaxEntries);
    entries.resize(kMaxEntries);  // black after the colours found
    return entries;
}

}  // namespace

TSharedPalette BestColorsPalette(const TBitmap& bitmap)
{
    TBitmap copy;
    const TBitmap& picture = TrueColorOf(bitmap, copy);
    return MakePalette(PaletteOf(picture));
}

std::unique_ptr<TBitmap> MapToPalette(const TBitmap& bitmap, const TSharedPalette& palette)
{
    TBitmap copy;
    const TBitmap* source = &TrueColorOf(bitmap, copy);
    std::vector<TGIFColor> table = palette->Entries();
    table.resize(256);  // black after the palette, as every reduced picture has
    // Kept per thread: its tables' fresh pages for every frame cost more than filling them.
    thread_local TNearestColor nearest;
    nearest.Reset(palette->Entries());
    auto result = std::make_unique<TBitmap>(source->Width(), source->Height(), TPixelFormat::Bits8);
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
                lastIndex = uint8_t(nearest.NearestInPicture(src[2], src[1], src[0]));
            }
            dst[x] = lastIndex;
        }
    }
    return result;
}

double ReductionError(const TBitmap& picture, const TBitmap& reduced)
{
    TBitmap copy;
    const TBitmap* source = &TrueColorOf(picture, copy);
    const TPalette& palette = *reduced.Palette();
    double sum = 0;
    for (int y = 0; y < source->Height(); ++y) {
        const uint8_t* src = source->ScanLine(y);
        const uint8_t* idx = reduced.ScanLine(y);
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

std::unique_ptr<TBitmap> ReduceBestColors(const TBitmap& bitmap, TDitherMethod dither)
{
    const TSharedPalette palette = BestColorsPalette(bitmap);
    if (dither != TDitherMethod::Nearest)
        return ReduceColorsOf(bitmap, TReductionMethod::CustomPalette, dither, palette, 8);
    return MapToPalette(bitmap, palette);
}
