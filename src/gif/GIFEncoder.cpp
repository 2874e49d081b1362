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

size_t TSubBlockWriter::Write(const void* buffer, size_t count)
{
    const auto* p = static_cast<const uint8_t*>(buffer);
    for (size_t i = 0; i < count; ++i)
        WriteByte(p[i]);
    FOutputDirty = true;
    return count;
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
void TGIFEncoder::Compress(TGIFStream& stream, int bitsPerPixel, int maxColor, const uint8_t* data,
                           bool interlace, int width, int height)
{
    FStream = &stream;
    FMaxColor = maxColor;
    FData = data;
    FInterlace = interlace;
    FWidth = width;
    FHeight = height;
    FBitsPerPixel = bitsPerPixel < 2 ? 2 : bitsPerPixel;
    FInitialBitsPerCode = FBitsPerPixel + 1;
    stream.WriteByte(uint8_t(FBitsPerPixel));

    FBitsPerCode = FInitialBitsPerCode;
    FMaxCode = (1 << FBitsPerCode) - 1;
    FClearCode = 1 << FBitsPerPixel;
    FEOFCode = FClearCode + 1;
    FBaseCode = FClearCode + 2;
    FOutputBucket = 0;
    FOutputBits = 0;
    FPixelsLeft = interlace ? width : int64_t(width) * height;
    FRow = 0;
    FPass = 0;
    FDone = false;
    {
        TSubBlockWriter writer(stream);
        FWriter = &writer;
        if (data && width > 0 && height > 0)
            DoCompress();
        Output(FEOFCode);
        FWriter = nullptr;
    }
    stream.WriteByte(0);
}

void TGIFEncoder::Output(int value)
{
    PutBits(value, FBitsPerCode);
}

void TGIFEncoder::ColorError()
{
    throw GIFException(GIFMsg::kUnknownColor);
}

// A maximum over the stretch (vectorised by the compiler) spares the per-pixel test.
const uint8_t* TGIFEncoder::FirstInvalid(const uint8_t* first, const uint8_t* last) const
{
    if (FMaxColor > 255)
        return last;
    uint8_t max = 0;
    for (const uint8_t* p = first; p < last; ++p)
        max = *p > max ? *p : max;
    if (max < FMaxColor)
        return last;
    while (first < last && *first < FMaxColor)
        ++first;
    return first;
}

// Interlaced frames are visited in the four passes (every 8th row from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1). A pass that has no row inside the frame is skipped, so
// frames of 1 to 4 rows lose no rows.
bool TGIFEncoder::NextSegment(const uint8_t*& first, const uint8_t*& last)
{
    if (FDone)
        return false;
    if (!FInterlace) {
        first = FData;
        last = FData + FPixelsLeft;
        FDone = true;
        return true;
    }
    static constexpr int kStart[4] = {0, 4, 2, 1};
    static constexpr int kStep[4] = {8, 8, 4, 2};
    while (FRow >= FHeight) {
        if (++FPass > 3) {
            FDone = true;
            return false;
        }
        FRow = kStart[FPass];
    }
    first = FData + size_t(FRow) * size_t(FWidth);
    last = first + FWidth;
    FRow += kStep[FPass];
    return true;
}
