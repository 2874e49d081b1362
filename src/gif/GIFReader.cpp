// Reading GIF data into the document model.
//
// Reading is tolerant: a problem after which the rest can still be read is a
// warning (severity 1) and reading goes on; one after which it cannot raises a
// GIFException and the load ends, keeping the frames read completely before it.
// The wire format and the choices made where the format leaves room are
// described in README.md ("Reader").
#include "GIFReader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "GIFBytes.h"
#include "GIFImage.h"
#include "LZWDecoder.h"

TGIFReaderLimits GIFReaderLimits;

namespace {

constexpr int kWarn = 1;  // the reader's only severity

// Pixel memory claimed by the load in progress on this thread (see TGIFReaderLimits).
thread_local uint64_t LoadPixels = 0;
thread_local bool LoadActive = false;

// One byte, or false at the end of the stream.
bool ReadByte(TGIFStream& Stream, uint8_t& Value)
{
    return Stream.Read(&Value, 1) == 1;
}

// A single byte whose absence means "nothing more": the end of the stream reads as 0.
uint8_t ReadByteOrZero(TGIFStream& Stream)
{
    uint8_t b = 0;
    return ReadByte(Stream, b) ? b : 0;
}

void PutBack(TGIFStream& Stream, int64_t Count = 1)
{
    Stream.Seek(-Count, soCurrent);
}

// Moves forward by Count bytes, never past the end of the stream.
void Skip(TGIFStream& Stream, int64_t Count)
{
    if (Count <= 0)
        return;
    const int64_t pos = Stream.Position();
    Stream.SetPosition(std::min(pos + Count, std::max(pos, Stream.Size())));
}

// Back to where a failed load began. A stream that has failed may refuse to seek as well; the
// error that ended the load is the one the caller must see, so this one is dropped.
void RewindAfterError(TGIFStream& Stream, int64_t Start)
{
    try {
        Stream.SetPosition(Start);
    } catch (...) {
    }
}

bool IsSignature(const uint8_t* p)
{
    return (p[0] & 0xDF) == 'G' && (p[1] & 0xDF) == 'I' && (p[2] & 0xDF) == 'F';
}

// The rows of an interlaced image, in the order their data arrives: every 8th
// row from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
void Deinterlace(const uint8_t* Src, uint8_t* Dst, size_t Width, size_t Height)
{
    if (Width == 0 || Height == 0)
        return;
    static constexpr size_t kStart[4] = {0, 4, 2, 1};
    static constexpr size_t kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (size_t y = kStart[pass]; y < Height; y += kStep[pass]) {
            std::memcpy(Dst + y * Width, Src, Width);
            Src += Width;
        }
    }
}

// Buffers reused from frame to frame: the joined data sub-blocks, the
// interlace scratch and the decoder's tables.
struct TDecodeScratch {
    TByteBuffer Data;
    TByteBuffer Rows;
    std::unique_ptr<TLZWDecoder> Decoder = std::make_unique<TLZWDecoder>();
};
TDecodeScratch& Scratch()
{
    thread_local TDecodeScratch scratch;
    return scratch;
}

// Keeps small buffers for the next frame, but does not hold on to a huge one,
// however the frame ends.
struct TScratchTrim {
    TDecodeScratch& Scratch;
    ~TScratchTrim()
    {
        constexpr size_t kKeep = size_t(1) << 22;
        if (Scratch.Rows.capacity() > kKeep)
            TByteBuffer().swap(Scratch.Rows);
        if (Scratch.Data.capacity() > kKeep)
            TByteBuffer().swap(Scratch.Data);
    }
};

// The most pixels LZW data of this many bytes can expand to. A code of w bits
// stands for at most 2^w + 3 pixels: its string holds one pixel per table slot
// on its chain (fewer than 2^w slots exist while codes are w bits wide), plus
// what the decoder's tolerant path adds. 12-bit codes are the densest, 4099
// pixels per 12 bits (about 2733 per byte).
uint64_t MaxPixelsFromData(size_t Bytes)
{
    return (uint64_t(Bytes) * 8 * 4099 + 11) / 12;
}

