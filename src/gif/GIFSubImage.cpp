// One frame: bounds, index buffer, descriptor output and pixel-data compression.
#include <algorithm>

#include "GIFBytes.h"
#include "GIFEncoder.h"
#include "GIFImage.h"

namespace {
// The descriptor holds 16-bit values; anything else would be written truncated.
void CheckDimension(int Value)
{
    if (Value < 0 || Value > 0xFFFF)
        throw GIFException(GIFMsg::ImageDimensions);
}

// Whoever reads the pixels goes by the descriptor; one changed through ImageDescriptor()
// without the buffer would have them read past its end.
void CheckPixelBuffer(const TGIFSubImage& Frame)
{
    if (Frame.DataSize() != 0 && Frame.DataSize() != size_t(Frame.Width()) * size_t(Frame.Height()))
        throw GIFException(GIFMsg::PixelDataSize);
}
}  // namespace

TGIFSubImage::TGIFSubImage(TGIFImage* Image)
    : TGIFItem(Image)
    , FLocalPalette(std::make_unique<TGIFLocalColorMap>(this))
    , FExtensions(std::make_unique<TGIFExtensionList>(Image))
{
}

TGIFSubImage::~TGIFSubImage()
{
    if (FImage)
        FImage->Images().Remove(this);
    FExtensions->Clear();  // while this frame is intact: a graphic control extension updates it
}

TRect TGIFSubImage::GetBounds() const
{
    return TRect{Left(), Top(), Left() + Width(), Top() + Height()};
}

void TGIFSubImage::SetLeft(int Value)
{
    DoSetBounds(Value, Top(), Width(), Height());
}
void TGIFSubImage::SetTop(int Value)
{
    DoSetBounds(Left(), Value, Width(), Height());
}
void TGIFSubImage::SetWidth(int Value)
{
    DoSetBounds(Left(), Top(), Value, Height());
}
void TGIFSubImage::SetHeight(int Value)
{
    DoSetBounds(Left(), Top(), Width(), Value);
}

// Refusals come before any change; a frame of a document must fit a screen of 16-bit size.
void TGIFSubImage::DoSetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    for (int V : {ALeft, ATop, AWidth, AHeight})
        CheckDimension(V);
    if (FImage) {
        CheckDimension(ALeft + AWidth);
        CheckDimension(ATop + AHeight);
    }
    const bool SizeChanged = AWidth != Width() || AHeight != Height();
    FImageDescriptor.Left = uint16_t(ALeft);
    FImageDescriptor.Top = uint16_t(ATop);
    FImageDescriptor.Width = uint16_t(AWidth);
    FImageDescriptor.Height = uint16_t(AHeight);
    if (SizeChanged) {
        FreeBitmap();
        FreeMask();
        NewImage();
    }
    if (!FImage)
        return;
    bool Warned = false;
    if (FImage->GetWidth() < ALeft + AWidth) {
        if (FImage->GetWidth() >= 1) {
            Warning(this, 1, GIFMsg::ImageWidth);
            Warned = true;
        }
        FImage->SetWidth(ALeft + AWidth);
    }
    if (FImage->GetHeight() < ATop + AHeight) {
        if (FImage->GetHeight() > 0) {
            Warning(this, 1, GIFMsg::ImageHeight);
            Warned = true;
        }
        FImage->SetHeight(ATop + AHeight);
    }
    if (Warned)
        Warning(this, 1, GIFMsg::ImageSize);
}

bool TGIFSubImage::GetEmpty() const
{
    return FData.empty() || Width() == 0 || Height() == 0;
}

void TGIFSubImage::NewImage()
{
    FreeImage();
    const size_t Size = size_t(Width()) * size_t(Height());
    if (Size > 0)
        FData.assign(Size, 0);
}

void TGIFSubImage::FreeImage()
{
    std::vector<uint8_t>().swap(FData);
}

void TGIFSubImage::NeedImage()
{
    if (FData.empty())
        NewImage();
    if (FData.empty())
        throw GIFException(GIFMsg::EmptyImage);
    CheckPixelBuffer(*this);
}

uint8_t* TGIFSubImage::GetScanline(int Y)
{
    if (Y < 0 || Y >= Height())
        throw GIFException(GIFMsg::BadPixelCoordinates);
    NeedImage();
    return FData.data() + size_t(Y) * size_t(Width());
}

uint8_t TGIFSubImage::GetPixel(int X, int Y)
{
    if (X < 0 || X >= Width() || Y < 0 || Y >= Height())
        throw GIFException(GIFMsg::BadPixelCoordinates);
    return GetScanline(Y)[X];
}

void TGIFSubImage::SetInterlaced(bool Value)
{
    if (Value)
        FImageDescriptor.PackedFields |= idInterlaced;
    else
        FImageDescriptor.PackedFields &= uint8_t(~idInterlaced);
}

int TGIFSubImage::GetBitsPerPixel() const
{
    return FLocalPalette->GetBitsPerPixel();
}

TGIFColorMap* TGIFSubImage::GetActiveColorMap()
{
    if (FLocalPalette->Count() == 0 && FImage && FImage->GlobalColorMap().Count() > 0)
        return &FImage->GlobalColorMap();
    return FLocalPalette.get();
}

void TGIFSubImage::Clear()
{
    FreeImage();
    FreeBitmap();
    FreeMask();
    FPalette.reset();
    FLocalPalette->Clear();
    FExtensions->Clear();
    FImageDescriptor = TImageDescriptor{};
    FTransparent = false;
    FGCE = nullptr;
}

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

TGIFVersion TGIFSubImage::GetVersion() const
{
    return (FLocalPalette->Sorted() || FExtensions->Count() > 0) ? gv89a : gv87a;
}

//  extensions, in list order
//  +------+------+-----+-------+--------+-----------------+
//  | 0x2C | left | top | width | height | packed          |   image descriptor
//  |      | 16 LE| 16 LE| 16 LE | 16 LE | L I S 00 TTT    |
//  +------+------+-----+-------+--------+-----------------+
//  local table (3 x 2^(TTT+1) bytes) when L is set
//  pixel data: minimum code size, data sub-blocks, 0x00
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

// Without a local table the document's depth decides, and every index below 2^depth is valid;
// when the indices fit a smaller depth, that depth gives shorter codes.
void TGIFSubImage::Compress(TGIFStream& Stream)
{
    CheckPixelBuffer(*this);
    int BitsPerPixel, MaxColor;
    if (FLocalPalette->Count() > 0) {
        BitsPerPixel = FLocalPalette->GetBitsPerPixel();
        MaxColor = FLocalPalette->Count();
    } else {
        BitsPerPixel = FImage ? FImage->GetBitsPerPixel() : 0;
        if (FImage && FImage->Header().ColorMap().Count() > 0 && !FData.empty()) {
            const int Highest = *std::max_element(FData.begin(), FData.end());
            int Bits = 1;
            while ((1 << Bits) <= Highest)
                ++Bits;
            BitsPerPixel = std::min(BitsPerPixel, Bits);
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
