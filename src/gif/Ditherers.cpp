/*
 * Maps pixels to palette indices in serpentine order, and in the error-diffusion kernels spreads
 * each channel's quantisation error onto pixels not yet visited. The caller feeds a row's pixels
 * in the engine's current direction through Dither or Skip, then calls NextLine before the next
 * row, so the tracked column always matches the pixel fed. Each kernel keeps a few accumulator
 * rows per channel, row 0 being the current one, and a list of taps whose weights sum to its
 * divisor.
 */
#include "Ditherers.h"

#include <algorithm>
#include <utility>

int TDitherEngine::Dither(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen)
{
    // Plain nearest-colour lookup: no error is measured or carried.
    int index = FLookup->Lookup(red, green, blue, chosen);
    FColumn += FDirection;
    return index;
}

void TDitherEngine::NextLine()
{
    FDirection = -FDirection;
    // Example with width 5: the first row runs columns 0..4; after NextLine the direction is -1
    // and the column 4, so the second row runs 4..0.
    FColumn = FDirection > 0 ? 0 : FWidth - 1;
}

// The margin must cover the largest tap offset and the row count the deepest tap row plus one;
// e.g. Floyd-Steinberg at width 100 with margin 1 gives a stride of 102 and 306 ints per row
// buffer.
TErrorDiffusionDitherer::TErrorDiffusionDitherer(int width, TColorLookup* lookup, int rows, int margin,
                                                 int divisor, std::vector<TDitherTap> taps)
    : TDitherEngine(width, lookup)
    , FMargin(margin)
    , FDivisor(divisor)
    , FStride(size_t(std::max(width, 0) + 2 * margin))
    , FTaps(std::move(taps))
    , FRows(size_t(rows), std::vector<int>(3 * FStride, 0))
{
}

int TErrorDiffusionDitherer::Dither(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen)
{
    const int in[3] = {red, green, blue};
    int corrected[3];
    for (int ch = 0; ch < 3; ++ch) {
        // Integer division truncates toward zero, also for negative errors.
        int v = in[ch] + (Acc(0, ch, FColumn) + FDivisor / 2) / FDivisor;
        corrected[ch] = std::clamp(v, 0, 255);
    }
    int index = FLookup->Lookup(uint8_t(corrected[0]), uint8_t(corrected[1]), uint8_t(corrected[2]), chosen);
    const int got[3] = {chosen.Red, chosen.Green, chosen.Blue};
    for (int ch = 0; ch < 3; ++ch) {
        // The error is taken from the clamped value, so any part lost to clamping is not passed
        // on.
        int e = corrected[ch] - got[ch];
        if (e != 0)
            Propagate(ch, e);
    }
    FColumn += FDirection;
    return index;
}

void TErrorDiffusionDitherer::Propagate(int channel, int e)
{
    // Offsets are mirrored by the direction so that ahead follows the scan; taps past either row
    // end land in the margin cells.
    for (const TDitherTap& t : FTaps)
        Acc(t.Row, channel, FColumn + t.Offset * FDirection) += e * t.Weight;
}

void TErrorDiffusionDitherer::NextLine()
{
    // The finished row 0 is cleared before the rotation so it returns as the deepest, empty row,
    // while row 1's gathered error becomes the current row's.
    std::fill(FRows.front().begin(), FRows.front().end(), 0);
    std::rotate(FRows.begin(), FRows.begin() + 1, FRows.end());
    TDitherEngine::NextLine();
}

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int width, TColorLookup* lookup)
    : TErrorDiffusionDitherer(width, lookup, 2, 1, 16, {{0, 1, 7}, {1, -1, 3}, {1, 0, 5}, {1, 1, 1}})
{
}

T5by3Ditherer::T5by3Ditherer(int width, TColorLookup* lookup, int divisor, std::vector<TDitherTap> taps)
    : TErrorDiffusionDitherer(width, lookup, 3, 2, divisor, std::move(taps))
{
}

TStuckiDitherer::TStuckiDitherer(int width, TColorLookup* lookup)
    : T5by3Ditherer(width, lookup, 42,
                    {{0, 1, 8},
                     {0, 2, 4},
                     {1, -2, 2},
                     {1, -1, 4},
                     {1, 0, 8},
                     {1, 1, 4},
                     {1, 2, 2},
                     {2, -2, 1},
                     {2, -1, 2},
                     {2, 0, 4},
                     {2, 1, 2},
                     {2, 2, 1}})
{
}

TSierraDitherer::TSierraDitherer(int width, TColorLookup* lookup)
    : T5by3Ditherer(width, lookup, 32,
                    {{0, 1, 5},
                     {0, 2, 3},
                     {1, -2, 2},
                     {1, -1, 4},
                     {1, 0, 5},
                     {1, 1, 4},
                     {1, 2, 2},
                     {2, -1, 2},
                     {2, 0, 3},
                     {2, 1, 2}})
{
}

TJaJuNiDitherer::TJaJuNiDitherer(int width, TColorLookup* lookup)
    : T5by3Ditherer(width, lookup, 48,
                    {{0, 1, 7},
                     {0, 2, 5},
                     {1, -2, 3},
                     {1, -1, 5},
                     {1, 0, 7},
                     {1, 1, 5},
                     {1, 2, 3},
                     {2, -2, 1},
                     {2, -1, 3},
                     {2, 0, 5},
                     {2, 1, 3},
                     {2, 2, 1}})
{
}

TSteveArcheDitherer::TSteveArcheDitherer(int width, TColorLookup* lookup)
    : TErrorDiffusionDitherer(width, lookup, 4, 3, 200,
                              {{0, 2, 32},
                               {1, -3, 12},
                               {1, -1, 26},
                               {1, 1, 30},
                               {1, 3, 16},
                               {2, -2, 12},
                               {2, 0, 26},
                               {2, 2, 12},
                               {3, -3, 5},
                               {3, -1, 12},
                               {3, 1, 12},
                               {3, 3, 5}})
{
}

TBurkesDitherer::TBurkesDitherer(int width, TColorLookup* lookup)
    : TErrorDiffusionDitherer(width, lookup, 2, 2, 32,
                              {{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}})
{
}

std::unique_ptr<TDitherEngine> CreateDitherer(int method, int width, TColorLookup* lookup)
{
    // Method 0 maps without diffusion; any value outside 0..6 yields nullptr, which the caller
    // must check.
    switch (method) {
    case 0:
        return std::make_unique<TDitherEngine>(width, lookup);
    case 1:
        return std::make_unique<TFloydSteinbergDitherer>(width, lookup);
    case 2:
        return std::make_unique<TStuckiDitherer>(width, lookup);
    case 3:
        return std::make_unique<TSierraDitherer>(width, lookup);
    case 4:
        return std::make_unique<TJaJuNiDitherer>(width, lookup);
    case 5:
        return std::make_unique<TSteveArcheDitherer>(width, lookup);
    case 6:
        return std::make_unique<TBurkesDitherer>(width, lookup);
    default:
        return nullptr;
    }
}
