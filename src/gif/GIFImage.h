// The in-memory GIF document: header, frames, extensions, colour tables.
//
// Ownership: the document owns its frame list and header; the frame list owns its frames; a
// frame owns its extension list, local table, pixels and caches; the extension list owns its
// extensions. A frame or extension that is destroyed first takes itself out of its list, so
// whoever created one may free it at any time without the list freeing it again.
//
// Where each part lives:
//   GIFImage.cpp        document            GIFHeader.cpp     header, trailer
//   GIFSubImage.cpp     frame               GIFList.cpp       lists
//   GIFColorMap.cpp     colour tables       GIFExtensions.cpp extensions (writing side)
//   FrameImport.cpp / FrameExport.cpp / ColorMapOptimize.cpp   bitmap <-> frame conversion
//   GIFReader.cpp       everything that reads GIF data, extension registries
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "GIFBitmap.h"
#include "GIFTypes.h"

class TGIFImage;
class TGIFSubImage;
class TGIFHeader;
class TGIFExtension;
class TGIFGraphicControlExtension;
class TGIFPainter;
class TPainterCanvas;
class TPainterClock;
class TPainterSynchronizer;

enum TGIFVersion { gvUnknown = 0, gv87a = 1, gv89a = 2 };

enum TReductionMethod : uint8_t {
    rdTrueColor = 0,
    rdSystem20 = 1,
    rdHalftone = 2,
    rdGray4 = 3,
    rdBlackWhite = 4,
    rdGray256 = 5,
    rdWeb216 = 6,
    rdOctree = 7,
    rdOctreeSystem = 8,
    rdCustomPalette = 9
};
enum TDitherMethod : uint8_t {
    dtNearest = 0,
    dtFloydSteinberg = 1,
    dtStucki = 2,
    dtSierra = 3,
    dtJarvisJudiceNinke = 4,
    dtStevensonArce = 5,
    dtBurkes = 6
};
enum TPixelCoding : uint8_t { pcLZW = 0, pcRunLength = 1 };

// Draw flags: bit numbers of a 16-bit set.
enum TDrawFlag {
    dfThreaded = 0,
    dfMasked = 1,
    dfAnimate = 2,
    dfRepeat = 3,
    dfRepeatForever = 4,
    dfCheckTarget = 5,
    dfPaintDirect = 6,
    dfClearEachPass = 7,
    dfTile = 8,
    dfDither = 9,
    dfDitherOnLowColor = 10
};
using TDrawFlags = uint16_t;
constexpr TDrawFlags DrawFlag(TDrawFlag Flag)
{
    return TDrawFlags(1u << Flag);
}
constexpr bool HasDrawFlag(TDrawFlags Flags, TDrawFlag Flag)
{
    return (Flags & DrawFlag(Flag)) != 0;
}

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// True when the screen shows 8 bits per pixel or fewer; set once at start-up.
extern bool AutoDitherNeeded;

// ---------------------------------------------------------------------------------------------
// Fixed-size records, in the byte order of the file.

struct TLogicalScreenDescriptor {  // 7 bytes
    uint16_t ScreenWidth = 0;
    uint16_t ScreenHeight = 0;
    uint8_t PackedFields = 0;
    uint8_t BackgroundColorIndex = 0;
    uint8_t AspectRatio = 0;
};

struct TImageDescriptor {  // 10 bytes
    uint8_t Separator = 0x2C;
    uint16_t Left = 0;
    uint16_t Top = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t PackedFields = 0;
};

struct TGraphicControlBlock {  // 6 bytes after the label
    uint8_t BlockSize = 4;
    uint8_t PackedFields = 0;
    uint16_t DelayTime = 0;
    uint8_t TransparentColorIndex = 0;
    uint8_t Terminator = 0;
};

struct TPlainTextBlock {  // 13 bytes after the label
    uint8_t BlockSize = 12;
    uint16_t Left = 0;
    uint16_t Top = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t CellWidth = 0;
    uint8_t CellHeight = 0;
    uint8_t TextFGColorIndex = 0;
    uint8_t TextBGColorIndex = 0;
};

