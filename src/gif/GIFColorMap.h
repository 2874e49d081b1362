// Colour tables: the document's global table, owned by its header, and each frame's local
// table. The two differ only in their owner, which decides where warnings go, which frames the
// entries colour and whom a change concerns.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "GIFBitmap.h"
#include "GIFTypes.h"

class TGIFHeader;
class TGIFSubImage;

struct TUsageCount {
    int Count = 0;
    int Index = 0;
};
using TColormapHistogram = std::array<TUsageCount, 256>;
using TColormapReverse = std::array<uint8_t, 256>;

class TGIFColorMap {
public:
    static constexpr int MaxColors = 256;

    explicit TGIFColorMap(TGIFHeader* Header);      // the global table
    explicit TGIFColorMap(TGIFSubImage* SubImage);  // a frame's local table
    TGIFColorMap(const TGIFColorMap&) = delete;
    TGIFColorMap& operator=(const TGIFColorMap&) = delete;

    void Assign(const TGIFColorMap& Source);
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

    void Warning(int Severity, const std::string& Message);
    // Counts how often the frames this table colours use each entry; returns the entry count.
    int BuildHistogram(TColormapHistogram& Histogram);
    // Renumbers the pixels (and transparent index) of the frames this table colours.
    void MapImages(TColormapReverse& Map);
    // Sorts the entries by use and drops the unused ones; false when there is nothing to sort
    // (fewer than two entries, or a global table of a document without frames).
    bool Optimize();
    void Changed();

private:
    bool DoOptimize();
    // The frames whose pixels index this table.
    std::vector<TGIFSubImage*> ColoredFrames();

    TGIFHeader* FHeader = nullptr;      // owner of the global table
    TGIFSubImage* FSubImage = nullptr;  // owner of a local table
    std::vector<TGIFColor> FColors;     // FCapacity entries, the first FCount used
    int FCount = 0;
    int FCapacity = 0;
    bool FOptimized = false;
};
