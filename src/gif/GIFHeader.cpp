// Header (signature, logical screen descriptor, global table) and trailer.
#include "GIFBytes.h"
#include "GIFImage.h"

TGIFHeader::TGIFHeader(TGIFImage* Image)
    : TGIFItem(Image)
    , FColorMap(std::make_unique<TGIFGlobalColorMap>(this))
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

// The size and resolution fields describe the largest table in the document when no global
// table is written; with one, the size field is that table's (a reader takes that many entries
// from the file, so anything else would misplace every byte after it).
void TGIFHeader::Prepare()
{
    uint8_t Packed = 0;
    if (FColorMap->Count() > 0) {
        Packed |= lsdGlobalColorTable;
        if (FColorMap->Sorted())
            Packed |= lsdSort;
    }
    const int Resolution = FImage ? FImage->GetColorResolution() : FColorMap->GetBitsPerPixel() - 1;
    const int Bits =
        FImage && FColorMap->Count() == 0 ? FImage->GetBitsPerPixel() : FColorMap->GetBitsPerPixel();
    Packed |= uint8_t((Resolution * 16) & lsdColorResolution);
    Packed |= uint8_t((Bits - 1) & lsdColorTableSize);
    FLogicalScreenDescriptor.PackedFields = Packed;
}

TGIFVersion TGIFHeader::GetVersion() const
{
    return (FColorMap->Sorted() || FLogicalScreenDescriptor.AspectRatio != 0) ? gv89a : gv87a;
}

TColor TGIFHeader::GetBackgroundColor()
{
    return FColorMap->GetColor(FLogicalScreenDescriptor.BackgroundColorIndex);
}

//  "GIF" "87a"|"89a"
//  +--------+--------+--------+------------+--------+
//  | width  | height | packed | background | aspect |   logical screen descriptor
//  | 16 LE  | 16 LE  | G CCC S TTT |  index | ratio  |
//  +--------+--------+--------+------------+--------+
//  global table (3 x 2^(TTT+1) bytes) when G is set
void TGIFHeader::SaveToStream(TGIFStream& Stream)
{
    const TGIFVersion Version = FImage ? FImage->GetVersion() : gvUnknown;
    if (Version == gvUnknown)
        throw GIFException(GIFMsg::UnsupportedVersion);
    Stream.WriteBuffer(Version == gv87a ? "GIF87a" : "GIF89a", 6);
    Prepare();
    uint8_t Bytes[7];
    uint8_t* P = PutLE16(Bytes, FLogicalScreenDescriptor.ScreenWidth);
    P = PutLE16(P, FLogicalScreenDescriptor.ScreenHeight);
    P[0] = FLogicalScreenDescriptor.PackedFields;
    P[1] = FLogicalScreenDescriptor.BackgroundColorIndex;
    P[2] = FLogicalScreenDescriptor.AspectRatio;
    Stream.WriteBuffer(Bytes, sizeof Bytes);
    if (FLogicalScreenDescriptor.PackedFields & lsdGlobalColorTable)
        FColorMap->SaveToStream(Stream);
}

void TGIFTrailer::SaveToStream(TGIFStream& Stream)
{
    Stream.WriteByte(bsTrailer);
}
