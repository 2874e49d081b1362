#pragma once
// Ditherers: the nearest-colour base and six error-diffusion kernels. All scan
// in serpentine order: even rows left to right, odd rows right to left.
#include <cstdint>
#include <memory>
#include <vector>

#include "ColorLookup.h"

class TDitherEngine {
public:
    TDitherEngine(int width, TColorLookup* lookup)
        : FLookup(lookup)
        , FWidth(width)
    {
    }
    virtual ~TDitherEngine() = default;
    // Maps one pixel at the current column and steps the column.
    virtual int Dither(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen);
    // Reverses the direction and moves to the first column of the new row.
    virtual void NextLine();
    // Steps over a pixel without looking it up or spreading any error.
    void Skip() { FColumn += FDirection; }
    int Column() const { return FColumn; }
    int Direction() const { return FDirection; }
    int Width() const { return FWidth; }

protected:
    TColorLookup* FLookup;  // not owned
    int FWidth;
    int FDirection = 1;
    int FColumn = 0;
};

// One tap of a kernel: the error times Weight goes to the pixel Row rows below
// (0 = this row) and Offset columns ahead in the scan direction.
struct TDitherTap {
    int Row;
    int Offset;
    int Weight;
};

// Shared engine of the error-diffusion ditherers: per-channel accumulator rows
// with a margin on both sides so taps beyond the row ends land harmlessly.
class TErrorDiffusionDitherer : public TDitherEngine {
public:
    int Dither(uint8_t red, uint8_t green, uint8_t blue, TPaletteEntry& chosen) override;
    void NextLine() override;

protected:
    TErrorDiffusionDitherer(int width, TColorLookup* lookup, int rows, int margin, int divisor,
                            std::vector<TDitherTap> taps);
    // Spreads one channel's error e from the current column.
    virtual void Propagate(int channel, int e);
    int& Acc(int row, int channel, int column)
    {
        return FRows[size_t(row)][size_t(channel) * FStride + size_t(FMargin + column)];
    }

    int FMargin;
    int FDivisor;
    size_t FStride;
    std::vector<TDitherTap> FTaps;
    std::vector<std::vector<int>> FRows;  // [row][channel * stride + margin + column]
};

class TFloydSteinbergDitherer : public TErrorDiffusionDitherer {
public:
    TFloydSteinbergDitherer(int width, TColorLookup* lookup);
};

// Base of the kernels five columns wide and three rows deep.
class T5by3Ditherer : public TErrorDiffusionDitherer {
protected:
    T5by3Ditherer(int width, TColorLookup* lookup, int divisor, std::vector<TDitherTap> taps);
};

class TStuckiDitherer : public T5by3Ditherer {
public:
    TStuckiDitherer(int width, TColorLookup* lookup);
};

class TSierraDitherer : public T5by3Ditherer {
public:
    TSierraDitherer(int width, TColorLookup* lookup);
};

class TJaJuNiDitherer : public T5by3Ditherer {
public:
    TJaJuNiDitherer(int width, TColorLookup* lookup);
};

class TSteveArcheDitherer : public TErrorDiffusionDitherer {
public:
    TSteveArcheDitherer(int width, TColorLookup* lookup);
};

class TBurkesDitherer : public TErrorDiffusionDitherer {
public:
    TBurkesDitherer(int width, TColorLookup* lookup);
};

// The ditherer for a dither method (0 nearest .. 6 Burkes); none above 6.
std::unique_ptr<TDitherEngine> CreateDitherer(int method, int width, TColorLookup* lookup);