struct TGIFApplicationRec {  // 11 bytes after the block size 0x0B
    std::array<uint8_t, 8> Identifier{};
    std::array<uint8_t, 3> Authentication{};
};

// Packed-field bits.
constexpr uint8_t idLocalColorTable = 0x80;
constexpr uint8_t idInterlaced = 0x40;
constexpr uint8_t idSort = 0x20;
constexpr uint8_t idColorTableSize = 0x07;
constexpr uint8_t lsdGlobalColorTable = 0x80;
constexpr uint8_t lsdColorResolution = 0x70;
constexpr uint8_t lsdSort = 0x08;
constexpr uint8_t lsdColorTableSize = 0x07;

// Block introducers and labels.
constexpr uint8_t bsExtensionIntroducer = 0x21;
constexpr uint8_t bsImageDescriptor = 0x2C;
constexpr uint8_t bsTrailer = 0x3B;
constexpr uint8_t bsPlainTextExtension = 0x01;
constexpr uint8_t bsGraphicControlExtension = 0xF9;
constexpr uint8_t bsCommentExtension = 0xFE;
constexpr uint8_t bsApplicationExtension = 0xFF;

// Disposal methods of the graphic control extension (bits 2..4). The field holds 0..7; the
// undefined values 4..7 are kept as read (GetDisposalBits) and behave like dmNoDisposal.
enum TDisposalMethod { dmNone = 0, dmNoDisposal = 1, dmBackground = 2, dmPrevious = 3 };

// Shared byte-level helpers. WriteStrings cuts each line into pieces of at most 255 bytes and
// ends with a 0 byte; ReadCheck/ReadStrings belong to the reader.
void WriteStrings(TGIFStream& Stream, const std::vector<std::string>& Lines);
void ReadCheck(TGIFStream& Stream, void* Buffer, size_t Count);
void ReadStrings(TGIFStream& Stream, std::vector<std::string>& Lines);

// ---------------------------------------------------------------------------------------------
// Items and lists.

class TGIFItem {
public:
    explicit TGIFItem(TGIFImage* GIFImage);
    virtual ~TGIFItem() = default;
    TGIFItem(const TGIFItem&) = delete;
    TGIFItem& operator=(const TGIFItem&) = delete;

    virtual TGIFVersion GetVersion() const { return gv87a; }
    virtual void Warning(const void* Sender, int Severity, const std::string& Message);
    virtual void SaveToStream(TGIFStream& Stream) = 0;
    virtual void LoadFromStream(TGIFStream& Stream) = 0;
    // Written whole or not at all: a temporary file replaces the target when complete.
    void SaveToFile(const std::string& FileName);
    void LoadFromFile(const std::string& FileName);

    TGIFImage* Image() const { return FImage; }

protected:
    friend class TGIFImage;
    TGIFImage* FImage;  // not owned
};

class TGIFList {
public:
    explicit TGIFList(TGIFImage* Image);
    virtual ~TGIFList();
    TGIFList(const TGIFList&) = delete;
    TGIFList& operator=(const TGIFList&) = delete;

    int Add(TGIFItem* Item);  // appends, returns the index
    void Insert(int Index, TGIFItem* Item);
    void Delete(int Index);      // takes the item out and frees it
    void Clear();                // empties the list, then frees the items in order
    int Remove(TGIFItem* Item);  // takes it out without freeing; returns old index or -1
    int IndexOf(const TGIFItem* Item) const;
    int Count() const { return int(FItems.size()); }
    TGIFItem* Items(int Index) const { return FItems.at(size_t(Index)); }

    virtual void Warning(const void* Sender, int Severity, const std::string& Message);
    virtual void SaveToStream(TGIFStream& Stream);

    TGIFImage* Image() const { return FImage; }

protected:
    friend class TGIFImage;
    std::vector<TGIFItem*> FItems;
    TGIFImage* FImage;
};

