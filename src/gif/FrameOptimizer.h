#pragma once
// Writing an animation small: each frame holds only the rectangle that changed, pixels the
// viewer already shows are transparent and the frame is kept (disposal 1), so the LZW coder
// meets long runs. Frames share the global table when their colours are in it at the same
// code width; others get a local table of just the colours they write.
//
//   TFrameOptimizer opt(doc, W, H, tolerance);
//   for (...) opt.Add(screen, delay);              // whole logical screens, 0x00BBGGRR
//   opt.Finish();                                  // the last frame goes into doc
//
// A screen pixel kNoColor means "nothing shown" (transparent). A frame whose successor shows
// nothing where it showed a colour is restored to the background (disposal 2) instead, so
// every decoder composes the same pictures.
//
// Tolerance (0..32): a pixel counts as unchanged while each channel of the colour shown is
// within that many levels of the new one, and a run may carry on with a colour that close.
// Every pixel shown is then within Tolerance of its screen in each channel; 0 is lossless.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <unordered_map>
#include <vector>

#include "GIFImage.h"

constexpr TColor kNoColor = 0xFF000000u;
constexpr int kMaxOptimizeTolerance = 32;

class TFrameOptimizer {
public:
    // Doc receives the frames (and a global table); its logical screen is set to W x H.
    // "Invalid image dimensions" for a size outside 1..65535, std::invalid_argument for a
    // tolerance outside 0..32.
    TFrameOptimizer(TGIFImage& Doc, int Width, int Height, int Tolerance);

    // Screen holds Width x Height colours, row by row. The frame before it is written now.
    // The pixels are taken; Screen is left holding a buffer of the same size (contents
    // unspecified) to fill with the next frame, so no frame allocates.
    void Add(std::vector<TColor>& Screen, int Delay);
    // Writes the last frame.
    void Finish();

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

private:
    struct TRectArea {
        int Left = 0, Top = 0, Right = 0, Bottom = 0;  // Right, Bottom exclusive
        bool Empty() const { return Right <= Left || Bottom <= Top; }
    };

    void Emit(const std::vector<TColor>& Target, const std::vector<TColor>* Next, int Delay);
    // Whether a pixel showing Shown may stay as it is where Wanted is due.
    bool Same(TColor Shown, TColor Wanted) const
    {
        if (Shown == Wanted)
            return true;
        if (FTolerance == 0 || Shown == kNoColor || Wanted == kNoColor)
            return false;
        const auto channel = [](TColor c, int shift) { return int((c >> shift) & 0xFF); };
        for (int shift : {0, 8, 16})
            if (std::abs(channel(Shown, shift) - channel(Wanted, shift)) > FTolerance)
                return false;
        return true;
    }
    TRectArea ChangedArea(const std::vector<TColor>& Target) const;
    bool NeedsClearing(const std::vector<TColor>& Target, const std::vector<TColor>& Next,
                       TRectArea& Area) const;
    void CopyWanted(const std::vector<TColor>& Target, const TRectArea& Area,
                    std::vector<TColor>& Symbols) const;
    bool ChooseSymbols(const std::vector<TColor>& Target, const TRectArea& Area, bool Opaque,
                       std::vector<TColor>& Symbols) const;
    TGIFSubImage* WriteFrame(const TRectArea& Area, const std::vector<TColor>& Symbols);
    void ShareOneTable();

    TGIFImage& FDoc;
    int FWidth, FHeight, FTolerance;
    std::vector<TColor> FShown;  // what a viewer shows after the frames written so far
    std::vector<TColor> FPending;
    std::vector<TColor> FSymbols;  // the frame being written: its symbols and table indices
    std::vector<int16_t> FIds;
    int FPendingDelay = 0;
    bool FHasPending = false;
    bool FHasGlobal = false;
    int FGlobalTransparent = -1;  // entry of the global table kept for transparency
    std::unordered_map<TColor, int> FGlobalIndex;
};

// The pictures a viewer shows, frame by frame, for the first pass of Doc: each a screen of
// Doc's logical size (kNoColor where nothing is shown), disposal 0/1 and 4..7 keep the
// picture, 2 clears the frame's area to nothing, 3 restores what was there before it.
// Calls Screen(index, pixels) for each frame that has an image.
void ComposeScreens(TGIFImage& Doc,
                    const std::function<void(int Index, std::vector<TColor>& Pixels)>& Screen);

// Rewrites Source as an optimised document in Target: same frames with images, delays,
// loop count and logical screen. Returns the number of frames written.
int OptimizeDocument(TGIFImage& Source, TGIFImage& Target, int Tolerance);
