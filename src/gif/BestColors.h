#pragma once
// A palette that fits a picture better than the octree: the colour cube cut into 256 boxes,
// each cut where it lowers the squared error most, each entry its box's mean (a picture of no
// more than 256 colours keeps them all), then every pixel mapped to its exact nearest entry
// (squared RGB distance, lowest index on ties).
#include <array>
#include <memory>
#include <vector>

#include "GIFBitmap.h"
#include "GIFImage.h"

// The best-colours palette of a picture (any pixel format; the bitmap is not changed).
TSharedPalette BestColorsPalette(const TBitmap& bitmap);

// The picture reduced to an 8-bit bitmap with a 256-entry table (the best-colours palette, then
// black). TDitherMethod::Nearest maps exactly; another method diffuses the error with that ditherer.
std::unique_ptr<TBitmap> ReduceBestColors(const TBitmap& bitmap,
                                          TDitherMethod dither = TDitherMethod::Nearest);

// Maps a picture to the exact nearest entries of palette: an 8-bit bitmap whose 256-entry
// table is the palette, then black.
std::unique_ptr<TBitmap> MapToPalette(const TBitmap& bitmap, const TSharedPalette& palette);

// Mean squared error per channel between a picture and its reduced (8-bit) rendering.
double ReductionError(const TBitmap& picture, const TBitmap& reduced);

// Exact nearest palette entry, fast. Answers are remembered per exact colour in a small
// table. A colour that is not there falls into a cell of 8 x 8 x 8 levels; the first query in
// a cell lists the entries that can be nearest to any colour in it (those not farther from the
// cell than the best entry's farthest point), nearest first, and later queries search that
// list until its entries are farther from the cell than the best found. A cell's list is drawn
// from the list of its block of 16 levels, that from the list of its region of 32 levels, so a
// new cell looks at a few dozen entries instead of 256. Not for sharing between threads.
class TNearestColor {
public:
    TNearestColor() = default;  // no entries: Reset gives them
    explicit TNearestColor(const std::vector<TGIFColor>& entries);
    // Starts over with other entries, keeping the tables' memory.
    void Reset(const std::vector<TGIFColor>& entries);
    int Nearest(int red, int green, int blue);
    // Nearest for the pixels of whole pictures: each cell of 8 levels keeps its candidates (at
    // most 16) in one short list compared all at once, without branches; a cell with more is
    // split into cells of 4 levels that keep a short list each, so a pixel of a noisy picture
    // is answered by a look-up and 16 distances.
    int NearestInPicture(int red, int green, int blue);

private:
    struct TLevel {
        int Shift = 0;
        std::vector<int> First;           // per cell: start in Candidates, -1 before it is listed
        std::vector<uint8_t> Count;       // per cell: number of candidates (1..256 stored as n - 1)
        std::vector<uint8_t> Candidates;  // entry indices, nearest to the cell first
        std::vector<int> Reach;           // each candidate's squared distance to the cell
    };
    static int CellOf(int shift, int red, int green, int blue)
    {
        const int bits = 8 - shift;
        return ((red >> shift) << (2 * bits)) | ((green >> shift) << bits) | (blue >> shift);
    }
    void ListCandidates(TLevel& level, int cell, const uint8_t* from, int count);
    int Search(int red, int green, int blue);
    int ListedCell(int red, int green, int blue);
    uint16_t ListCell(int red, int green, int blue);
    uint16_t ListSmallCell(int red, int green, int blue);
    uint16_t FinerPlace(int red, int green, int blue);
    uint16_t AddShortList(uint8_t* indices, int count);
    struct TShortList;
    static int NearestOfList(const TShortList& list, int red, int green, int blue);

    std::vector<TGIFColor> FEntries;
    std::array<std::vector<int>, 3> FChannel;  // red, green, blue of each entry
    TLevel FRegions, FBlocks, FCells;
    std::vector<uint32_t> FMemo;  // colour (24 bits) | index << 24; all ones when empty
    std::vector<uint8_t> FAll;    // 0..n-1, the blocks' source list
    // A cell's candidates, in index order, laid out for multiply-adds of pairs: places beyond
    // the list repeat its first entry, so a place of the least distance is a lowest index.
    static constexpr int kShortList = 16;
    struct alignas(16) TShortList {
        std::array<int16_t, 2 * kShortList> RedGreen;  // red, green of each entry in turn
        std::array<int16_t, 2 * kShortList> BlueZero;  // blue of each entry, then 0
        std::array<uint8_t, kShortList> Index;
    };
    // Per cell of 8 levels: the place of its short list, kSplit + the place of its eight cells
    // of 4 levels in FSmallCells, kLong (then Nearest answers) or kNotListed. Per cell of 4
    // levels: the place of its short list, kLong or kNotListed.
    std::vector<uint16_t> FCellLists;
    std::vector<uint16_t> FSmallCells;
    std::vector<TShortList> FShortLists;
};