class TGIFImageList : public TGIFList {
public:
    using TGIFList::TGIFList;
    TGIFSubImage* SubImages(int Index) const;
    void SaveToStream(TGIFStream& Stream) override;  // adds progress reports
    void LoadFromStream(TGIFStream& Stream, TGIFImage* Parent);
};

class TGIFExtensionList : public TGIFList {
public:
    using TGIFList::TGIFList;
    TGIFExtension* Extensions(int Index) const;
    void LoadFromStream(TGIFStream& Stream, TGIFSubImage* Parent);
};

// ---------------------------------------------------------------------------------------------
// Colour tables.

struct TUsageCount {
    int Count = 0;
    int Index = 0;
};
using TColormapHistogram = std::array<TUsageCount, 256>;
using TColormapReverse = std::array<uint8_t, 256>;

class TGIFColorMap {
public:
    static constexpr int MaxColors = 256;

    TGIFColorMap() = default;
    virtual ~TGIFColorMap() = default;
    TGIFColorMap(const TGIFColorMap&) = delete;
    TGIFColorMap& operator=(const TGIFColorMap&) = delete;

    virtual void Assign(const TGIFColorMap& Source);
    void Clear();
    int Add(TColor Color);
    int AddUnique(TColor Color);
    int IndexOf(TColor Color) const;
    void Delete(int Index);
    TColor GetColor(int Index);
    void SetColor(int Index, TColor Color);  // "Invalid color index" (error) out of range
    void SetCapacity(int Size);
    int GetBitsPerPixel() const;

    void ImportPalette(const HPalette& Palette);
    // Count 4-byte entries stored blue, green, red, unused.
    void ImportColorTable(const void* ColorTable, int Count);
    // The colour table of an indexed bitmap.
    void ImportDIBColors(const TBitmap& Bitmap);
    HPalette ExportPalette() const;

    void SaveToStream(TGIFStream& Stream);  // padded with black to 2^bits entries
    void LoadFromStream(TGIFStream& Stream, int Count);

    int Count() const { return FCount; }
    int Capacity() const { return FCapacity; }
    const TGIFColor* Data() const { return FColors.data(); }
    const TGIFColor& Entry(int Index) const { return FColors.at(size_t(Index)); }
    bool Sorted() const { return FOptimized; }
    void SetSorted(bool Value) { FOptimized = Value; }

    virtual void Warning(int Severity, const std::string& Message) = 0;
    virtual int BuildHistogram(TColormapHistogram& Histogram) = 0;
    virtual void MapImages(TColormapReverse& Map) = 0;
    virtual bool Optimize() = 0;
    virtual void Changed() = 0;
    bool DoOptimize();

protected:
    std::vector<TGIFColor> FColors;  // FCapacity entries, the first FCount used
    int FCount = 0;
    int FCapacity = 0;
    bool FOptimized = false;
};

class TGIFGlobalColorMap : public TGIFColorMap {
public:
    explicit TGIFGlobalColorMap(TGIFHeader* Header)
        : FHeader(Header)
    {
    }
    void Warning(int Severity, const std::string& Message) override;
    int BuildHistogram(TColormapHistogram& Histogram) override;
    void MapImages(TColormapReverse& Map) override;
    bool Optimize() override;
    void Changed() override;
    TGIFHeader* Header() const { return FHeader; }

private:
    TGIFHeader* FHeader;
};

class TGIFLocalColorMap : public TGIFColorMap {
public:
    explicit TGIFLocalColorMap(TGIFSubImage* SubImage)
        : FSubImage(SubImage)
    {
    }
    void Warning(int Severity, const std::string& Message) override;
    int BuildHistogram(TColormapHistogram& Histogram) override;
    void MapImages(TColormapReverse& Map) override;
    bool Optimize() override;
    void Changed() override;
    TGIFSubImage* SubImage() const { return FSubImage; }

private:
    TGIFSubImage* FSubImage;
};

