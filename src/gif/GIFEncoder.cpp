// Common encoder work: sub-block packing, bit packing, scan order, the compress frame.
#include <exception>

#include "GIFEncoder.h"

// --- sub-block writer --------------------------------------------------------------------------

//  +--------+---------------------+
//  | length | length bytes (1-255) |   repeated; a full buffer goes out at once
//  +--------+---------------------+
TSubBlockWriter::~TSubBlockWriter()
{
    if (!FOutputDirty)
        return;
    if (std::uncaught_exceptions() > 0) {
        try {
            FlushBuffer();
        } catch (...) {
        }  // an error is already on its way out
    } else {
        FlushBuffer();
    }
}

size_t TSubBlockWriter::Write(const void* Buffer, size_t Count)
{
    const auto* P = static_cast<const uint8_t*>(Buffer);
    for (size_t i = 0; i < Count; ++i)
        WriteByte(P[i]);
    FOutputDirty = true;
    return Count;
}

void TSubBlockWriter::FlushBuffer()
{
    if (FBufferCount > 1) {
        FBuffer[0] = uint8_t(FBufferCount - 1);
        FStream.WriteBuffer(FBuffer.data(), size_t(FBufferCount));
    }
    FBufferCount = 1;
    FOutputDirty = false;
}

// --- encoder base ------------------------------------------------------------------------------

//  +------------------+-------------+------+
//  | minimum code size | sub-blocks  | 0x00 |
//  +------------------+-------------+------+
void TGIFEncoder::Compress(TGIFStream& Stream, int BitsPerPixel, int MaxColor, const uint8_t* Data,
                           bool Interlace, int Width, int Height)
{
    FStream = &Stream;
    FMaxColor = MaxColor;
    FData = Data;
    FInterlace = Interlace;
    FWidth = Width;
    FHeight = Height;
    FBitsPerPixel = BitsPerPixel < 2 ? 2 : BitsPerPixel;
    FInitialBitsPerCode = FBitsPerPixel + 1;
    Stream.WriteByte(uint8_t(FBitsPerPixel));

    FBitsPerCode = FInitialBitsPerCode;
    FMaxCode = (1 << FBitsPerCode) - 1;
    FClearCode = 1 << FBitsPerPixel;
    FEOFCode = FClearCode + 1;
    FBaseCode = FClearCode + 2;
    FOutputBucket = 0;
    FOutputBits = 0;
    FPixelsLeft = Interlace ? Width : int64_t(Width) * Height;
    FRow = 0;
    FPass = 0;
    FDone = false;
    {
        TSubBlockWriter Writer(Stream);
        FWriter = &Writer;
        if (Data && Width > 0 && Height > 0)
            DoCompress();
        Output(FEOFCode);
        FWriter = nullptr;
    }
    Stream.WriteByte(0);
}

void TGIFEncoder::Output(int Value)
{
    PutBits(Value, FBitsPerCode);
}

void TGIFEncoder::ColorError()
{
    throw GIFException(GIFMsg::UnknownColor);
}

// A maximum over the stretch (vectorised by the compiler) spares the per-pixel test.
const uint8_t* TGIFEncoder::FirstInvalid(const uint8_t* First, const uint8_t* Last) const
{
    if (FMaxColor > 255)
        return Last;
    uint8_t Max = 0;
    for (const uint8_t* P = First; P < Last; ++P)
        Max = *P > Max ? *P : Max;
    if (Max < FMaxColor)
        return Last;
    while (First < Last && *First < FMaxColor)
        ++First;
    return First;
}

// Interlaced frames are visited in the four passes (every 8th row from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1). A pass that has no row inside the frame is skipped, so
// frames of 1 to 4 rows lose no rows.
bool TGIFEncoder::NextSegment(const uint8_t*& First, const uint8_t*& Last)
{
    if (FDone)
        return false;
    if (!FInterlace) {
        First = FData;
        Last = FData + FPixelsLeft;
        FDone = true;
        return true;
    }
    static constexpr int Start[4] = {0, 4, 2, 1};
    static constexpr int Step[4] = {8, 8, 4, 2};
    while (FRow >= FHeight) {
        if (++FPass > 3) {
            FDone = true;
            return false;
        }
        FRow = Start[FPass];
    }
    First = FData + size_t(FRow) * size_t(FWidth);
    Last = First + FWidth;
    FRow += Step[FPass];
    return true;
}
