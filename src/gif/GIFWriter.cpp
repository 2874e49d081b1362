// Writing the document model as GIF data.
//
// The writer refuses before it writes: a document without frames, a frame whose pixel buffer
// does not match its descriptor and an over-long block raise before their first byte. Only a
// pixel outside the colour table is found while its frame's data is being written. The file
// as written, and the rules that fill the packed fields, are described in README.md
// ("Wire format, document model and writer").
#include "GIFWriter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "GIFBytes.h"
#include "GIFEncoder.h"
#include "GIFImage.h"
#include "ParallelFrames.h"

namespace {

// Text lines as data sub-blocks; each line goes out in pieces of at most 255 bytes, an empty
// line writes nothing, one 0 byte ends the sequence:
//   +------+------------------+       +---+
//   | size | size bytes ...   | ...   | 0 |
//   +------+------------------+       +---+
void WriteStrings(TGIFStream& Stream, const std::vector<std::string>& Lines)
{
    for (const std::string& Line : Lines) {
        for (size_t Pos = 0; Pos < Line.size(); Pos += 255) {
            const size_t Piece = std::min<size_t>(255, Line.size() - Pos);
            Stream.WriteByte(uint8_t(Piece));
            Stream.WriteBuffer(Line.data() + Pos, Piece);
        }
    }
    Stream.WriteByte(0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Document.

// Written whole or not at all: a temporary file replaces the target when complete.
void TGIFItem::SaveToFile(const std::string& FileName)
{
    TGIFFileStream Stream(FileName, fmCreateSafe);
    SaveToStream(Stream);
    Stream.Commit();
}

void TGIFImage::SaveToFile(const std::string& FileName)
{
    TGIFFileStream Stream(FileName, fmCreateSafe);
    SaveToStream(Stream);
    Stream.Commit();
}

// Header, frames, trailer:
//   +--------+------------------------------------------------------+------+
//   | header | per frame: extensions, descriptor, table, pixel data | 0x3B |
//   +--------+------------------------------------------------------+------+
void TGIFImage::SaveToStream(TGIFStream& Stream)
{
    Progress(this, psStarting, 0, false, GIFMsg::Saving);
    try {
        FHeader->SaveToStream(Stream);
        FImages->SaveToStream(Stream);
        TGIFTrailer Trailer(this);
        Trailer.SaveToStream(Stream);
    } catch (...) {
        Progress(this, psEnding, 0, false, GIFMsg::Saving);
        throw;
    }
    Progress(this, psEnding, 100, false, GIFMsg::Saving);
}

// The same bytes as SaveToStream: each frame's bytes depend only on that frame and the finished
// document, so they can be coded on several threads and written in order.
void SaveFramesInParallel(TGIFImage& Doc, TGIFStream& Stream, bool Parallel,
                          const std::vector<std::vector<uint8_t>>& Encoded)
{
    if (Doc.GetVersion() == gvUnknown)
        throw GIFException(GIFMsg::UnsupportedVersion);
    Doc.Header().SaveToStream(Stream);
    const int Count = Doc.Images().Count();
    auto Saved = [&](int i) {
        return size_t(i) < Encoded.size() && !Encoded[size_t(i)].empty()
               && Doc.Images().SubImages(i)->GetEmpty();
    };
    std::vector<TGIFMemoryStream> Parts(static_cast<size_t>(Count));
    ForEachFrame(Count, Parallel, [&](int i) {
        if (!Saved(i))
            Doc.Images().SubImages(i)->SaveToStream(Parts[size_t(i)]);
    });
    for (int i = 0; i < Count; ++i) {
        const std::vector<uint8_t>& Bytes = Saved(i) ? Encoded[size_t(i)] : Parts[size_t(i)].Data();
        Stream.WriteBuffer(Bytes.data(), Bytes.size());
    }
    TGIFTrailer Trailer(&Doc);
    Trailer.SaveToStream(Stream);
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

// Signature and logical screen descriptor, then the global colour table when G is set:
//   "GIF87a" | "GIF89a" (the frames decide, see TGIFImage::GetVersion)
//   +-------+--------+-------------+------------+--------+   packed: G global table,
//   | width | height | packed      | background | aspect |     RRR resolution - 1, S sorted,
//   | 16 LE | 16 LE  | G RRR S TTT | index      | ratio  |     TTT size n (2^(n+1))
//   +-------+--------+-------------+------------+--------+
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

// Count entries of red, green, blue, then black up to 2^bits entries:
//   +-----+-------+------+-----+       +-------+
//   | red | green | blue | ... | black | 0 0 0 | ...
//   +-----+-------+------+-----+       +-------+
void TGIFColorMap::SaveToStream(TGIFStream& Stream)
{
    if (FCount == 0)
        return;
    const int Padded = 1 << GetBitsPerPixel();
    std::vector<uint8_t> Bytes(size_t(Padded) * 3, 0);
    for (int i = 0; i < FCount; ++i) {
        Bytes[size_t(i) * 3] = FColors[size_t(i)].Red;
        Bytes[size_t(i) * 3 + 1] = FColors[size_t(i)].Green;
        Bytes[size_t(i) * 3 + 2] = FColors[size_t(i)].Blue;
    }
    Stream.WriteBuffer(Bytes.data(), Bytes.size());
}

// The trailer byte ";".
void TGIFTrailer::SaveToStream(TGIFStream& Stream)
{
    Stream.WriteByte(bsTrailer);
}

void TGIFList::SaveToStream(TGIFStream& Stream)
{
    for (TGIFItem* Item : FItems)
        Item->SaveToStream(Stream);
}

// Frames in list order, with a progress report after each.
void TGIFImageList::SaveToStream(TGIFStream& Stream)
{
    const int Total = Count();
    for (int i = 0; i < Total; ++i) {
        Items(i)->SaveToStream(Stream);
        if (FImage)
            FImage->Progress(this, psRunning, int(int64_t(i + 1) * 100 / Total), false, GIFMsg::Saving);
    }
}

// ---------------------------------------------------------------------------------------------
// Frame.

// A frame with its own table is always written non-interlaced.
void TGIFSubImage::Prepare()
{
    uint8_t& Packed = FImageDescriptor.PackedFields;
    if (FLocalPalette->Count() > 0) {
        Packed = idLocalColorTable;
        if (FLocalPalette->Sorted())
            Packed |= idSort;
        Packed |= uint8_t(GetColorResolution() & idColorTableSize);
    } else {
        Packed &= 0x58;
    }
}

// Extensions in list order, then (for a frame with pixels) the image descriptor, the local
// colour table when L is set, and the pixel data:
//   +----+------+-----+-------+--------+-------------+   packed: L local table,
//   | 2C | left | top | width | height | packed      |     I interlaced, S sorted,
//   |    | 16LE | 16LE| 16 LE | 16 LE  | L I S 00 TTT|     TTT size n (2^(n+1))
//   +----+------+-----+-------+--------+-------------+
void TGIFSubImage::SaveToStream(TGIFStream& Stream)
{
    CheckPixelBuffer(*this);  // before any of the frame's bytes
    FExtensions->SaveToStream(Stream);
    if (GetEmpty())
        return;
    Prepare();
    uint8_t Bytes[10];
    Bytes[0] = FImageDescriptor.Separator;
    uint8_t* P = PutLE16(Bytes + 1, FImageDescriptor.Left);
    P = PutLE16(P, FImageDescriptor.Top);
    P = PutLE16(P, FImageDescriptor.Width);
    P = PutLE16(P, FImageDescriptor.Height);
    *P = FImageDescriptor.PackedFields;
    Stream.WriteBuffer(Bytes, sizeof Bytes);
    FLocalPalette->SaveToStream(Stream);
    Compress(Stream);
}

// Pixel data: the minimum code size, data sub-blocks of 1..255 bytes, a 0 byte (the encoders,
// GIFEncoder.h). Without a local table the document's depth decides, and every index below
// 2^depth is valid; when the indices fit a smaller depth, that depth gives shorter codes.
void TGIFSubImage::Compress(TGIFStream& Stream)
{
    CheckPixelBuffer(*this);
    if (!FCodedPixels.empty()) {
        Stream.WriteBuffer(FCodedPixels.data(), FCodedPixels.size());
        return;
    }
    int BitsPerPixel, MaxColor;
    if (FLocalPalette->Count() > 0) {
        BitsPerPixel = FLocalPalette->GetBitsPerPixel();
        MaxColor = FLocalPalette->Count();
    } else {
        const TGIFColorMap* Global = FImage ? &FImage->Header().ColorMap() : nullptr;
        if (Global && Global->Count() > 0 && !FData.empty()) {
            const int Highest = *std::max_element(FData.begin(), FData.end());
            int Bits = 1;
            while ((1 << Bits) <= Highest)
                ++Bits;
            // The document's depth (every table's) is never below the global table's: asking
            // for it, a walk over all frames, is needed only beyond that.
            BitsPerPixel =
                Bits <= Global->GetBitsPerPixel() ? Bits : std::min(FImage->GetBitsPerPixel(), Bits);
        } else {
            BitsPerPixel = FImage ? FImage->GetBitsPerPixel() : 0;
        }
        MaxColor = 1 << BitsPerPixel;
    }
    std::unique_ptr<TGIFEncoder> Encoder;
    if (FImage && FImage->PixelCoding == pcRunLength)
        Encoder = std::make_unique<TRLEEncoder>();
    else
        Encoder = std::make_unique<TLZWEncoder>();
    Encoder->Compress(Stream, BitsPerPixel, MaxColor, Data(), GetInterlaced(), Width(), Height());
}

// ---------------------------------------------------------------------------------------------
// Extensions.

// "!" and the label; each extension's own block follows.
//   +----+-------+
//   | 21 | label |
//   +----+-------+
void TGIFExtension::SaveToStream(TGIFStream& Stream)
{
    const uint8_t Bytes[2] = {bsExtensionIntroducer, GetExtensionType()};
    Stream.WriteBuffer(Bytes, 2);
}

// Graphic control block after the label (label F9):
//   +----+--------+-------+-------------+---+   packed: 0x01 transparent,
//   | 04 | packed | delay | transparent | 0 |           0x02 user input,
//   |    |        | 16 LE | index       |   |           0x1C disposal (0..7 as held)
//   +----+--------+-------+-------------+---+
void TGIFGraphicControlExtension::SaveToStream(TGIFStream& Stream)
{
    TGIFExtension::SaveToStream(Stream);
    uint8_t Bytes[6] = {
        FGCExtension.BlockSize, FGCExtension.PackedFields, 0, 0, FGCExtension.TransparentColorIndex,
        FGCExtension.Terminator};
    PutLE16(Bytes + 2, FGCExtension.DelayTime);
    Stream.WriteBuffer(Bytes, sizeof Bytes);
}

// Comment (label FE): the text as data sub-blocks (WriteStrings).
void TGIFCommentExtension::SaveToStream(TGIFStream& Stream)
{
    TGIFExtension::SaveToStream(Stream);
    WriteStrings(Stream, FText);
}

// Plain text block after the label (label 01), then the text as data sub-blocks:
//   +----+------+-----+-------+--------+-------+-------+----+----+
//   | 0C | left | top | width | height | cellW | cellH | fg | bg |   (16 LE each, bytes)
//   +----+------+-----+-------+--------+-------+-------+----+----+
void TGIFTextExtension::SaveToStream(TGIFStream& Stream)
{
    TGIFExtension::SaveToStream(Stream);
    const TPlainTextBlock& B = FPlainTextExtension;
    uint8_t Bytes[13];
    Bytes[0] = B.BlockSize;
    uint8_t* P = PutLE16(Bytes + 1, B.Left);
    P = PutLE16(P, B.Top);
    P = PutLE16(P, B.Width);
    P = PutLE16(P, B.Height);
    P[0] = B.CellWidth;
    P[1] = B.CellHeight;
    P[2] = B.TextFGColorIndex;
    P[3] = B.TextBGColorIndex;
    Stream.WriteBuffer(Bytes, sizeof Bytes);
    WriteStrings(Stream, FText);
}

// Application extension header after the label (label FF), then SaveData:
//   +-----------+---------------------+----------------+-------------+
//   | 0B + tail | identifier, 8 bytes | auth code, 3   | header tail |  then data sub-blocks
//   +-----------+---------------------+----------------+-------------+
// The tail is what a block read longer than 11 held, so it goes back with the same size byte.
void TGIFApplicationExtension::SaveToStream(TGIFStream& Stream)
{
    if (FHeaderTail.size() > 255 - 11)
        throw std::length_error("Application header block longer than 255 bytes");
    TGIFExtension::SaveToStream(Stream);
    uint8_t Bytes[12];
    Bytes[0] = uint8_t(11 + FHeaderTail.size());
    std::memcpy(Bytes + 1, FIdent.Identifier.data(), 8);
    std::memcpy(Bytes + 9, FIdent.Authentication.data(), 3);
    Stream.WriteBuffer(Bytes, sizeof Bytes);
    Stream.WriteBuffer(FHeaderTail.data(), FHeaderTail.size());
    SaveData(Stream);
}

// Looping sub-blocks; the buffer size only when one is set:
//   +----+----+-------+   +----+----+-------+   +---+
//   | 03 | 01 | loops |   | 05 | 02 | size  |   | 0 |   loops: 0 = for ever
//   |    |    | 16 LE |   |    |    | 32 LE |   |   |
//   +----+----+-------+   +----+----+-------+   +---+
void TGIFAppExtNSLoop::SaveData(TGIFStream& Stream)
{
    uint8_t Bytes[11];
    Bytes[0] = 0x03;
    Bytes[1] = 0x01;
    uint8_t* P = PutLE16(Bytes + 2, FLoops);
    if (FBufferSize != 0) {
        P[0] = 0x05;
        P[1] = 0x02;
        P = PutLE32(P + 2, FBufferSize);
    }
    *P++ = 0x00;
    Stream.WriteBuffer(Bytes, size_t(P - Bytes));
}

// The data sub-blocks as they were read, then the terminator.
void TGIFUnknownAppExtension::SaveData(TGIFStream& Stream)
{
    for (const auto& Block : FBlocks)
        Block->SaveToStream(Stream);
    Stream.WriteByte(0);
}

// Size byte (1..255) and that many bytes. An empty block writes nothing: its 0 size byte would
// end the block sequence early.
void TGIFBlock::SaveToStream(TGIFStream& Stream) const
{
    if (FData.empty())
        return;
    if (FData.size() > 255)
        throw std::length_error("Data sub-block longer than 255 bytes");
    Stream.WriteByte(uint8_t(FData.size()));
    Stream.WriteBuffer(FData.data(), FData.size());
}