// ---------------------------------------------------------------------------------------------
// Header and trailer.

class TGIFHeader : public TGIFItem {
public:
    explicit TGIFHeader(TGIFImage* Image);
    ~TGIFHeader() override;

    void Assign(const TGIFHeader& Source);
    void Assign(const TGIFColorMap& Source);
    void Clear();
    void Prepare();
    TGIFVersion GetVersion() const override;
    TColor GetBackgroundColor();
    void SaveToStream(TGIFStream& Stream) override;
    void LoadFromStream(TGIFStream& Stream) override;

    TLogicalScreenDescriptor& ScreenDescriptor() { return FLogicalScreenDescriptor; }
    const TLogicalScreenDescriptor& ScreenDescriptor() const { return FLogicalScreenDescriptor; }
    TGIFGlobalColorMap& ColorMap() { return *FColorMap; }
    const TGIFGlobalColorMap& ColorMap() const { return *FColorMap; }
    int Width() const { return FLogicalScreenDescriptor.ScreenWidth; }
    int Height() const { return FLogicalScreenDescriptor.ScreenHeight; }
    void SetWidth(int Value) { FLogicalScreenDescriptor.ScreenWidth = uint16_t(Value); }
    void SetHeight(int Value) { FLogicalScreenDescriptor.ScreenHeight = uint16_t(Value); }
    uint8_t BackgroundColorIndex() const { return FLogicalScreenDescriptor.BackgroundColorIndex; }
    void SetBackgroundColorIndex(uint8_t Value) { FLogicalScreenDescriptor.BackgroundColorIndex = Value; }
    uint8_t AspectRatio() const { return FLogicalScreenDescriptor.AspectRatio; }
    void SetAspectRatio(uint8_t Value) { FLogicalScreenDescriptor.AspectRatio = Value; }

private:
    TLogicalScreenDescriptor FLogicalScreenDescriptor;
    std::unique_ptr<TGIFGlobalColorMap> FColorMap;
};

class TGIFTrailer : public TGIFItem {
public:
    using TGIFItem::TGIFItem;
    void SaveToStream(TGIFStream& Stream) override;
    void LoadFromStream(TGIFStream& Stream) override;
};

// ---------------------------------------------------------------------------------------------
// Frame.

class TGIFSubImage : public TGIFItem {
public:
    explicit TGIFSubImage(TGIFImage* Image);
    ~TGIFSubImage() override;  // takes itself out of the document's frame list

    // Bounds.
    TRect GetBounds() const;
    int Left() const { return FImageDescriptor.Left; }
    int Top() const { return FImageDescriptor.Top; }
    int Width() const { return FImageDescriptor.Width; }
    int Height() const { return FImageDescriptor.Height; }
    void SetLeft(int Value);
    void SetTop(int Value);
    void SetWidth(int Value);
    void SetHeight(int Value);
    void SetBounds(int Left, int Top, int Width, int Height) { DoSetBounds(Left, Top, Width, Height); }
    void DoSetBounds(int Left, int Top, int Width, int Height);

    // Pixels: one colour index per pixel, rows from the top.
    bool GetEmpty() const;
    void NewImage();
    void FreeImage();
    void NeedImage();
    uint8_t* GetScanline(int Y);
    uint8_t GetPixel(int X, int Y);
    uint8_t* Data() { return FData.empty() ? nullptr : FData.data(); }
    const uint8_t* Data() const { return FData.empty() ? nullptr : FData.data(); }
    size_t DataSize() const { return FData.size(); }

    bool GetInterlaced() const { return (FImageDescriptor.PackedFields & idInterlaced) != 0; }
    void SetInterlaced(bool Value);
    int GetBitsPerPixel() const;
    int GetColorResolution() const { return GetBitsPerPixel() - 1; }
    TGIFColorMap* GetActiveColorMap();

