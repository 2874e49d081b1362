// The in-memory GIF document, and the header the rest of the program includes for the codec's
// whole model.
//
// Ownership: the document owns its frame list and header; the frame list owns its frames; a
// frame owns its extension list, local table, pixels and caches; the extension list owns its
// extensions. A frame or extension that is destroyed first takes itself out of its list, so
// whoever created one may free it at any time without the list freeing it again.
//
// Where each part lives (header and source of the same name):
//   GIFImage       document                GIFHeader       header, trailer
//   GIFSubImage    frame                   GIFList         items and lists
//   GIFColorMap    colour tables           GIFExtensions   extensions, registries
//   GIFFormat.h    fixed records and labels of the wire format
//   GIFReader.cpp  everything that reads GIF data
//   GIFWriter.cpp  everything that writes it
//   FrameImport.cpp / FrameExport.cpp / ColorMapOptimize.cpp   bitmap <-> frame conversion
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "GIFBitmap.h"
#include "GIFColorMap.h"
#include "GIFExtensions.h"
#include "GIFFormat.h"
#include "GIFHeader.h"
#include "GIFList.h"
#include "GIFSubImage.h"
#include "GIFTypes.h"

class TGIFPainter;
class TPainterCanvas;
class TPainterClock;
class TPainterSynchronizer;

enum class TReductionMethod : uint8_t {
    TrueColor = 0,
    System20 = 1,
    Halftone = 2,
    Gray4 = 3,
    BlackWhite = 4,
    Gray256 = 5,
    Web216 = 6,
    Octree = 7,
    OctreeSystem = 8,
    CustomPalette = 9
};
enum class TDitherMethod : uint8_t {
    Nearest = 0,
    FloydSteinberg = 1,
    Stucki = 2,
    Sierra = 3,
    JarvisJudiceNinke = 4,
    StevensonArce = 5,
    Burkes = 6
};
enum class TPixelCoding : uint8_t { LZW = 0, RunLength = 1 };

// Draw flags: bit numbers of a 16-bit set.
enum class TDrawFlag {
    Threaded = 0,
    Masked = 1,
    Animate = 2,
    Repeat = 3,
    RepeatForever = 4,
    CheckTarget = 5,
    PaintDirect = 6,
    ClearEachPass = 7,
    Tile = 8,
    Dither = 9,
    DitherOnLowColor = 10
};
using TDrawFlags = uint16_t;
constexpr TDrawFlags DrawFlag(TDrawFlag flag)
{
    return TDrawFlags(1u << static_cast<unsigned>(flag));
}
constexpr bool HasDrawFlag(TDrawFlags flags, TDrawFlag flag)
{
    return (flags & DrawFlag(flag)) != 0;
}

// True when the screen shows 8 bits per pixel or fewer; set once at start-up.
extern bool AutoDitherNeeded;

// ---------------------------------------------------------------------------------------------
// The painters that play a document (GIFPainter.h); a painter adds itself when created and
// takes itself out when it ends.

class TGIFPainterList {
public:
    std::mutex& Lock() { return FLock; }
    std::vector<TGIFPainter*>& Items() { return FItems; }
    bool Empty() const { return FItems.empty(); }

private:
    std::mutex FLock;
    std::vector<TGIFPainter*> FItems;
};

// ---------------------------------------------------------------------------------------------
// Document.

class TGIFImage {
public:
    TGIFImage();
    virtual ~TGIFImage();
    TGIFImage(const TGIFImage&) = delete;
    TGIFImage& operator=(const TGIFImage&) = delete;

    void Clear();

    // Size of the logical screen.
    int GetWidth() const;
    int GetHeight() const;
    void SetWidth(int value);
    void SetHeight(int value);
    bool GetEmpty() const { return FImages->Count() == 0; }
    bool Equals(const TGIFImage* other) const { return other == this; }

    int Add(TGIFSubImage* frame);    // the frame becomes the document's
    int Add(const TBitmap& bitmap);  // imported into a new frame
    void Assign(std::nullptr_t);
    void Assign(const TGIFImage* source);
    void Assign(const TBitmap* source);
    void AssignTo(TBitmap& dest);

    TGIFVersion GetVersion() const;
    int GetBitsPerPixel() const;
    int GetColorResolution() const;
    TColor GetBackgroundColor();

    void SaveToStream(TGIFStream& stream);
    void SaveToFile(const std::string& fileName);  // whole file or nothing
    void LoadFromStream(TGIFStream& stream);
    void LoadFromFile(const std::string& fileName);
    void FixHeaderWidthHeight();

    // Rendering (frame import/export).
    TBitmap* GetBitmap();  // composite of the whole document
    TSharedPalette GetPalette();
    void SetPalette(TSharedPalette value);
    bool DoDither() const;  // frames are rendered dithered to the web palette

