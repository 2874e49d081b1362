// Header (logical screen and global table) and trailer; reading and writing them are in
// GIFReader.cpp and GIFWriter.cpp.
#include "GIFHeader.h"

#include "GIFImage.h"

TGIFHeader::TGIFHeader(TGIFImage* Image)
    : TGIFItem(Image)
    , FColorMap(std::make_unique<TGIFColorMap>(this))
{
}

TGIFHeader::~TGIFHeader() = default;

void TGIFHeader::Assign(const TGIFHeader& Source)
{
    if (&Source == this)
        return;
    FColorMap->Assign(Source.ColorMap());
    FLogicalScreenDescriptor = Source.FLogicalScreenDescriptor;
}

void TGIFHeader::Assign(const TGIFColorMap& Source)
{
    Clear();
    FColorMap->Assign(Source);
}

void TGIFHeader::Clear()
{
    FColorMap->Clear();
    FLogicalScreenDescriptor = TLogicalScreenDescriptor{};
}

TGIFVersion TGIFHeader::GetVersion() const
{
    return (FColorMap->Sorted() || FLogicalScreenDescriptor.AspectRatio != 0) ? gv89a : gv87a;
}

TColor TGIFHeader::GetBackgroundColor()
{
    return FColorMap->GetColor(FLogicalScreenDescriptor.BackgroundColorIndex);
}