    void Clear();  // empty frame: no pixels, table, extensions or caches; descriptor reset
    void Prepare();
    void Compress(TGIFStream& Stream);
    void Decompress(TGIFStream& Stream);
    TGIFVersion GetVersion() const override;
    void SaveToStream(TGIFStream& Stream) override;
    void LoadFromStream(TGIFStream& Stream) override;

    // Conversion to and from bitmaps.
    void Assign(std::nullptr_t);
    void Assign(const TGIFSubImage* Source);
    void Assign(const TBitmap* Source);
    void AssignTo(TBitmap& Dest);
    TBitmap* GetBitmap();
    bool HasMask();
    HPalette GetPalette();
    void SetPalette(HPalette Value);
    void FreeBitmap();
    void FreeMask();
    TBitmap* DoGetBitmap();
    TBitmap* DoGetDitherBitmap();

    TGIFLocalColorMap& ColorMap() { return *FLocalPalette; }
    const TGIFLocalColorMap& ColorMap() const { return *FLocalPalette; }
    TGIFExtensionList& Extensions() { return *FExtensions; }
    const TGIFExtensionList& Extensions() const { return *FExtensions; }
    TImageDescriptor& ImageDescriptor() { return FImageDescriptor; }
    const TImageDescriptor& ImageDescriptor() const { return FImageDescriptor; }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value) { FTransparent = Value; }
    TGIFGraphicControlExtension* GraphicControlExtension() const { return FGCE; }
    void SetGraphicControlExtension(TGIFGraphicControlExtension* Value) { FGCE = Value; }
    TBitmap* CachedBitmap() const { return FBitmap.get(); }
    TBitmap* MaskHandle() const { return FMask.get(); }
    bool MaskPending() const { return FNeedMask; }

protected:
    friend class TGIFGraphicControlExtension;
    friend class TGIFImage;
    std::unique_ptr<TBitmap> FBitmap;  // the frame rendered, made on first use
    std::unique_ptr<TBitmap> FMask;    // transparency mask, made on first use
    bool FNeedMask = true;             // the mask must be made again
    HPalette FPalette;
    std::vector<uint8_t> FData;  // colour indices, row by row
    std::unique_ptr<TGIFLocalColorMap> FLocalPalette;
    TImageDescriptor FImageDescriptor;
    std::unique_ptr<TGIFExtensionList> FExtensions;
    bool FTransparent = false;
    TGIFGraphicControlExtension* FGCE = nullptr;  // owned through FExtensions
};

// ---------------------------------------------------------------------------------------------
// Extensions.

class TGIFExtension;
struct TGIFExtensionClassRec;
// A class reference: the reader creates extensions through it.
using TGIFExtensionClass = const TGIFExtensionClassRec*;
struct TGIFExtensionClassRec {
    const char* ClassName;
    TGIFExtension* (*Create)(TGIFSubImage* SubImage);
    // May name a more specific class after looking past the label; the stream position is kept.
    TGIFExtensionClass (*FindSubExtension)(TGIFExtensionClass Self, TGIFStream& Stream);
};

class TGIFExtension : public TGIFItem {
public:
    explicit TGIFExtension(TGIFSubImage* SubImage);
    ~TGIFExtension() override;  // takes itself out of its frame's extension list

    virtual uint8_t GetExtensionType() const = 0;
    virtual TGIFExtensionClass ClassType() const = 0;
    TGIFVersion GetVersion() const override { return gv89a; }
    void SaveToStream(TGIFStream& Stream) override;  // introducer and label
    void LoadFromStream(TGIFStream& Stream) override;
    void DoReadFromStream(TGIFStream& Stream);  // reads and checks introducer and label

    // The class for the extension whose label is at the stream position, or none.
    static TGIFExtensionClass FindExtension(TGIFStream& Stream);
    static TGIFExtensionClass FindSubExtension(TGIFExtensionClass Self, TGIFStream& Stream);

    TGIFSubImage* SubImage() const { return FSubImage; }

protected:
    TGIFSubImage* FSubImage;  // not owned
};