// Claims the pixel memory of a frame whose compressed data is DataBytes long,
// against the limits and the load in progress (see TGIFReaderLimits).
void ClaimPixels(uint64_t Count, size_t DataBytes)
{
    const TGIFReaderLimits& limits = GIFReaderLimits;
    const uint64_t total = (LoadActive ? LoadPixels : 0) + Count;
    if (Count > limits.MaxFramePixels || total > limits.MaxDocumentPixels
        || (total > limits.FloorPixels && Count > MaxPixelsFromData(DataBytes)))
        throw GIFException(GIFMsg::FrameTooLarge);
    if (LoadActive)
        LoadPixels = total;
}

// Whatever the load was doing when memory ran out, the caller gets the
// reader's error, not std::bad_alloc.
[[noreturn]] void RethrowAsReaderError()
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        throw GIFException(GIFMsg::OutOfMemory);
    }
}

// Where the frame's data sub-blocks ended.
struct TSubBlocksRead {
    bool Terminated = false;        // by their 0 byte
    size_t TruncatedAt = SIZE_MAX;  // where a sub-block cut short by the end of the stream begins
};

// The frame's data sub-blocks joined into Data; their boundaries mean nothing
// to the bit stream. Each read takes a sub-block and the size byte after it.
TSubBlocksRead JoinSubBlocks(TGIFStream& Stream, TByteBuffer& Data)
{
    TSubBlocksRead r;
    uint8_t size;
    if (!ReadByte(Stream, size))
        return r;
    for (;;) {
        if (size == 0) {
            r.Terminated = true;
            return r;
        }
        const size_t old = Data.size();
        Data.resize(old + size + 1);
        const size_t got = Stream.Read(Data.data() + old, size + 1u);
        if (got < size) {
            Data.resize(old + got);
            r.TruncatedAt = old;
            return r;
        }
        const bool more = got > size;  // else the stream ends right after the sub-block
        const uint8_t nextSize = more ? Data[old + size] : 0;
        Data.resize(old + size);
        if (!more)
            return r;
        size = nextSize;
    }
}

void ReadCheck(TGIFStream& Stream, void* Buffer, size_t Count)
{
    if (Stream.Read(Buffer, Count) != Count)
        throw GIFException(GIFMsg::PrematureEnd);
}