    // Notifications.
    virtual void Warning(const void* sender, int severity, const std::string& message);
    void Progress(const void* sender, TProgressStage stage, int percentDone, bool redrawNow,
                  const std::string& message);
    void Changed(const void* sender);
    TGIFWarning OnWarning;
    TProgressEvent OnProgress;
    TNotifyEvent OnChange;
    TNotifyEvent OnPlayStart, OnFramePaint, OnFramePainted, OnPassStart, OnPlayEnd;
    // Called by a load after each frame is read, before the next one. A handler that has used
    // the frame's pixels may release them (FreeImage), so a long file is read in the memory
    // of one frame; the frame itself, its table and extensions stay.
    std::function<void(TGIFSubImage& frame)> OnFrameRead;
    // False: a load reads every block and checks the frames against the reader's limits, but
    // decodes no pixel data; frames keep descriptor, tables and extensions, without pixels
    // (a summary of a file needs no pixels, and an LZW bomb then costs nothing).
    bool DecodePixels = true;

    // Display (GIFPainter.h).
    TDrawFlags DrawFlags() const { return FDrawOptions; }
    void SetDrawFlags(TDrawFlags value);
    // Stops ActivePainter and waits until it has ended, then releases the composite bitmap.
    void StopDraw();
    // Stops every painter of the document, waits until the threaded ones have ended, then
    // releases the composite bitmap.
    void PaintStop();
    TGIFPainterList& Painters() { return *FPainters; }
    TGIFPainter* ActivePainter() const { return FPainter; }
    // The slot a painter started for the document's own display names itself in.
    TGIFPainter** ActivePainterSlot() { return &FPainter; }
    // Paints the document on canvas within rect: a single frame (or any frame without
    // TDrawFlag::Animate) in place; an animation through a painter that composes into the composite
    // bitmap, which later calls only stretch again (see README, "Painter").
    void Draw(TPainterCanvas& canvas, const TRect& rect);
    // Creates a painter for a target. With TDrawFlag::Threaded it is returned, not yet started; without,
    // it plays here and none is returned, as when there is nothing to paint.
    TGIFPainter* InternalPaint(TGIFPainter** slot, TPainterCanvas& canvas, TDrawFlags flags,
                               const TRect& rect);
    // Where the painters this document starts run their drawing steps (none: at once, on the
    // painter's thread), and where they get their clock (none: a steady clock each).
    TPainterSynchronizer* PainterSynchronizer = nullptr;
    std::function<std::unique_ptr<TPainterClock>()> PainterClockFactory;

    // Parts.
    TGIFImageList& Images() { return *FImages; }
    const TGIFImageList& Images() const { return *FImages; }
    TGIFHeader& Header() { return *FHeader; }
    const TGIFHeader& Header() const { return *FHeader; }
    TGIFColorMap& GlobalColorMap() { return FHeader->ColorMap(); }

    // Document properties.
    TReductionMethod ReductionMethod = TReductionMethod::Web216;
    int QuantizeBits = 8;
    TDitherMethod DitherMethod = TDitherMethod::Nearest;
    TPixelCoding PixelCoding = TPixelCoding::LZW;
    int SpeedPercent = 100;
    int ShownFrame = -1;
    TColor PaintBackground = 0x1FFFFFFF;
    bool PaletteReplaced = false;

    TBitmap* CompositeBitmap() const { return FBitmap.get(); }
    // Stops ActivePainter, waits until it has ended (it may be drawing into the composite
    // bitmap) and releases the composite bitmap.
    void FreeBitmap();
    struct TOwnedPainter;

protected:
    bool FInDraw = false;
    bool FInGetPalette = false;
    std::unique_ptr<TGIFImageList> FImages;
    std::unique_ptr<TGIFHeader> FHeader;
    TSharedPalette FGlobalPalette;
    std::unique_ptr<TGIFPainterList> FPainters;
    TDrawFlags FDrawOptions;
    std::unique_ptr<TBitmap> FBitmap;                  // the composite picture of the document
    TGIFPainter* FPainter = nullptr;                   // the painter drawing now, if any
    std::unique_ptr<TPainterCanvas> FCompositeCanvas;  // draws into FBitmap for painters
    std::unique_ptr<TPainterSynchronizer> FDefaultSynchronizer;
    std::vector<std::unique_ptr<TOwnedPainter>> FOwnedPainters;  // the painters Draw started

private:
    void StopActivePainter();
    void ReleaseEndedPainters();
};

// The defaults every new document copies.
struct TGIFImageDefaults {
    TDrawFlags DrawFlags = 0x068F;
    TReductionMethod ReductionMethod = TReductionMethod::Web216;
    int QuantizeBits = 8;
    TDitherMethod DitherMethod = TDitherMethod::Nearest;
    TPixelCoding PixelCoding = TPixelCoding::LZW;
    int SpeedPercent = 100;
    int ShownFrame = -1;
    TColor PaintBackground = 0x1FFFFFFF;
};
extern const TGIFImageDefaults kGIFImageDefaults;