class TGIFGraphicControlExtension : public TGIFExtension {
public:
    static const TGIFExtensionClassRec ClassRec;
    explicit TGIFGraphicControlExtension(TGIFSubImage* SubImage);
    ~TGIFGraphicControlExtension() override;
    uint8_t GetExtensionType() const override { return bsGraphicControlExtension; }
    TGIFExtensionClass ClassType() const override { return &ClassRec; }
    void SaveToStream(TGIFStream& Stream) override;
    void LoadFromStream(TGIFStream& Stream) override;

    int GetDelay() const { return FGCExtension.DelayTime; }
    void SetDelay(int Value) { FGCExtension.DelayTime = uint16_t(Value); }
    TDisposalMethod GetDisposal() const;  // what to do: 4..7 give dmNoDisposal
    void SetDisposal(TDisposalMethod Value);
    int GetDisposalBits() const { return (FGCExtension.PackedFields >> 2) & 0x07; }  // as in the file
    void SetDisposalBits(int Value);                                                 // 0..7
    bool GetUserInput() const { return (FGCExtension.PackedFields & 0x02) != 0; }
    void SetUserInput(bool Value);
    bool GetTransparent() const { return (FGCExtension.PackedFields & 0x01) != 0; }
    void SetTransparent(bool Value);
    int GetTransparentColorIndex() const { return FGCExtension.TransparentColorIndex; }
    void SetTransparentColorIndex(int Value);
    TColor GetTransparentColor();

    TGraphicControlBlock& ControlBlock() { return FGCExtension; }
    const TGraphicControlBlock& ControlBlock() const { return FGCExtension; }

private:
    TGraphicControlBlock FGCExtension;
};

class TGIFCommentExtension : public TGIFExtension {
public:
    static const TGIFExtensionClassRec ClassRec;
    using TGIFExtension::TGIFExtension;
    uint8_t GetExtensionType() const override { return bsCommentExtension; }
    TGIFExtensionClass ClassType() const override { return &ClassRec; }
    void SaveToStream(TGIFStream& Stream) override;
    void LoadFromStream(TGIFStream& Stream) override;
    std::vector<std::string>& Text() { return FText; }
    const std::vector<std::string>& Text() const { return FText; }

private:
    std::vector<std::string> FText;
};

class TGIFTextExtension : public TGIFExtension {
public:
    static const TGIFExtensionClassRec ClassRec;
    using TGIFExtension::TGIFExtension;
    uint8_t GetExtensionType() const override { return bsPlainTextExtension; }
    TGIFExtensionClass ClassType() const override { return &ClassRec; }
    void SaveToStream(TGIFStream& Stream) override;
    void LoadFromStream(TGIFStream& Stream) override;
    std::vector<std::string>& Text() { return FText; }
    const std::vector<std::string>& Text() const { return FText; }
    TPlainTextBlock& PlainTextBlock() { return FPlainTextExtension; }
    const TPlainTextBlock& PlainTextBlock() const { return FPlainTextExtension; }

private:
    TPlainTextBlock FPlainTextExtension;
    std::vector<std::string> FText;
};

class TGIFApplicationExtension : public TGIFExtension {
public:
    static const TGIFExtensionClassRec ClassRec;
    using TGIFExtension::TGIFExtension;
    uint8_t GetExtensionType() const override { return bsApplicationExtension; }
    TGIFExtensionClass ClassType() const override { return &ClassRec; }
    void SaveToStream(TGIFStream& Stream) override;  // header, identifier, SaveData
    void LoadFromStream(TGIFStream& Stream) override;
    virtual void SaveData(TGIFStream& Stream) = 0;
    virtual void LoadData(TGIFStream& Stream) = 0;
    // Reads the identifier after the label and looks it up in the application registry.
    static TGIFExtensionClass FindSubExtension(TGIFExtensionClass Self, TGIFStream& Stream);

