// Colour tables: entries, capacity, lookups, palette import/export and what their owner hears.
#include "GIFColorMap.h"

#include <algorithm>

#include "GIFImage.h"

TGIFColorMap::TGIFColorMap(TGIFHeader* Header)
    : FHeader(Header)
{
}

TGIFColorMap::TGIFColorMap(TGIFSubImage* SubImage)
    : FSubImage(SubImage)
{
}

void TGIFColorMap::Assign(const TGIFColorMap& Source)
{
    if (&Source == this)
        return;
    FColors = Source.FColors;
    FCount = Source.FCount;
    FCapacity = Source.FCapacity;
    FOptimized = Source.FOptimized;
    Changed();
}

void TGIFColorMap::Clear()
{
    std::vector<TGIFColor>().swap(FColors);
    FCount = 0;
    FCapacity = 0;
    FOptimized = false;
}

// Grows in steps: 16 entries, then multiples of 32, never beyond 256.
void TGIFColorMap::SetCapacity(int Size)
{
    if (Size < FCapacity)
        return;
    int NewCapacity = Size <= 16 ? 16 : ((Size + 31) / 32) * 32;
    NewCapacity = std::min(NewCapacity, MaxColors);
    FColors.resize(size_t(NewCapacity));
    FCapacity = NewCapacity;
}

int TGIFColorMap::Add(TColor Color)
{
    if (FCount >= MaxColors)
        throw GIFException(GIFMsg::TooManyColors);
    SetCapacity(FCount + 1);
    FColors[size_t(FCount)] = Color2RGB(Color);
    ++FCount;
    FOptimized = false;
    Changed();
    return FCount - 1;
}

// A sorted table holds the most used colours first, so the first match is the best one; an
// unsorted table is searched from the end, where the newest entries are.
int TGIFColorMap::IndexOf(TColor Color) const
{
    const TGIFColor C = Color2RGB(Color);
    if (FOptimized) {
        for (int i = 0; i < FCount; ++i)
            if (FColors[size_t(i)] == C)
                return i;
    } else {
        for (int i = FCount - 1; i >= 0; --i)
            if (FColors[size_t(i)] == C)
                return i;
    }
    return -1;
}

int TGIFColorMap::AddUnique(TColor Color)
{
    const int Index = IndexOf(Color);
    return Index >= 0 ? Index : Add(Color);
}

void TGIFColorMap::Delete(int Index)
{
    if (Index < 0 || Index >= FCount)
        throw GIFException(GIFMsg::BadColorIndex);
    FColors.erase(FColors.begin() + Index);
    FColors.push_back(TGIFColor{});  // capacity stays
    --FCount;
    FOptimized = false;
    Changed();
}

TColor TGIFColorMap::GetColor(int Index)
{
    if (Index < 0 || Index >= FCount) {
        Warning(1, GIFMsg::BadColorIndex);
        if (FCount == 0)
            throw GIFException(GIFMsg::EmptyColorMap);
        Index = 0;
    }
    return RGB2Color(FColors[size_t(Index)]);
}

void TGIFColorMap::SetColor(int Index, TColor Color)
{
    if (Index < 0 || Index >= FCount)
        throw GIFException(GIFMsg::BadColorIndex);
    FColors[size_t(Index)] = Color2RGB(Color);
    Changed();
}

int TGIFColorMap::GetBitsPerPixel() const
{
    if (FCount == 0)
        return 0;
    int Bits = 1;
    while ((1 << Bits) < FCount)
        ++Bits;
    return Bits;
}

void TGIFColorMap::ImportPalette(const HPalette& Palette)
{
    Clear();
    const int Count = Palette ? std::min(Palette->Count(), MaxColors) : 0;
    if (Count == 0)
        return;
    SetCapacity(Count);
    for (int i = 0; i < Count; ++i)
        FColors[size_t(i)] = (*Palette)[i];
    FCount = Count;
    Changed();
}

void TGIFColorMap::ImportColorTable(const void* ColorTable, int Count)
{
    Clear();
    Count = std::min(Count, MaxColors);
    if (Count <= 0 || !ColorTable)
        return;
    const auto* Quad = static_cast<const uint8_t*>(ColorTable);
    SetCapacity(Count);
    for (int i = 0; i < Count; ++i, Quad += 4)
        FColors[size_t(i)] = TGIFColor{Quad[2], Quad[1], Quad[0]};
    FCount = Count;
    Changed();
}

HPalette TGIFColorMap::ExportPalette() const
{
    if (FCount == 0)
        return nullptr;
    return MakePalette(std::vector<TGIFColor>(FColors.begin(), FColors.begin() + FCount));
}

void TGIFColorMap::Warning(int Severity, const std::string& Message)
{
    if (FHeader)
        FHeader->Warning(this, Severity, Message);
    else
        FSubImage->Warning(this, Severity, Message);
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
