// Colour tables: entries, capacity, lookups, palette import/export and what their owner hears.
#include "GIFColorMap.h"

#include <algorithm>

#include "GIFImage.h"

TGIFColorMap::TGIFColorMap(TGIFHeader* header)
    : FHeader(header)
{
}

TGIFColorMap::TGIFColorMap(TGIFSubImage* subImage)
    : FSubImage(subImage)
{
}

// Copies entries, count, capacity and the sorted flag but keeps this table's own owner, then tells
// that owner of the change; self-assignment does nothing.
void TGIFColorMap::Assign(const TGIFColorMap& source)
{
    if (&source == this)
        return;
    FColors = source.FColors;
    FCount = source.FCount;
    FCapacity = source.FCapacity;
    FOptimized = source.FOptimized;
    Changed();
}

// Releases storage as well as entries; unlike the other mutators it does not call Changed.
void TGIFColorMap::Clear()
{
    std::vector<TGIFColor>().swap(FColors);
    FCount = 0;
    FCapacity = 0;
    FOptimized = false;
}

// Grows in steps: 16 entries, then multiples of 32, never beyond 256.
void TGIFColorMap::SetCapacity(int size)
{
    // A request below the current capacity leaves the table as it is.
    if (size < FCapacity)
        return;
    // 17 entries give 32, 33 give 64 and 250 give 256, the cap; FColors stays exactly FCapacity
    // long.
    int newCapacity = size <= 16 ? 16 : ((size + 31) / 32) * 32;
    newCapacity = std::min(newCapacity, kMaxColors);
    FColors.resize(size_t(newCapacity));
    FCapacity = newCapacity;
}

int TGIFColorMap::Add(TColor color)
{
    // A full table of 256 throws instead of growing. A new entry clears the sorted flag, since it
    // breaks the order by use.
    if (FCount >= kMaxColors)
        throw GIFException(GIFMsg::kTooManyColors);
    SetCapacity(FCount + 1);
    FColors[size_t(FCount)] = Color2RGB(color);
    ++FCount;
    FOptimized = false;
    Changed();
    return FCount - 1;
}

// A sorted table holds the most used colours first, so the first match is the best one; an
// unsorted table is searched from the end, where the newest entries are.
int TGIFColorMap::IndexOf(TColor color) const
{
    const TGIFColor c = Color2RGB(color);
    if (FOptimized) {
        for (int i = 0; i < FCount; ++i)
            if (FColors[size_t(i)] == c)
                return i;
    } else {
        for (int i = FCount - 1; i >= 0; --i)
            if (FColors[size_t(i)] == c)
                return i;
    }
    return -1;
}

int TGIFColorMap::AddUnique(TColor color)
{
    const int index = IndexOf(color);
    return index >= 0 ? index : Add(color);
}

void TGIFColorMap::Delete(int index)
{
    if (index < 0 || index >= FCount)
        throw GIFException(GIFMsg::kBadColorIndex);
    // Erasing shifts later entries down by one; the blank entry pushed at the end keeps FColors as
    // long as FCapacity.
    FColors.erase(FColors.begin() + index);
    FColors.push_back(TGIFColor{});  // capacity stays
    --FCount;
    FOptimized = false;
    Changed();
}

TColor TGIFColorMap::GetColor(int index)
{
    // A bad index is reported to the owner as a severity-1 warning and falls back to entry 0; only
    // an empty table throws.
    if (index < 0 || index >= FCount) {
        Warning(1, GIFMsg::kBadColorIndex);
        if (FCount == 0)
            throw GIFException(GIFMsg::kEmptyColorMap);
        index = 0;
    }
    return RGB2Color(FColors[size_t(index)]);
}

void TGIFColorMap::SetColor(int index, TColor color)
{
    if (index < 0 || index >= FCount)
        throw GIFException(GIFMsg::kBadColorIndex);
    FColors[size_t(index)] = Color2RGB(color);
    Changed();
}

int TGIFColorMap::GetBitsPerPixel() const
{
    if (FCount == 0)
        return 0;
    int bits = 1;
    // Finds the smallest bit count with 2^bits >= count, at least 1: 1 or 2 entries give 1, 5 give
    // 3 and 256 give 8.
    while ((1 << bits) < FCount)
        ++bits;
    return bits;
}

void TGIFColorMap::ImportPalette(const TSharedPalette& palette)
{
    Clear();
    const int count = palette ? std::min(palette->Count(), kMaxColors) : 0;
    if (count == 0)
        return;
    SetCapacity(count);
    for (int i = 0; i < count; ++i)
        FColors[size_t(i)] = (*palette)[i];
    FCount = count;
    Changed();
}

void TGIFColorMap::ImportColorTable(const void* colorTable, int count)
{
    Clear();
    count = std::min(count, kMaxColors);
    if (count <= 0 || !colorTable)
        return;
    const auto* quad = static_cast<const uint8_t*>(colorTable);
    SetCapacity(count);
    // Each 4-byte entry is stored blue, green, red, unused, so bytes 2, 1, 0 become red, green,
    // blue.
    for (int i = 0; i < count; ++i, quad += 4)
        FColors[size_t(i)] = TGIFColor{quad[2], quad[1], quad[0]};
    FCount = count;
    Changed();
}

TSharedPalette TGIFColorMap::ExportPalette() const
{
    // An empty table exports no palette (null) rather than an empty one.
    if (FCount == 0)
        return nullptr;
    return MakePalette(std::vector<TGIFColor>(FColors.begin(), FColors.begin() + FCount));
}

void TGIFColorMap::Warning(int severity, const std::string& message)
{
    // Warnings go to whichever owner this table was constructed with.
    if (FHeader)
        FHeader->Warning(this, severity, message);
    else
        FSubImage->Warning(this, severity, message);
}

// A new global table changes every frame drawn through it: the document's palette goes; a local
// one only its frame's.
void TGIFColorMap::Changed()
{
    if (FSubImage)
        FSubImage->SetPalette(nullptr);
    else if (FHeader->Image())
        FHeader->Image()->SetPalette(nullptr);
}