    TGIFApplicationRec& AppIdent() { return FIdent; }
    const TGIFApplicationRec& AppIdent() const { return FIdent; }
    std::string Identifier() const;                  // the 11 bytes as text
    void SetIdentifier(const std::string& Ident11);  // first 11 bytes, zero-padded
    // Bytes of a header block longer than 11 (at most 244), written back after the identifier.
    std::vector<uint8_t>& HeaderTail() { return FHeaderTail; }
    const std::vector<uint8_t>& HeaderTail() const { return FHeaderTail; }

protected:
    TGIFApplicationRec FIdent;
    std::vector<uint8_t> FHeaderTail;
};

class TGIFAppExtNSLoop : public TGIFApplicationExtension {
public:
    static const TGIFExtensionClassRec ClassRec;
    explicit TGIFAppExtNSLoop(TGIFSubImage* SubImage);
    TGIFExtensionClass ClassType() const override { return &ClassRec; }
    void SaveData(TGIFStream& Stream) override;
    void LoadData(TGIFStream& Stream) override;
    int LoopCount() const { return FLoops; }
    void SetLoopCount(int Value) { FLoops = uint16_t(Value); }
    uint32_t BufferHint() const { return FBufferSize; }
    void SetBufferHint(uint32_t Value) { FBufferSize = Value; }

private:
    uint16_t FLoops = 0;
    uint32_t FBufferSize = 0;
};

// The frame's graphic control extension; one is added (no delay, no disposal, opaque) when it
// has none.
TGIFGraphicControlExtension& ControlOf(TGIFSubImage& Frame);
// Adds a NETSCAPE2.0 looping block to Frame: play LoopCount times more, 0 for ever.
void AddLoopBlock(TGIFSubImage& Frame, int LoopCount);

// One data sub-block: a size byte and that many bytes.
class TGIFBlock {
public:
    TGIFBlock() = default;
    explicit TGIFBlock(std::vector<uint8_t> Bytes)
        : FData(std::move(Bytes))
    {
    }
    void SaveToStream(TGIFStream& Stream) const;
    void LoadFromStream(TGIFStream& Stream);
    const std::vector<uint8_t>& Data() const { return FData; }
    std::vector<uint8_t>& Data() { return FData; }
    int Size() const { return int(FData.size()); }

private:
    std::vector<uint8_t> FData;
};

class TGIFUnknownAppExtension : public TGIFApplicationExtension {
public:
    static const TGIFExtensionClassRec ClassRec;
    using TGIFApplicationExtension::TGIFApplicationExtension;
    TGIFExtensionClass ClassType() const override { return &ClassRec; }
    void SaveData(TGIFStream& Stream) override;
    void LoadData(TGIFStream& Stream) override;
    std::vector<std::unique_ptr<TGIFBlock>>& DataBlocks() { return FBlocks; }
    const std::vector<std::unique_ptr<TGIFBlock>>& DataBlocks() const { return FBlocks; }

private:
    std::vector<std::unique_ptr<TGIFBlock>> FBlocks;
};

// Registries the reader consults: label -> class, application identifier -> class. Searched
// from the last entry added backwards, so a later entry for the same key wins.
class TExtensionList {
public:
    void Add(uint8_t Label, TGIFExtensionClass Class);
    TGIFExtensionClass FindExt(uint8_t Label) const;

private:
    std::vector<std::pair<uint8_t, TGIFExtensionClass>> FItems;
};

class TAppExtensionList {
public:
    void Add(const std::string& Ident11, TGIFExtensionClass Class);
    TGIFExtensionClass FindExt(const TGIFApplicationRec& Ident) const;

private:
    std::vector<std::pair<std::array<uint8_t, 11>, TGIFExtensionClass>> FItems;
};

