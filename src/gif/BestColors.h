#pragma once
// A palette that fits a picture better than the octree alone: the octree's 256 colours moved
// by a few k-means passes over a sample of the pixels, then every pixel mapped to its exact
// nearest entry (squared RGB distance, lowest index on ties).
#include <array>
#include <memory>
#include <vector>

#include "GIFBitmap.h"
#include "GIFImage.h"

// The refined palette of a picture (any pixel format; the bitmap is not changed).
HPalette BestColorsPalette(const TBitmap& Bitmap);

// The picture reduced to an 8-bit bitmap with a 256-entry table (the refined palette, then
// black). dtNearest maps exactly; another method diffuses the error with that ditherer.
std::unique_ptr<TBitmap> ReduceBestColors(const TBitmap& Bitmap, TDitherMethod Dither = dtNearest);

// Maps a picture to the exact nearest entries of Palette: an 8-bit bitmap whose 256-entry
// table is the palette, then black.
std::unique_ptr<TBitmap> MapToPalette(const TBitmap& Bitmap, const HPalette& Palette);

// Mean squared error per channel between a picture and its reduced (8-bit) rendering.
double ReductionError(const TBitmap& Picture, const TBitmap& Reduced);

// Exact nearest palette entry, fast: colours fall into cells of 8 x 8 x 8 levels; the first
// query in a cell lists the entries that can be nearest to any colour in it (those not
// farther from the cell than the best entry's farthest point), later queries search only that
// list. Not for sharing between threads.
class TNearestColor {
public:
    explicit TNearestColor(const std::vector<TGIFColor>& Entries);
    int Nearest(int Red, int Green, int Blue);

private:
    static constexpr int kCellShift = 3;
    static constexpr int kCells = 256 >> kCellShift;
    void ListCandidates(int Cell);

    std::vector<TGIFColor> FEntries;
    std::array<std::vector<int>, 3> FChannel;  // red, green, blue of each entry
    std::vector<int> FFirst;                   // per cell: start in FCandidates, -1 before its first query
    std::vector<uint8_t> FCount;               // per cell: number of candidates (1..256 stored as n - 1)
    std::vector<uint8_t> FCandidates;
};
