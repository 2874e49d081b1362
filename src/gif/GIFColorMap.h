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
    static constexpr int kMaxColors = 256;

    explicit TGIFColorMap(TGIFHeader* header);      // the global table
    explicit TGIFColorMap(TGIFSubImage* subImage);  // a frame's local table
    TGIFColorMap(const TGIFColorMap&) = delete;
    TGIFColorMap& operator=(const TGIFColorMap&) = delete;

    void Assign(const TGIFColorMap& source);
    void Clear();
    int Add(TColor color);
    int AddUnique(TColor color);
    int IndexOf(TColor color) const;
    void Delete(int index);
    TColor GetColor(int index);
    void SetColor(int index, TColor color);  // "Invalid color index" (error) out of range
    void SetCapacity(int size);
    int GetBitsPerPixel() const;

    void ImportPalette(const TSharedPalette& palette);
    // count 4-byte entries stored blue, green, red, unused.
    void ImportColorTable(const void* colorTable, int count);
    // The colour table of an indexed bitmap.
    void ImportDIBColors(const TBitmap& bitmap);
    TSharedPalette ExportPalette() const;

    void SaveToStream(TGIFStream& stream);  // padded with black to 2^bits entries
    void LoadFromStream(TGIFStream& stream, int count);

    int Count() const { return FCount; }
    int Capacity() const { return FCapacity; }
    const TGIFColor* Data() const { return FColors.data(); }
    const TGIFColor& Entry(int index) const { return FColors.at(size_t(index)); }
    bool Sorted() const { return FOptimized; }
    void SetSorted(bool value) { FOptimized = value; }

    void Warning(int severity, const std::string& message);
    // Counts how often the frames this table colours use each entry; returns the entry count.
    int BuildHistogram(TColormapHistogram& histogram);
    // Renumbers the pixels (and transparent index) of the frames this table colours.
    void MapImages(TColormapReverse& map);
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
