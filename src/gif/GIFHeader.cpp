// Header (logical screen and global table) and trailer; reading and writing them are in
// GIFReader.cpp and GIFWriter.cpp.
#include "GIFHeader.h"

#include "GIFImage.h"

TGIFHeader::TGIFHeader(TGIFImage* image)
    : TGIFItem(image)
    , FColorMap(std::make_unique<TGIFColorMap>(this))
{
}

TGIFHeader::~TGIFHeader() = default;

void TGIFHeader::Assign(const TGIFHeader& source)
{
    // Without this guard, the colour map would assign from itself.
    if (&source == this)
        return;
    FColorMap->Assign(source.ColorMap());
    FLogicalScreenDescriptor = source.FLogicalScreenDescriptor;
}

void TGIFHeader::Assign(const TGIFColorMap& source)
{
    // Clear also resets the screen descriptor, so width, height, background index and aspect ratio
    // become zero before the table is copied.
    Clear();
    FColorMap->Assign(source);
}

void TGIFHeader::Clear()
{
    FColorMap->Clear();
    FLogicalScreenDescriptor = TLogicalScreenDescriptor{};
}

TGIFVersion TGIFHeader::GetVersion() const
{
    // A sorted global table or a non-zero aspect ratio needs 89a, because both fields were
    // reserved in 87a.
    return (FColorMap->Sorted() || FLogicalScreenDescriptor.AspectRatio != 0) ? TGIFVersion::GIF89a
                                                                              : TGIFVersion::GIF87a;
}

TColor TGIFHeader::GetBackgroundColor()
{
    return FColorMap->GetColor(FLogicalScreenDescriptor.BackgroundColorIndex);
}
