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
bool ReadByte(TGIFStream& stream, uint8_t& value)
{
    return stream.Read(&value, 1) == 1;
}

// A single byte whose absence means "nothing more": the end of the stream reads as 0.
uint8_t ReadByteOrZero(TGIFStream& stream)
{
    uint8_t b = 0;
    return ReadByte(stream, b) ? b : 0;
}

void PutBack(TGIFStream& stream, int64_t count = 1)
{
    stream.Seek(-count, TSeekOrigin::Current);
}

// Moves forward by count bytes, never past the end of the stream.
void Skip(TGIFStream& stream, int64_t count)
{
    if (count <= 0)
        return;
    const int64_t pos = stream.Position();
    stream.SetPosition(std::min(pos + count, std::max(pos, stream.Size())));
}

// Back to where a failed load began. A stream that has failed may refuse to seek as well; the
// error that ended the load is the one the caller must see, so this one is dropped.
void RewindAfterError(TGIFStream& stream, int64_t start)
{
    try {
        stream.SetPosition(start);
    } catch (...) {
    }
}

bool IsSignature(const uint8_t* p)
{
    return (p[0] & 0xDF) == 'G' && (p[1] & 0xDF) == 'I' && (p[2] & 0xDF) == 'F';
}

// The rows of an interlaced image, in the order their data arrives: every 8th
// row from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
void Deinterlace(const uint8_t* src, uint8_t* dst, size_t width, size_t height)
{
    if (width == 0 || height == 0)
        return;
    static constexpr size_t kStart[4] = {0, 4, 2, 1};
    static constexpr size_t kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (size_t y = kStart[pass]; y < height; y += kStep[pass]) {
            std::memcpy(dst + y * width, src, width);
            src += width;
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
uint64_t MaxPixelsFromData(size_t bytes)
{
    return (uint64_t(bytes) * 8 * 4099 + 11) / 12;
}

// Claims the pixel memory of a frame whose compressed data is dataBytes long,
// against the limits and the load in progress (see TGIFReaderLimits).
void ClaimPixels(uint64_t count, size_t dataBytes)
{
    const TGIFReaderLimits& limits = GIFReaderLimits;
    const uint64_t total = (LoadActive ? LoadPixels : 0) + count;
    if (count > limits.MaxFramePixels || total > limits.MaxDocumentPixels
        || (total > limits.FloorPixels && count > MaxPixelsFromData(dataBytes)))
        throw GIFException(GIFMsg::kFrameTooLarge);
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
        throw GIFException(GIFMsg::kOutOfMemory);
    }
}

// Where the frame's data sub-blocks ended.
struct TSubBlocksRead {
    bool Terminated = false;        // by their 0 byte
    size_t TruncatedAt = SIZE_MAX;  // where a sub-block cut short by the end of the stream begins
};

// The frame's data sub-blocks joined into data; their boundaries mean nothing
// to the bit stream. Each read takes a sub-block and the size byte after it.
TSubBlocksRead JoinSubBlocks(TGIFStream& stream, TByteBuffer& data)
{
    TSubBlocksRead r;
    uint8_t size;
    if (!ReadByte(stream, size))
        return r;
    for (;;) {
        if (size == 0) {
            r.Terminated = true;
            return r;
        }
        const size_t old = data.size();
        data.resize(old + size + 1);
        const size_t got = stream.Read(data.data() + old, size + 1u);
        if (got < size) {
            data.resize(old + got);
            r.TruncatedAt = old;
            return r;
        }
        const bool more = got > size;  // else the stream ends right after the sub-block
        const uint8_t nextSize = more ? data[old + size] : 0;
        data.resize(old + size);
        if (!more)
            return r;
        size = nextSize;
    }
}

void ReadCheck(TGIFStream& stream, void* buffer, size_t count)
{
    if (stream.Read(buffer, count) != count)
        throw GIFException(GIFMsg::kPrematureEnd);
}

// Data sub-blocks as text lines, one line per sub-block, each cut at its first 0 byte:
//   +------+------------------+       +---+
//   | size | size bytes ...   | ...   | 0 |
//   +------+------------------+       +---+
void ReadStrings(TGIFStream& stream, std::vector<std::string>& lines)
{
    lines.clear();
    uint8_t size;
    char buffer[255];
    while (ReadByte(stream, size) && size != 0) {
        ReadCheck(stream, buffer, size);
        lines.emplace_back(buffer, ::strnlen(buffer, size));
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Document.

void TGIFItem::LoadFromFile(const std::string& fileName)
{
    TGIFFileStream stream(fileName, TFileMode::OpenRead);
    LoadFromStream(stream);
}

void TGIFImage::LoadFromFile(const std::string& fileName)
{
    TGIFFileStream stream(fileName, TFileMode::OpenRead);
    LoadFromStream(stream);
}

// Header, frames, trailer. On an error the stream goes back to where the load
// began; the frames read completely before it stay.
void TGIFImage::LoadFromStream(TGIFStream& stream)
{
    Progress(this, TProgressStage::Starting, 0, false, GIFMsg::kLoading);
    const bool outer = !LoadActive;
    if (outer) {
        LoadActive = true;
        LoadPixels = 0;
    }
    const int64_t start = stream.Position();
    try {
        Clear();
        FHeader->LoadFromStream(stream);
        FImages->LoadFromStream(stream, this);
        FixHeaderWidthHeight();
        TGIFTrailer trailer(this);
        trailer.LoadFromStream(stream);
    } catch (...) {
        if (outer)
            LoadActive = false;
        RewindAfterError(stream, start);
        Progress(this, TProgressStage::Ending, 0, false, GIFMsg::kLoading);
        RethrowAsReaderError();
    }
    if (outer)
        LoadActive = false;
    Progress(this, TProgressStage::Ending, 100, false, GIFMsg::kLoading);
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
void TGIFHeader::LoadFromStream(TGIFStream& stream)
{
    const int64_t start = stream.Position();
    uint8_t sig[6];
    ReadCheck(stream, sig, sizeof sig);
    if (!IsSignature(sig)) {
        stream.SetPosition(start + 4);
        ReadCheck(stream, sig, sizeof sig);
        if (!IsSignature(sig))
            throw GIFException(GIFMsg::kBadSignature);
    }
    uint8_t lsd[7];
    ReadCheck(stream, lsd, sizeof lsd);
    FLogicalScreenDescriptor.ScreenWidth = GetLE16(lsd);
    FLogicalScreenDescriptor.ScreenHeight = GetLE16(lsd + 2);
    FLogicalScreenDescriptor.PackedFields = lsd[4];
    FLogicalScreenDescriptor.BackgroundColorIndex = lsd[5];
    FLogicalScreenDescriptor.AspectRatio = lsd[6];
    if (lsd[4] & kScreenGlobalColorTable)
        FColorMap->LoadFromStream(stream, 2 << (lsd[4] & kScreenColorTableSize));
    else
        FColorMap->Clear();
}

// Count entries of red, green, blue.
void TGIFColorMap::LoadFromStream(TGIFStream& stream, int count)
{
    Clear();
    uint8_t rgb[TGIFColorMap::kMaxColors * 3];
    ReadCheck(stream, rgb, size_t(count) * 3);
    SetCapacity(count);
    for (int i = 0; i < count; ++i)
        FColors[size_t(i)] = TGIFColor{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
    FCount = count;
    Changed();
}

// A trailer byte ";" should follow the last frame; a missing one is no problem.
void TGIFTrailer::LoadFromStream(TGIFStream& stream)
{
    uint8_t b;
    if (ReadByte(stream, b) && b != kTrailer)
        Warning(this, kWarn, GIFMsg::kBadTrailer);
}

// Frames until the trailer, the end of the stream or a byte that starts no block.
// Zero bytes between blocks are passed over.
void TGIFImageList::LoadFromStream(TGIFStream& stream, TGIFImage* parent)
{
    for (;;) {
        uint8_t b;
        do {
            if (!ReadByte(stream, b))
                return;
        } while (b == 0);
        PutBack(stream);
        if (b == kTrailer)
            return;
        if (b != kExtensionIntroducer && b != kImageSeparator) {
            Warning(this, kWarn, GIFMsg::kUnknownBlock);
            return;
        }
        auto frame = std::make_unique<TGIFSubImage>(parent);
        frame->LoadFromStream(stream);
        TGIFSubImage& added = *frame;
        Add(frame.release());
        if (parent->OnFrameRead)
            parent->OnFrameRead(added);
        const int64_t size = stream.Size();
        parent->Progress(this, TProgressStage::Running, size > 0 ? int(stream.Position() * 100 / size) : 100,
                         false, GIFMsg::kLoading);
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
void TGIFSubImage::LoadFromStream(TGIFStream& stream)
{
    Clear();
    FExtensions->LoadFromStream(stream, this);

    uint8_t b;
    if (!ReadByte(stream, b))
        return;
    PutBack(stream);
    if (b == kTrailer || b == 0)
        return;  // extensions before the trailer: a frame without image

    uint8_t desc[10];
    ReadCheck(stream, desc, sizeof desc);
    FImageDescriptor.Separator = desc[0];
    FImageDescriptor.Left = GetLE16(desc + 1);
    FImageDescriptor.Top = GetLE16(desc + 3);
    FImageDescriptor.Width = GetLE16(desc + 5);
    FImageDescriptor.Height = GetLE16(desc + 7);
    FImageDescriptor.PackedFields = desc[9];
    if (FImageDescriptor.Width == 0 || FImageDescriptor.Height == 0) {
        FImageDescriptor.Height = uint16_t(FImage->Header().Height());
        FImageDescriptor.Width = uint16_t(FImage->Header().Width());
        Warning(this, kWarn, GIFMsg::kImageZeroSize);
    }
    if (desc[9] & kImageLocalColorTable)
        FLocalPalette->LoadFromStream(stream, 2 << (desc[9] & kImageColorTableSize));
    Decompress(stream);
}

// Pixel data: the LZW minimum code size, then data sub-blocks up to a 0 byte.
// The data is read before the frame's pixels are claimed, so that what the
// data can produce bounds them. Pixels the data does not cover keep the
// transparent index (or 0).
void TGIFSubImage::Decompress(TGIFStream& stream)
{
    const uint64_t width = FImageDescriptor.Width, height = FImageDescriptor.Height;
    const uint64_t count = width * height;
    TDecodeScratch& scratch = Scratch();
    TScratchTrim trim{scratch};
    TByteBuffer& data = scratch.Data;
    data.clear();
    uint8_t minCodeSize;
    const bool hasData = ReadByte(stream, minCodeSize);
    const TSubBlocksRead blocks = hasData ? JoinSubBlocks(stream, data) : TSubBlocksRead{};

    ClaimPixels(count, data.size());
    if (FImage && !FImage->DecodePixels) {
        if (blocks.TruncatedAt != SIZE_MAX)
            Warning(this, kWarn, GIFMsg::kPrematureEnd);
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
        throw GIFException(GIFMsg::kOutOfMemory);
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
        throw GIFException(GIFMsg::kCircularTable);
    if (blocks.TruncatedAt != SIZE_MAX
        && (result == TLZWResult::DataEnded || decoder.BytesUsed() > blocks.TruncatedAt))
        Warning(this, kWarn, GIFMsg::kPrematureEnd);
    if (result == TLZWResult::DataEnded && blocks.Terminated)
        Warning(this, kWarn, GIFMsg::kBitBufferUnderrun);
}

// ---------------------------------------------------------------------------------------------
// Extensions.

// Extensions until an image descriptor or the trailer. A stray byte ends the
// list with a warning and is left for the frame to read as its descriptor.
void TGIFExtensionList::LoadFromStream(TGIFStream& stream, TGIFSubImage* parent)
{
    uint8_t b;
    if (!ReadByte(stream, b))
        return;
    while (b != kImageSeparator && b != kTrailer) {
        if (b != kExtensionIntroducer) {
            Warning(this, kWarn, GIFMsg::kBadExtensionIntroducer);
            PutBack(stream);
            return;
        }
        TGIFExtensionClass cls = TGIFExtension::FindExtension(stream);
        if (!cls)
            throw GIFException(GIFMsg::kUnknownExtension);
        PutBack(stream);
        std::unique_ptr<TGIFExtension> ext(cls->Create(parent));
        ext->LoadFromStream(stream);
        Add(ext.release());
        if (!ReadByte(stream, b))
            return;
    }
    PutBack(stream);
}

// The class for the extension whose label stands at the stream position; the
// position is the same afterwards.
TGIFExtensionClass TGIFExtension::FindExtension(TGIFStream& stream)
{
    const int64_t start = stream.Position();
    uint8_t label;
    TGIFExtensionClass cls = nullptr;
    if (ReadByte(stream, label)) {
        cls = GetExtensionList().FindExt(label);
        // Each class may name a more specific one; stop when it names itself.
        while (cls) {
            TGIFExtensionClass sub = cls->FindSubExtension(cls, stream);
            if (sub == cls)
                break;
            cls = sub;
        }
    }
    stream.SetPosition(start);
    return cls;
}

TGIFExtensionClass TGIFExtension::FindSubExtension(TGIFExtensionClass self, TGIFStream&)
{
    return self;
}

// Application extension header after the label:
//   +----+--------------------+----------------+
//   | 0B | identifier, 8 bytes| auth code, 3   |  then data sub-blocks
//   +----+--------------------+----------------+
// The class comes from the application registry; an unregistered identifier,
// a block of 10 bytes or one longer than 11 is held as an unknown application
// extension. The stream position is kept, so asking again gives the same answer.
TGIFExtensionClass TGIFApplicationExtension::FindSubExtension(TGIFExtensionClass self, TGIFStream& stream)
{
    const int64_t start = stream.Position();
    TGIFExtensionClass result = self;
    uint8_t size;
    uint8_t ident[11];
    if (!ReadByte(stream, size)) {
        result = nullptr;
    } else if (size == 10) {
        result = stream.Read(ident, 10) == 10 ? &TGIFUnknownAppExtension::kClassRec : nullptr;
    } else if (size >= 11 && stream.Read(ident, 11) == 11) {
        TGIFApplicationRec rec;
        std::memcpy(rec.Identifier.data(), ident, 8);
        std::memcpy(rec.Authentication.data(), ident + 8, 3);
        TGIFExtensionClass found = size == 11 ? GetAppExtensionList().FindExt(rec) : nullptr;
        result = found ? found : &TGIFUnknownAppExtension::kClassRec;
    }
    stream.SetPosition(start);
    return result;
}

// "!" and the label, which must be this class's own.
void TGIFExtension::DoReadFromStream(TGIFStream& stream)
{
    uint8_t head[2];
    ReadCheck(stream, head, sizeof head);
    if (head[0] != kExtensionIntroducer)
        throw GIFException(GIFMsg::kBadExtensionIntroducer);
    if (head[1] != GetExtensionType())
        throw GIFException(GIFMsg::kExtensionLabelMismatch);
}

void TGIFExtension::LoadFromStream(TGIFStream& stream)
{
    DoReadFromStream(stream);
}

// Graphic control block after the label:
//   +----+--------+-------+-------------+---+   packed: 0x01 transparent,
//   | 04 | packed | delay | transparent | 0 |           0x02 user input,
//   |    |        | 16 LE | index       |   |           0x1C disposal
//   +----+--------+-------+-------------+---+
// A short block keeps the values of a new extension where bytes are missing.
void TGIFGraphicControlExtension::LoadFromStream(TGIFStream& stream)
{
    DoReadFromStream(stream);
    uint8_t block[6] = {4, 0, 0, 0, 0, 0};
    const size_t got = stream.Read(block, sizeof block);
    FGCExtension.BlockSize = block[0];
    FGCExtension.PackedFields = block[1];
    FGCExtension.DelayTime = GetLE16(block + 2);
    FGCExtension.TransparentColorIndex = block[4];
    FGCExtension.Terminator = block[5];
    if (got < sizeof block) {
        Warning(this, kWarn, GIFMsg::kPrematureEnd);
        return;
    }
    if (block[1] & 0x01)
        FSubImage->SetTransparent(true);
}

void TGIFCommentExtension::LoadFromStream(TGIFStream& stream)
{
    DoReadFromStream(stream);
    ReadStrings(stream, FText);
}

// Plain text block after the label, then the text as data sub-blocks:
//   +----+------+-----+-------+--------+-------+-------+----+----+
//   | 0C | left | top | width | height | cellW | cellH | fg | bg |   (16 LE each, bytes)
//   +----+------+-----+-------+--------+-------+-------+----+----+
void TGIFTextExtension::LoadFromStream(TGIFStream& stream)
{
    DoReadFromStream(stream);
    uint8_t block[13];
    ReadCheck(stream, block, sizeof block);
    FPlainTextExtension.BlockSize = block[0];
    FPlainTextExtension.Left = GetLE16(block + 1);
    FPlainTextExtension.Top = GetLE16(block + 3);
    FPlainTextExtension.Width = GetLE16(block + 5);
    FPlainTextExtension.Height = GetLE16(block + 7);
    FPlainTextExtension.CellWidth = block[9];
    FPlainTextExtension.CellHeight = block[10];
    FPlainTextExtension.TextFGColorIndex = block[11];
    FPlainTextExtension.TextBGColorIndex = block[12];
    ReadStrings(stream, FText);
}

// Block size, identifier and authentication code, then LoadData. A block of 10
// bytes (some old writers) reads the first data size byte into the last
// identifier byte and then again as a size. Bytes of a header longer than 11
// are kept as its tail, so the block is written back as it came and its data
// sub-blocks still start where they did.
void TGIFApplicationExtension::LoadFromStream(TGIFStream& stream)
{
    DoReadFromStream(stream);
    const uint8_t size = ReadByteOrZero(stream);
    if (size == 10)
        FIdent = TGIFApplicationRec{};
    if (size < 11 && size != 10)
        throw GIFException(GIFMsg::kBadAppBlockSize);
    uint8_t ident[11];
    ReadCheck(stream, ident, sizeof ident);
    std::memcpy(FIdent.Identifier.data(), ident, 8);
    std::memcpy(FIdent.Authentication.data(), ident + 8, 3);
    FHeaderTail.clear();
    if (size == 10) {
        PutBack(stream);
    } else if (size > 11) {
        FHeaderTail.resize(size - 11u);
        ReadCheck(stream, FHeaderTail.data(), FHeaderTail.size());
    }
    LoadData(stream);
}

// Looping sub-blocks: size, id, then by id & 7:
//   1: loop count, 16 LE (0 = for ever)      2: buffer size, 32 LE
// Other ids and what is left of a sub-block are passed over.
void TGIFAppExtNSLoop::LoadData(TGIFStream& stream)
{
    for (;;) {
        const uint8_t size = ReadByteOrZero(stream);
        if (size == 0)
            return;
        const uint8_t id = ReadByteOrZero(stream);
        int left = size - 1;
        uint8_t value[4];
        if ((id & 7) == 1) {
            if (left < 2)
                throw GIFException(GIFMsg::kInvalidData);
            ReadCheck(stream, value, 2);
            FLoops = GetLE16(value);
            left -= 2;
        } else if ((id & 7) == 2) {
            if (left < 4)
                throw GIFException(GIFMsg::kInvalidData);
            ReadCheck(stream, value, 4);
            FBufferSize = GetLE32(value);
            left -= 4;
        }
        Skip(stream, left);
    }
}

// Data sub-blocks kept as they are, so that writing reproduces them.
void TGIFUnknownAppExtension::LoadData(TGIFStream& stream)
{
    FBlocks.clear();
    uint8_t size;
    while (ReadByte(stream, size) && size != 0) {
        PutBack(stream);
        auto block = std::make_unique<TGIFBlock>();
        block->LoadFromStream(stream);
        FBlocks.push_back(std::move(block));
    }
}

// Size byte (0 at the end of the stream) and that many bytes.
void TGIFBlock::LoadFromStream(TGIFStream& stream)
{
    const uint8_t size = ReadByteOrZero(stream);
    FData.resize(size);
    if (size)
        ReadCheck(stream, FData.data(), size);
}