TExtensionList& GetExtensionList();
TAppExtensionList& GetAppExtensionList();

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
    void SetWidth(int Value);
    void SetHeight(int Value);
    bool GetEmpty() const { return FImages->Count() == 0; }
    bool Equals(const TGIFImage* Other) const { return Other == this; }

    int Add(TGIFSubImage* Frame);    // the frame becomes the document's
    int Add(const TBitmap& Bitmap);  // imported into a new frame
    void Assign(std::nullptr_t);
    void Assign(const TGIFImage* Source);
    void Assign(const TBitmap* Source);
    void AssignTo(TBitmap& Dest);

    TGIFVersion GetVersion() const;
    int GetBitsPerPixel() const;
    int GetColorResolution() const;
    TColor GetBackgroundColor();

    void SaveToStream(TGIFStream& Stream);
    void SaveToFile(const std::string& FileName);  // whole file or nothing
    void LoadFromStream(TGIFStream& Stream);
    void LoadFromFile(const std::string& FileName);
    void FixHeaderWidthHeight();

    // Rendering (frame import/export).
    TBitmap* GetBitmap();  // composite of the whole document
    HPalette GetPalette();
    void SetPalette(HPalette Value);
    bool DoDither() const;  // frames are rendered dithered to the web palette

    // Notifications.
    virtual void Warning(const void* Sender, int Severity, const std::string& Message);
    void Progress(const void* Sender, TProgressStage Stage, int PercentDone, bool RedrawNow,
                  const std::string& Message);
    void Changed(const void* Sender);
    TGIFWarning OnWarning;
    TProgressEvent OnProgress;
    TNotifyEvent OnChange;
    TNotifyEvent OnPlayStart, OnFramePaint, OnFramePainted, OnPassStart, OnPlayEnd;
    // Called by a load after each frame is read, before the next one. A handler that has used
    // the frame's pixels may release them (FreeImage), so a long file is read in the memory
    // of one frame; the frame itself, its table and extensions stay.
    std::function<void(TGIFSubImage& Frame)> OnFrameRead;
    // False: a load reads every block and checks the frames against the reader's limits, but
    // decodes no pixel data; frames keep descriptor, tables and extensions, without pixels
    // (a summary of a file needs no pixels, and an LZW bomb then costs nothing).
    bool DecodePixels = true;

    // Display (GIFPainter.h).
    TDrawFlags DrawFlags() const { return FDrawOptions; }
    void SetDrawFlags(TDrawFlags Value);
    // Stops ActivePainter and waits until it has ended, then releases the composite bitmap.
    void StopDraw();
    // Stops every painter of the document, waits until the threaded ones have ended, then
    // releases the composite bitmap.
    void PaintStop();
    TGIFPainterList& Painters() { return *FPainters; }
    TGIFPainter* ActivePainter() const { return FPainter; }
    // The slot a painter started for the document's own display names itself in.
    TGIFPainter** ActivePainterSlot() { return &FPainter; }
    // Paints the document on Canvas within Rect: a single frame (or any frame without
    // dfAnimate) in place; an animation through a painter that composes into the composite
    // bitmap, which later calls only stretch again (see README, "Painter").
    void Draw(TPainterCanvas& Canvas, const TRect& Rect);
    // Creates a painter for a target. With dfThreaded it is returned, not yet started; without,
    // it plays here and none is returned, as when there is nothing to paint.
    TGIFPainter* InternalPaint(TGIFPainter** Slot, TPainterCanvas& Canvas, TDrawFlags Flags,
                               const TRect& Rect);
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
    TReductionMethod ReductionMethod = rdWeb216;
    int QuantizeBits = 8;
    TDitherMethod DitherMethod = dtNearest;
    TPixelCoding PixelCoding = pcLZW;
    TThreadPriority PainterPriority = tpNormal;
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
    HPalette FGlobalPalette;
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
    TReductionMethod ReductionMethod = rdWeb216;
    int QuantizeBits = 8;
    TDitherMethod DitherMethod = dtNearest;
    TPixelCoding PixelCoding = pcLZW;
    TThreadPriority PainterPriority = tpNormal;
    int SpeedPercent = 100;
    int ShownFrame = -1;
    TColor PaintBackground = 0x1FFFFFFF;
};
extern const TGIFImageDefaults GIFImageDefaults;
