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
void WriteStrings(TGIFStream& stream, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        for (size_t pos = 0; pos < line.size(); pos += 255) {
            const size_t piece = std::min<size_t>(255, line.size() - pos);
            stream.WriteByte(uint8_t(piece));
            stream.WriteBuffer(line.data() + pos, piece);
        }
    }
    stream.WriteByte(0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Document.

// Written whole or not at all: a temporary file replaces the target when complete.
void TGIFItem::SaveToFile(const std::string& fileName)
{
    TGIFFileStream stream(fileName, TFileMode::CreateSafe);
    SaveToStream(stream);
    stream.Commit();
}

void TGIFImage::SaveToFile(const std::string& fileName)
{
    TGIFFileStream stream(fileName, TFileMode::CreateSafe);
    SaveToStream(stream);
    stream.Commit();
}

// Header, frames, trailer:
//   +--------+------------------------------------------------------+------+
//   | header | per frame: extensions, descriptor, table, pixel data | 0x3B |
//   +--------+------------------------------------------------------+------+
void TGIFImage::SaveToStream(TGIFStream& stream)
{
    Progress(this, TProgressStage::Starting, 0, false, GIFMsg::kSaving);
    try {
        FHeader->SaveToStream(stream);
        FImages->SaveToStream(stream);
        TGIFTrailer trailer(this);
        trailer.SaveToStream(stream);
    } catch (...) {
        Progress(this, TProgressStage::Ending, 0, false, GIFMsg::kSaving);
        throw;
    }
    Progress(this, TProgressStage::Ending, 100, false, GIFMsg::kSaving);
}

// The same bytes as SaveToStream: each frame's bytes depend only on that frame and the finished
// document, so they can be coded on several threads and written in order.
void SaveFramesInParallel(TGIFImage& doc, TGIFStream& stream, bool parallel,
                          const std::vector<std::vector<uint8_t>>& encoded)
{
    if (doc.GetVersion() == TGIFVersion::Unknown)
        throw GIFException(GIFMsg::kUnsupportedVersion);
    doc.Header().SaveToStream(stream);
    const int count = doc.Images().Count();
    auto saved = [&](int i) {
        return size_t(i) < encoded.size() && !encoded[size_t(i)].empty()
               && doc.Images().SubImages(i)->GetEmpty();
    };
    std::vector<TGIFMemoryStream> parts(static_cast<size_t>(count));
    ForEachFrame(count, parallel, [&](int i) {
        if (!saved(i))
            doc.Images().SubImages(i)->SaveToStream(parts[size_t(i)]);
    });
    for (int i = 0; i < count; ++i) {
        const std::vector<uint8_t>& bytes = saved(i) ? encoded[size_t(i)] : parts[size_t(i)].Data();
        stream.WriteBuffer(bytes.data(), bytes.size());
    }
    TGIFTrailer trailer(&doc);
    trailer.SaveToStream(stream);
}

// The size and resolution fields describe the largest table in the document when no global
// table is written; with one, the size field is that table's (a reader takes that many entries
// from the file, so anything else would misplace every byte after it).
void TGIFHeader::Prepare()
{
    uint8_t packed = 0;
    if (FColorMap->Count() > 0) {
        packed |= kScreenGlobalColorTable;
        if (FColorMap->Sorted())
            packed |= kScreenSorted;
    }
    const int resolution = FImage ? FImage->GetColorResolution() : FColorMap->GetBitsPerPixel() - 1;
    const int bits =
        FImage && FColorMap->Count() == 0 ? FImage->GetBitsPerPixel() : FColorMap->GetBitsPerPixel();
    packed |= uint8_t((resolution * 16) & kScreenColorResolution);
    packed |= uint8_t((bits - 1) & kScreenColorTableSize);
    FLogicalScreenDescriptor.PackedFields = packed;
}

// Signature and logical screen descriptor, then the global colour table when G is set:
//   "GIF87a" | "GIF89a" (the frames decide, see TGIFImage::GetVersion)
//   +-------+--------+-------------+------------+--------+   packed: G global table,
//   | width | height | packed      | background | aspect |     RRR resolution - 1, S sorted,
//   | 16 LE | 16 LE  | G RRR S TTT | index      | ratio  |     TTT size n (2^(n+1))
//   +-------+--------+-------------+------------+--------+
void TGIFHeader::SaveToStream(TGIFStream& stream)
{
    const TGIFVersion version = FImage ? FImage->GetVersion() : TGIFVersion::Unknown;
    if (version == TGIFVersion::Unknown)
        throw GIFException(GIFMsg::kUnsupportedVersion);
    stream.WriteBuffer(version == TGIFVersion::GIF87a ? "GIF87a" : "GIF89a", 6);
    Prepare();
    uint8_t bytes[7];
    uint8_t* p = PutLE16(bytes, FLogicalScreenDescriptor.ScreenWidth);
    p = PutLE16(p, FLogicalScreenDescriptor.ScreenHeight);
    p[0] = FLogicalScreenDescriptor.PackedFields;
    p[1] = FLogicalScreenDescriptor.BackgroundColorIndex;
    p[2] = FLogicalScreenDescriptor.AspectRatio;
    stream.WriteBuffer(bytes, sizeof bytes);
    if (FLogicalScreenDescriptor.PackedFields & kScreenGlobalColorTable)
        FColorMap->SaveToStream(stream);
}

// Count entries of red, green, blue, then black up to 2^bits entries:
//   +-----+-------+------+-----+       +-------+
//   | red | green | blue | ... | black | 0 0 0 | ...
//   +-----+-------+------+-----+       +-------+
void TGIFColorMap::SaveToStream(TGIFStream& stream)
{
    if (FCount == 0)
        return;
    const int padded = 1 << GetBitsPerPixel();
    std::vector<uint8_t> bytes(size_t(padded) * 3, 0);
    for (int i = 0; i < FCount; ++i) {
        bytes[size_t(i) * 3] = FColors[size_t(i)].Red;
        bytes[size_t(i) * 3 + 1] = FColors[size_t(i)].Green;
        bytes[size_t(i) * 3 + 2] = FColors[size_t(i)].Blue;
    }
    stream.WriteBuffer(bytes.data(), bytes.size());
}

// The trailer byte ";".
void TGIFTrailer::SaveToStream(TGIFStream& stream)
{
    stream.WriteByte(kTrailer);
}

void TGIFList::SaveToStream(TGIFStream& stream)
{
    for (TGIFItem* item : FItems)
        item->SaveToStream(stream);
}

// Frames in list order, with a progress report after each.
void TGIFImageList::SaveToStream(TGIFStream& stream)
{
    const int total = Count();
    for (int i = 0; i < total; ++i) {
        Items(i)->SaveToStream(stream);
        if (FImage)
            FImage->Progress(this, TProgressStage::Running, int(int64_t(i + 1) * 100 / total), false,
                             GIFMsg::kSaving);
    }
}

// ---------------------------------------------------------------------------------------------
// Frame.

// A frame with its own table is always written non-interlaced.
void TGIFSubImage::Prepare()
{
    uint8_t& packed = FImageDescriptor.PackedFields;
    if (FLocalPalette->Count() > 0) {
        packed = kImageLocalColorTable;
        if (FLocalPalette->Sorted())
            packed |= kImageSorted;
        packed |= uint8_t(GetColorResolution() & kImageColorTableSize);
    } else {
        packed &= 0x58;
    }
}

// Extensions in list order, then (for a frame with pixels) the image descriptor, the local
// colour table when L is set, and the pixel data:
//   +----+------+-----+-------+--------+-------------+   packed: L local table,
//   | 2C | left | top | width | height | packed      |     I interlaced, S sorted,
//   |    | 16LE | 16LE| 16 LE | 16 LE  | L I S 00 TTT|     TTT size n (2^(n+1))
//   +----+------+-----+-------+--------+-------------+
void TGIFSubImage::SaveToStream(TGIFStream& stream)
{
    CheckPixelBuffer(*this);  // before any of the frame's bytes
    FExtensions->SaveToStream(stream);
    if (GetEmpty())
        return;
    Prepare();
    uint8_t bytes[10];
    bytes[0] = FImageDescriptor.Separator;
    uint8_t* p = PutLE16(bytes + 1, FImageDescriptor.Left);
    p = PutLE16(p, FImageDescriptor.Top);
    p = PutLE16(p, FImageDescriptor.Width);
    p = PutLE16(p, FImageDescriptor.Height);
    *p = FImageDescriptor.PackedFields;
    stream.WriteBuffer(bytes, sizeof bytes);
    FLocalPalette->SaveToStream(stream);
    Compress(stream);
}

// Pixel data: the minimum code size, data sub-blocks of 1..255 bytes, a 0 byte (the encoders,
// GIFEncoder.h). Without a local table the document's depth decides, and every index below
// 2^depth is valid; when the indices fit a smaller depth, that depth gives shorter codes.
void TGIFSubImage::Compress(TGIFStream& stream)
{
    CheckPixelBuffer(*this);
    if (!FCodedPixels.empty()) {
        stream.WriteBuffer(FCodedPixels.data(), FCodedPixels.size());
        return;
    }
    int bitsPerPixel, maxColor;
    if (FLocalPalette->Count() > 0) {
        bitsPerPixel = FLocalPalette->GetBitsPerPixel();
        maxColor = FLocalPalette->Count();
    } else {
        const TGIFColorMap* global = FImage ? &FImage->Header().ColorMap() : nullptr;
        if (global && global->Count() > 0 && !FData.empty()) {
            const int highest = *std::max_element(FData.begin(), FData.end());
            int bits = 1;
            while ((1 << bits) <= highest)
                ++bits;
            // The document's depth (every table's) is never below the global table's: asking
            // for it, a walk over all frames, is needed only beyond that.
            bitsPerPixel =
                bits <= global->GetBitsPerPixel() ? bits : std::min(FImage->GetBitsPerPixel(), bits);
        } else {
            bitsPerPixel = FImage ? FImage->GetBitsPerPixel() : 0;
        }
        maxColor = 1 << bitsPerPixel;
    }
    std::unique_ptr<TGIFEncoder> encoder;
    if (FImage && FImage->PixelCoding == TPixelCoding::RunLength)
        encoder = std::make_unique<TRLEEncoder>();
    else
        encoder = std::make_unique<TLZWEncoder>();
    encoder->Compress(stream, bitsPerPixel, maxColor, Data(), GetInterlaced(), Width(), Height());
}

// ---------------------------------------------------------------------------------------------
// Extensions.

// "!" and the label; each extension's own block follows.
//   +----+-------+
//   | 21 | label |
//   +----+-------+
void TGIFExtension::SaveToStream(TGIFStream& stream)
{
    const uint8_t bytes[2] = {kExtensionIntroducer, GetExtensionType()};
    stream.WriteBuffer(bytes, 2);
}

// Graphic control block after the label (label F9):
//   +----+--------+-------+-------------+---+   packed: 0x01 transparent,
//   | 04 | packed | delay | transparent | 0 |           0x02 user input,
//   |    |        | 16 LE | index       |   |           0x1C disposal (0..7 as held)
//   +----+--------+-------+-------------+---+
void TGIFGraphicControlExtension::SaveToStream(TGIFStream& stream)
{
    TGIFExtension::SaveToStream(stream);
    uint8_t bytes[6] = {
        FGCExtension.BlockSize, FGCExtension.PackedFields, 0, 0, FGCExtension.TransparentColorIndex,
        FGCExtension.Terminator};
    PutLE16(bytes + 2, FGCExtension.DelayTime);
    stream.WriteBuffer(bytes, sizeof bytes);
}

// Comment (label FE): the text as data sub-blocks (WriteStrings).
void TGIFCommentExtension::SaveToStream(TGIFStream& stream)
{
    TGIFExtension::SaveToStream(stream);
    WriteStrings(stream, FText);
}

// Plain text block after the label (label 01), then the text as data sub-blocks:
//   +----+------+-----+-------+--------+-------+-------+----+----+
//   | 0C | left | top | width | height | cellW | cellH | fg | bg |   (16 LE each, bytes)
//   +----+------+-----+-------+--------+-------+-------+----+----+
void TGIFTextExtension::SaveToStream(TGIFStream& stream)
{
    TGIFExtension::SaveToStream(stream);
    const TPlainTextBlock& b = FPlainTextExtension;
    uint8_t bytes[13];
    bytes[0] = b.BlockSize;
    uint8_t* p = PutLE16(bytes + 1, b.Left);
    p = PutLE16(p, b.Top);
    p = PutLE16(p, b.Width);
    p = PutLE16(p, b.Height);
    p[0] = b.CellWidth;
    p[1] = b.CellHeight;
    p[2] = b.TextFGColorIndex;
    p[3] = b.TextBGColorIndex;
    stream.WriteBuffer(bytes, sizeof bytes);
    WriteStrings(stream, FText);
}

// Application extension header after the label (label FF), then SaveData:
//   +-----------+---------------------+----------------+-------------+
//   | 0B + tail | identifier, 8 bytes | auth code, 3   | header tail |  then data sub-blocks
//   +-----------+---------------------+----------------+-------------+
// The tail is what a block read longer than 11 held, so it goes back with the same size byte.
void TGIFApplicationExtension::SaveToStream(TGIFStream& stream)
{
    if (FHeaderTail.size() > 255 - 11)
        throw std::length_error("Application header block longer than 255 bytes");
    TGIFExtension::SaveToStream(stream);
    uint8_t bytes[12];
    bytes[0] = uint8_t(11 + FHeaderTail.size());
    std::memcpy(bytes + 1, FIdent.Identifier.data(), 8);
    std::memcpy(bytes + 9, FIdent.Authentication.data(), 3);
    stream.WriteBuffer(bytes, sizeof bytes);
    stream.WriteBuffer(FHeaderTail.data(), FHeaderTail.size());
    SaveData(stream);
}

// Looping sub-blocks; the buffer size only when one is set:
//   +----+----+-------+   +----+----+-------+   +---+
//   | 03 | 01 | loops |   | 05 | 02 | size  |   | 0 |   loops: 0 = for ever
//   |    |    | 16 LE |   |    |    | 32 LE |   |   |
//   +----+----+-------+   +----+----+-------+   +---+
void TGIFAppExtNSLoop::SaveData(TGIFStream& stream)
{
    uint8_t bytes[11];
    bytes[0] = 0x03;
    bytes[1] = 0x01;
    uint8_t* p = PutLE16(bytes + 2, FLoops);
    if (FBufferSize != 0) {
        p[0] = 0x05;
        p[1] = 0x02;
        p = PutLE32(p + 2, FBufferSize);
    }
    *p++ = 0x00;
    stream.WriteBuffer(bytes, size_t(p - bytes));
}

// The data sub-blocks as they were read, then the terminator.
void TGIFUnknownAppExtension::SaveData(TGIFStream& stream)
{
    for (const auto& block : FBlocks)
        block->SaveToStream(stream);
    stream.WriteByte(0);
}

// Size byte (1..255) and that many bytes. An empty block writes nothing: its 0 size byte would
// end the block sequence early.
void TGIFBlock::SaveToStream(TGIFStream& stream) const
{
    if (FData.empty())
        return;
    if (FData.size() > 255)
        throw std::length_error("Data sub-block longer than 255 bytes");
    stream.WriteByte(uint8_t(FData.size()));
    stream.WriteBuffer(FData.data(), FData.size());
}
