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
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "GIFImage.h"

constexpr TColor kNoColor = 0xFF000000u;
inline constexpr const char* kTooManyColors = "A frame needs more than 256 colours";
// A frame's coded bytes per code width (index 1..8; 0 where not measured).
using TCodedSizes = std::array<size_t, 9>;
// Bytes each frame saves per code width (index 1..8) against 8-bit codes.
using TSavings = std::vector<std::array<double, 9>>;
constexpr int kMaxOptimizeTolerance = 32;

class TColorSet;
class TFrameWorker;

class TFrameOptimizer {
public:
    // doc receives the frames (and a global table); its logical screen is set to W x H.
    // "Invalid image dimensions" for a size outside 1..65535, std::invalid_argument for a
    // tolerance outside 0..32.
    TFrameOptimizer(TGIFImage& doc, int width, int height, int tolerance);
    ~TFrameOptimizer();

    // screen holds Width x Height colours, row by row. The frame before it is written now.
    // The pixels are taken; screen is left holding a buffer of the same size (contents
    // unspecified) to fill with the next frame, so no frame allocates.
    void Add(std::vector<TColor>& screen, int delay);
    // Writes the last frame; then, when every colour of the animation fits one table beside a
    // transparent entry, all frames take that table.
    void Finish();
    // Makes the frames written so far final now, with the table Finish would give them, and
    // hands them to OnFrameFinal; later frames take that table where their colours are in it
    // at the same code width, else their own. Bounds what a long animation keeps undecided.
    void SettleTables();

    // Called on the caller's thread with each frame (and its index) once nothing here will
    // change it any more: its table, indices and extensions are final. It may encode the frame
    // and release its pixels. Frames are final as soon as their colours cannot share one
    // table (see Finish), so in a rich animation nearly every frame is reported while the
    // next ones are still being worked out.
    std::function<void(int index, TGIFSubImage& frame)> OnFrameFinal;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

private:
    struct TRectArea {
        int Left = 0, Top = 0, Right = 0, Bottom = 0;  // Right, Bottom exclusive
        bool Empty() const { return Right <= Left || Bottom <= Top; }
    };

    // A frame worked out, not yet written.
    struct TFramePlan {
        TRectArea Area;
        bool Clear = false;    // restored to the background (disposal 2)
        bool Restore = false;  // restored to what was shown before it (disposal 3)
        int Delay = 0;
        std::vector<TColor> Symbols;  // per pixel of Area: a colour, or kNoColor (transparent)
        // IndexSymbols: each symbol's number in Colors (-1: transparent), how many are
        // transparent, whether all fit one table.
        std::vector<int16_t> Ids;
        std::vector<TColor> Colors;
        size_t Transparent = 0;
        bool Fits = true;
        TCodedSizes CodedSizes{};  // MeasurePlan: 0 when not measured
        bool TablesFinal = false;  // MeasurePlan: the colours planned so far cannot share one table
    };

    void PlanFrame(const std::vector<TColor>& shown, const std::vector<TColor>& target,
                   const std::vector<TColor>* next, int delay, TFramePlan& plan);
    void IndexSymbols(TFramePlan& plan) const;
    void MeasurePlan(TFramePlan& plan);       // SharedTable.cpp
    static constexpr size_t kFewPercent = 5;  // fewer transparent symbols do not pay
    bool TransparencyPays(const TFramePlan& plan, const std::vector<TColor>& target);
    bool TransparencyCanPay(size_t unchanged, size_t neededColors, const std::vector<TColor>& target,
                            const TRectArea& area);
    size_t CountColors(const std::vector<TColor>& target, const TRectArea& area);
    void WritePlan(const TFramePlan& plan);
    void ReportFinalFrames(const TFramePlan& plan);
    void Emit(const std::vector<TColor>& target, const std::vector<TColor>* next, int delay);
    void PlanAhead(std::vector<TColor>& next, int delay);
    bool TakePlan();
    // Whether a pixel showing shown may stay as it is where wanted is due. Worked out without
    // branches: on a noisy picture the answer changes from pixel to pixel.
    bool Same(TColor shown, TColor wanted) const
    {
        const auto distance = [&](int shift) {
            return std::abs(int((shown >> shift) & 0xFF) - int((wanted >> shift) & 0xFF));
        };
        const bool bothColors = ((shown | wanted) & kNoColor) == 0;
        const int farthest = std::max(distance(0), std::max(distance(8), distance(16)));
        return (shown == wanted) | (bothColors & (farthest <= FTolerance));
    }
    TRectArea ChangedArea(const std::vector<TColor>& shown, const std::vector<TColor>& target) const;
    bool NeedsClearing(const std::vector<TColor>& target, const std::vector<TColor>& next,
                       TRectArea& area) const;
    bool RestorePays(const std::vector<TColor>& shown, const std::vector<TColor>& target,
                     const std::vector<TColor>& next, const TRectArea* cleared) const;
    void CopyWanted(const std::vector<TColor>& shown, const std::vector<TColor>& target,
                    const TRectArea& area, std::vector<TColor>& symbols) const;
    bool ChooseSymbols(const std::vector<TColor>& shown, const std::vector<TColor>& target,
                       const TRectArea& area, bool opaque, std::vector<TColor>& symbols);
    TGIFSubImage* WriteFrame(const TFramePlan& plan);
    // One table for every frame, and its phases (SharedTable.cpp).
    struct TColorUse;
    struct TSharedLayout;
    void ShareOneTable();
    bool CountTableColors(TColorUse& use) const;
    TSavings MeasureSavings(const TColorUse& use) const;
    static std::unordered_map<TColor, int> GroupLevels(const TColorUse& use, const TSavings& saving);
    static TSharedLayout LayOutTable(const TColorUse& use, std::unordered_map<TColor, int>& levels);
    static void RemapToTable(TGIFSubImage& frame, const std::vector<TColor>& colors,
                             const TSharedLayout& layout, const std::array<double, 9>& saving);
    static int BitsFor(int count);  // bits for indices 0..Count-1, at least 1
    static void FillTable(TGIFColorMap& map, const std::vector<TColor>& colors);