// Data sub-blocks as text lines, one line per sub-block, each cut at its first 0 byte:
//   +------+------------------+       +---+
//   | size | size bytes ...   | ...   | 0 |
//   +------+------------------+       +---+
void ReadStrings(TGIFStream& Stream, std::vector<std::string>& Lines)
{
    Lines.clear();
    uint8_t size;
    char buffer[255];
    while (ReadByte(Stream, size) && size != 0) {
        ReadCheck(Stream, buffer, size);
        Lines.emplace_back(buffer, ::strnlen(buffer, size));
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Document.

void TGIFItem::LoadFromFile(const std::string& FileName)
{
    TGIFFileStream stream(FileName, fmOpenRead);
    LoadFromStream(stream);
}

void TGIFImage::LoadFromFile(const std::string& FileName)
{
    TGIFFileStream stream(FileName, fmOpenRead);
    LoadFromStream(stream);
}

// Header, frames, trailer. On an error the stream goes back to where the load
// began; the frames read completely before it stay.
void TGIFImage::LoadFromStream(TGIFStream& Stream)
{
    Progress(this, psStarting, 0, false, GIFMsg::Loading);
    const bool outer = !LoadActive;
    if (outer) {
        LoadActive = true;
        LoadPixels = 0;
    }
    const int64_t start = Stream.Position();
    try {
        Clear();
        FHeader->LoadFromStream(Stream);
        FImages->LoadFromStream(Stream, this);
        FixHeaderWidthHeight();
        TGIFTrailer trailer(this);
        trailer.LoadFromStream(Stream);
    } catch (...) {
        if (outer)
            LoadActive = false;
        RewindAfterError(Stream, start);
        Progress(this, psEnding, 0, false, GIFMsg::Loading);
        RethrowAsReaderError();
    }
    if (outer)
        LoadActive = false;
    Progress(this, psEnding, 100, false, GIFMsg::Loading);
}

// The logical screen grows to hold every frame; it never shrinks.
void TGIFImage::FixHeaderWidthHeight()
{
    TLogicalScreenDescriptor& lsd = FHeader->ScreenDescriptor();
    for (int i = 0; i < FImages->Count(); ++i) {
        const TGIFSubImage* frame = FImages->SubImages(i);
        lsd.ScreenWidth =
            uint16_t(std::max<int>(lsd.ScreenWidth, std::min(0xFFFF, frame->Left() + frame->Width())));
        lsd.ScreenHeight =
            uint16_t(std::max<int>(lsd.ScreenHeight, std::min(0xFFFF, frame->Top() + frame->Height())));
    }
}

// Signature and logical screen descriptor, then the global colour table:
//   "GIF" + 3 version bytes (not examined; 4 leading bytes are tolerated)
//   +-------+--------+--------+------------+------------+
//   | width | height | packed | background | aspect     |   packed: 0x80 table present,
//   | 16 LE | 16 LE  |        | index      | ratio      |           0x07 size n (2^(n+1))
//   +-------+--------+--------+------------+------------+
void TGIFHeader::LoadFromStream(TGIFStream& Stream)
{
    const int64_t start = Stream.Position();
    uint8_t sig[6];
    ReadCheck(Stream, sig, sizeof sig);
    if (!IsSignature(sig)) {
        Stream.SetPosition(start + 4);
        ReadCheck(Stream, sig, sizeof sig);
        if (!IsSignature(sig))
            throw GIFException(GIFMsg::BadSignature);
    }
    uint8_t lsd[7];
    ReadCheck(Stream, lsd, sizeof lsd);
    FLogicalScreenDescriptor.ScreenWidth = GetLE16(lsd);
    FLogicalScreenDescriptor.ScreenHeight = GetLE16(lsd + 2);
    FLogicalScreenDescriptor.PackedFields = lsd[4];
    FLogicalScreenDescriptor.BackgroundColorIndex = lsd[5];
    FLogicalScreenDescriptor.AspectRatio = lsd[6];
    if (lsd[4] & lsdGlobalColorTable)
        FColorMap->LoadFromStream(Stream, 2 << (lsd[4] & lsdColorTableSize));
    else
        FColorMap->Clear();
}

// Count entries of red, green, blue.
void TGIFColorMap::LoadFromStream(TGIFStream& Stream, int Count)
{
    Clear();
    uint8_t rgb[TGIFColorMap::MaxColors * 3];
    ReadCheck(Stream, rgb, size_t(Count) * 3);
    SetCapacity(Count);
    for (int i = 0; i < Count; ++i)
        FColors[size_t(i)] = TGIFColor{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
    FCount = Count;
    Changed();
}

// A trailer byte ";" should follow the last frame; a missing one is no problem.
void TGIFTrailer::LoadFromStream(TGIFStream& Stream)
{
    uint8_t b;
    if (ReadByte(Stream, b) && b != bsTrailer)
        Warning(this, kWarn, GIFMsg::BadTrailer);
}

// Frames until the trailer, the end of the stream or a byte that starts no block.
// Zero bytes between blocks are passed over.
void TGIFImageList::LoadFromStream(TGIFStream& Stream, TGIFImage* Parent)
{
    for (;;) {
        uint8_t b;
        do {
            if (!ReadByte(Stream, b))
                return;
        } while (b == 0);
        PutBack(Stream);
        if (b == bsTrailer)
            return;
        if (b != bsExtensionIntroducer && b != bsImageDescriptor) {
            Warning(this, kWarn, GIFMsg::UnknownBlock);
            return;
        }
        auto frame = std::make_unique<TGIFSubImage>(Parent);
        frame->LoadFromStream(Stream);
        TGIFSubImage& added = *frame;
        Add(frame.release());
        if (Parent->OnFrameRead)
            Parent->OnFrameRead(added);
        const int64_t size = Stream.Size();
        Parent->Progress(this, psRunning, size > 0 ? int(Stream.Position() * 100 / size) : 100, false,
                         GIFMsg::Loading);
    }
}

// ---------------------------------------------------------------------------------------------
// Frame.

// Extensions, then (unless the trailer or the end follows) the image descriptor,
// the local colour table and the pixel data:
//   +----+------+-----+-------+--------+--------+   packed: 0x80 local table,
//   | 2C | left | top | width | height | packed |           0x40 interlaced,
//   |    | 16LE | 16LE| 16 LE | 16 LE  |        |           0x07 size n (2^(n+1))
//   +----+------+-----+-------+--------+--------+
void TGIFSubImage::LoadFromStream(TGIFStream& Stream)
{
    Clear();
    FExtensions->LoadFromStream(Stream, this);

    uint8_t b;
    if (!ReadByte(Stream, b))
        return;
    PutBack(Stream);
    if (b == bsTrailer || b == 0)
        return;  // extensions before the trailer: a frame without image

    uint8_t desc[10];
    ReadCheck(Stream, desc, sizeof desc);
    FImageDescriptor.Separator = desc[0];
    FImageDescriptor.Left = GetLE16(desc + 1);
    FImageDescriptor.Top = GetLE16(desc + 3);
    FImageDescriptor.Width = GetLE16(desc + 5);
    FImageDescriptor.Height = GetLE16(desc + 7);
    FImageDescriptor.PackedFields = desc[9];
    if (FImageDescriptor.Width == 0 || FImageDescriptor.Height == 0) {
        FImageDescriptor.Height = uint16_t(FImage->Header().Height());
        FImageDescriptor.Width = uint16_t(FImage->Header().Width());
        Warning(this, kWarn, GIFMsg::ImageZeroSize);
    }
    if (desc[9] & idLocalColorTable)
        FLocalPalette->LoadFromStream(Stream, 2 << (desc[9] & idColorTableSize));
    Decompress(Stream);
}

// Pixel data: the LZW minimum code size, then data sub-blocks up to a 0 byte.
// The data is read before the frame's pixels are claimed, so that what the
// data can produce bounds them. Pixels the data does not cover keep the
// transparent index (or 0).
void TGIFSubImage::Decompress(TGIFStream& Stream)
{
    const uint64_t width = FImageDescriptor.Width, height = FImageDescriptor.Height;
    const uint64_t count = width * height;
    TDecodeScratch& scratch = Scratch();
    TScratchTrim trim{scratch};
    TByteBuffer& data = scratch.Data;
    data.clear();
    uint8_t minCodeSize;
    const bool hasData = ReadByte(Stream, minCodeSize);
    const TSubBlocksRead blocks = hasData ? JoinSubBlocks(Stream, data) : TSubBlocksRead{};

    ClaimPixels(count, data.size());
    if (FImage && !FImage->DecodePixels) {
        if (blocks.TruncatedAt != SIZE_MAX)
            Warning(this, kWarn, GIFMsg::PrematureEnd);
        return;
    }
    const uint8_t fill = (FTransparent && FGCE) ? uint8_t(FGCE->GetTransparentColorIndex()) : 0;
    try {
        FData.clear();
        FData.resize(size_t(count));  // uninitialised: every pixel is written below
        if (GetInterlaced())
            scratch.Rows.resize(size_t(count));
    } catch (const std::bad_alloc&) {
        FreeImage();
        throw GIFException(GIFMsg::OutOfMemory);
    }
    if (!hasData) {
        std::fill(FData.begin(), FData.end(), fill);
        return;
    }

    TLZWDecoder& decoder = *scratch.Decoder;
    TLZWResult result;
    if (!GetInterlaced()) {
        result = decoder.Decode(data.data(), data.size(), minCodeSize, FData.data(), size_t(count));
        std::fill(FData.begin() + ptrdiff_t(decoder.Produced()), FData.end(), fill);
    } else {
        result = decoder.Decode(data.data(), data.size(), minCodeSize, scratch.Rows.data(), size_t(count));
        std::fill(scratch.Rows.begin() + ptrdiff_t(decoder.Produced()),
                  scratch.Rows.begin() + ptrdiff_t(count), fill);
        Deinterlace(scratch.Rows.data(), FData.data(), size_t(width), size_t(height));
    }

    if (result == TLZWResult::Circular)
        throw GIFException(GIFMsg::CircularTable);
    if (blocks.TruncatedAt != SIZE_MAX
        && (result == TLZWResult::DataEnded || decoder.BytesUsed() > blocks.TruncatedAt))
        Warning(this, kWarn, GIFMsg::PrematureEnd);
    if (result == TLZWResult::DataEnded && blocks.Terminated)
        Warning(this, kWarn, GIFMsg::BitBufferUnderrun);
}

// ---------------------------------------------------------------------------------------------
// Extensions.

// Extensions until an image descriptor or the trailer. A stray byte ends the
// list with a warning and is left for the frame to read as its descriptor.
void TGIFExtensionList::LoadFromStream(TGIFStream& Stream, TGIFSubImage* Parent)
{
    uint8_t b;
    if (!ReadByte(Stream, b))
        return;
    while (b != bsImageDescriptor && b != bsTrailer) {
        if (b != bsExtensionIntroducer) {
            Warning(this, kWarn, GIFMsg::BadExtensionIntroducer);
            PutBack(Stream);
            return;
        }
        TGIFExtensionClass cls = TGIFExtension::FindExtension(Stream);
        if (!cls)
            throw GIFException(GIFMsg::UnknownExtension);
        PutBack(Stream);
        std::unique_ptr<TGIFExtension> ext(cls->Create(Parent));
        ext->LoadFromStream(Stream);
        Add(ext.release());
        if (!ReadByte(Stream, b))
            return;
    }
    PutBack(Stream);
}

// The class for the extension whose label stands at the stream position; the
// position is the same afterwards.
TGIFExtensionClass TGIFExtension::FindExtension(TGIFStream& Stream)
{
    const int64_t start = Stream.Position();
    uint8_t label;
    TGIFExtensionClass cls = nullptr;
    if (ReadByte(Stream, label)) {
        cls = GetExtensionList().FindExt(label);
        // Each class may name a more specific one; stop when it names itself.
        while (cls) {
            TGIFExtensionClass sub = cls->FindSubExtension(cls, Stream);
            if (sub == cls)
                break;
            cls = sub;
        }
    }
    Stream.SetPosition(start);
    return cls;
}

TGIFExtensionClass TGIFExtension::FindSubExtension(TGIFExtensionClass Self, TGIFStream&)
{
    return Self;
}

// Application extension header after the label:
//   +----+--------------------+----------------+
//   | 0B | identifier, 8 bytes| auth code, 3   |  then data sub-blocks
//   +----+--------------------+----------------+
// The class comes from the application registry; an unregistered identifier,
// a block of 10 bytes or one longer than 11 is held as an unknown application
// extension. The stream position is kept, so asking again gives the same answer.
TGIFExtensionClass TGIFApplicationExtension::FindSubExtension(TGIFExtensionClass Self, TGIFStream& Stream)
{
    const int64_t start = Stream.Position();
    TGIFExtensionClass result = Self;
    uint8_t size;
    uint8_t ident[11];
    if (!ReadByte(Stream, size)) {
        result = nullptr;
    } else if (size == 10) {
        result = Stream.Read(ident, 10) == 10 ? &TGIFUnknownAppExtension::ClassRec : nullptr;
    } else if (size >= 11 && Stream.Read(ident, 11) == 11) {
        TGIFApplicationRec rec;
        std::memcpy(rec.Identifier.data(), ident, 8);
        std::memcpy(rec.Authentication.data(), ident + 8, 3);
        TGIFExtensionClass found = size == 11 ? GetAppExtensionList().FindExt(rec) : nullptr;
        result = found ? found : &TGIFUnknownAppExtension::ClassRec;
    }
    Stream.SetPosition(start);
    return result;
}

// "!" and the label, which must be this class's own.
void TGIFExtension::DoReadFromStream(TGIFStream& Stream)
{
    uint8_t head[2];
    ReadCheck(Stream, head, sizeof head);
    if (head[0] != bsExtensionIntroducer)
        throw GIFException(GIFMsg::BadExtensionIntroducer);
    if (head[1] != GetExtensionType())
        throw GIFException(GIFMsg::ExtensionLabelMismatch);
}

void TGIFExtension::LoadFromStream(TGIFStream& Stream)
{
    DoReadFromStream(Stream);
}

// Graphic control block after the label:
//   +----+--------+-------+-------------+---+   packed: 0x01 transparent,
//   | 04 | packed | delay | transparent | 0 |           0x02 user input,
//   |    |        | 16 LE | index       |   |           0x1C disposal
//   +----+--------+-------+-------------+---+
// A short block keeps the values of a new extension where bytes are missing.
void TGIFGraphicControlExtension::LoadFromStream(TGIFStream& Stream)
{
    DoReadFromStream(Stream);
    uint8_t block[6] = {4, 0, 0, 0, 0, 0};
    const size_t got = Stream.Read(block, sizeof block);
    FGCExtension.BlockSize = block[0];
    FGCExtension.PackedFields = block[1];
    FGCExtension.DelayTime = GetLE16(block + 2);
    FGCExtension.TransparentColorIndex = block[4];
    FGCExtension.Terminator = block[5];
    if (got < sizeof block) {
        Warning(this, kWarn, GIFMsg::PrematureEnd);
        return;
    }
    if (block[1] & 0x01)
        FSubImage->SetTransparent(true);
}

void TGIFCommentExtension::LoadFromStream(TGIFStream& Stream)
{
    DoReadFromStream(Stream);
    ReadStrings(Stream, FText);
}

// Plain text block after the label, then the text as data sub-blocks:
//   +----+------+-----+-------+--------+-------+-------+----+----+
//   | 0C | left | top | width | height | cellW | cellH | fg | bg |   (16 LE each, bytes)
//   +----+------+-----+-------+--------+-------+-------+----+----+
void TGIFTextExtension::LoadFromStream(TGIFStream& Stream)
{
    DoReadFromStream(Stream);
    uint8_t block[13];
    ReadCheck(Stream, block, sizeof block);
    FPlainTextExtension.BlockSize = block[0];
    FPlainTextExtension.Left = GetLE16(block + 1);
    FPlainTextExtension.Top = GetLE16(block + 3);
    FPlainTextExtension.Width = GetLE16(block + 5);
    FPlainTextExtension.Height = GetLE16(block + 7);
    FPlainTextExtension.CellWidth = block[9];
    FPlainTextExtension.CellHeight = block[10];
    FPlainTextExtension.TextFGColorIndex = block[11];
    FPlainTextExtension.TextBGColorIndex = block[12];
    ReadStrings(Stream, FText);
}

// Block size, identifier and authentication code, then LoadData. A block of 10
// bytes (some old writers) reads the first data size byte into the last
// identifier byte and then again as a size. Bytes of a header longer than 11
// are kept as its tail, so the block is written back as it came and its data
// sub-blocks still start where they did.
void TGIFApplicationExtension::LoadFromStream(TGIFStream& Stream)
{
    DoReadFromStream(Stream);
    const uint8_t size = ReadByteOrZero(Stream);
    if (size == 10)
        FIdent = TGIFApplicationRec{};
    if (size < 11 && size != 10)
        throw GIFException(GIFMsg::BadAppBlockSize);
    uint8_t ident[11];
    ReadCheck(Stream, ident, sizeof ident);
    std::memcpy(FIdent.Identifier.data(), ident, 8);
    std::memcpy(FIdent.Authentication.data(), ident + 8, 3);
    FHeaderTail.clear();
    if (size == 10) {
        PutBack(Stream);
    } else if (size > 11) {
        FHeaderTail.resize(size - 11u);
        ReadCheck(Stream, FHeaderTail.data(), FHeaderTail.size());
    }
    LoadData(Stream);
}

// Looping sub-blocks: size, id, then by id & 7:
//   1: loop count, 16 LE (0 = for ever)      2: buffer size, 32 LE
// Other ids and what is left of a sub-block are passed over.
void TGIFAppExtNSLoop::LoadData(TGIFStream& Stream)
{
    for (;;) {
        const uint8_t size = ReadByteOrZero(Stream);
        if (size == 0)
            return;
        const uint8_t id = ReadByteOrZero(Stream);
        int left = size - 1;
        uint8_t value[4];
        if ((id & 7) == 1) {
            if (left < 2)
                throw GIFException(GIFMsg::InvalidData);
            ReadCheck(Stream, value, 2);
            FLoops = GetLE16(value);
            left -= 2;
        } else if ((id & 7) == 2) {
            if (left < 4)
                throw GIFException(GIFMsg::InvalidData);
            ReadCheck(Stream, value, 4);
            FBufferSize = GetLE32(value);
            left -= 4;
        }
        Skip(Stream, left);
    }
}

// Data sub-blocks kept as they are, so that writing reproduces them.
void TGIFUnknownAppExtension::LoadData(TGIFStream& Stream)
{
    FBlocks.clear();
    uint8_t size;
    while (ReadByte(Stream, size) && size != 0) {
        PutBack(Stream);
        auto block = std::make_unique<TGIFBlock>();
        block->LoadFromStream(Stream);
        FBlocks.push_back(std::move(block));
    }
}

// Size byte (0 at the end of the stream) and that many bytes.
void TGIFBlock::LoadFromStream(TGIFStream& Stream)
{
    const uint8_t size = ReadByteOrZero(Stream);
    FData.resize(size);
    if (size)
        ReadCheck(Stream, FData.data(), size);
}