    TGIFImage& FDoc;
    int FWidth, FHeight, FTolerance;
    std::vector<TColor> FShown;  // what a viewer shows after the frames written (planned) so far
    std::vector<TColor> FPending;
    int FPendingDelay = 0;
    bool FHasPending = false;
    TFramePlan FPlans[2];  // the plan being written and the one being made
    bool FHasGlobal = false;
    int FGlobalTransparent = -1;  // entry of the global table kept for transparency
    std::unordered_map<TColor, int> FGlobalIndex;
    std::unique_ptr<TColorSet> FNeeded;   // ChooseSymbols' colours of changed pixels
    std::unique_ptr<TColorSet> FFitting;  // TransparencyPays' colours
    int FAreaColors = -1;                 // CountColors' answer for the frame planned, -1: not yet
    bool FTablesFinal = false;            // the frames written cannot share one table
    int FReported = 0;                    // frames handed to OnFrameFinal
    // The planning thread's own count of colours, and the frames' coded sizes by index.
    std::unique_ptr<TColorSet> FPlannedColors;
    bool FPlannedColorsFull = false;
    std::vector<uint8_t> FCompact;
    std::vector<TCodedSizes> FCodedSizes;
    // Planning ahead on a second thread (no tolerance): the frame being planned, a spare
    // screen, where the plan goes.
    std::vector<TColor> FPlanned, FSpare;
    bool FPlanning = false;
    int FPlanSlot = 0;
    std::unique_ptr<TFrameWorker> FWorker;  // last: destroyed first, waiting for a running plan
};

// What a viewer shows, composed one frame at a time (the rules of ComposeScreens below) on a
// screen of Width x Height; frames are clipped to it.
class TScreenComposer {
public:
    TScreenComposer(int width, int height);
    // Draws frame and calls screen with the picture shown, unless the frame has no image.
    // screen may take the pixels (TFrameOptimizer::Add does).
    void Add(TGIFSubImage& frame, const std::function<void(std::vector<TColor>& pixels)>& screen);

private:
    int FWidth, FHeight;
    std::vector<TColor> FScreen, FBefore, FShown;  // kept from frame to frame: no allocation per frame
};

// The pictures a viewer shows, frame by frame, for the first pass of doc: each a screen of
// doc's logical size (kNoColor where nothing is shown), disposal 0/1 and 4..7 keep the
// picture, 2 clears the frame's area to nothing, 3 restores what was there before it.
// Calls Screen(index, pixels) for each frame that has an image.
void ComposeScreens(TGIFImage& doc,
                    const std::function<void(int index, std::vector<TColor>& pixels)>& screen);

// The frames a viewer shows: those before the first frame without an image.
int ShownFrames(const TGIFImage& doc);

// Rewrites source as an optimised document in target: the frames a viewer shows, composed to
// the same pictures, with their delays and user-input flags; comments, application blocks
// (the loop block included) and plain-text blocks byte for byte and where they stood; the
// logical screen, its background colour and aspect ratio. Without a tolerance a frame whose
// new coding is not smaller keeps its own (table, control block, disposal).
// Returns the number of frames written.
int OptimizeDocument(TGIFImage& source, TGIFImage& target, int tolerance);

// The same for a file, optimised while it is read: memory for a few screens instead of every
// frame decoded. Load errors are thrown as the reader throws them; warning hears the reader's
// warnings. frameFinal, when given, becomes the optimiser's OnFrameFinal; a file read a second
// time (see DocumentOptimize.cpp) is optimised without it, so frames reported before hold their
// pixels again in target. Returns the number of frames written.
int OptimizeFile(const std::string& fileName, TGIFImage& target, int tolerance, const TGIFWarning& warning,
                 const std::function<void(int index, TGIFSubImage& frame)>& frameFinal = nullptr);
