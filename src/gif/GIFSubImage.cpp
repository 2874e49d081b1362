// One frame: bounds, index buffer, table and version; reading and writing it are in
// GIFReader.cpp and GIFWriter.cpp.
#include "GIFSubImage.h"

#include "GIFImage.h"

namespace {
// The descriptor holds 16-bit values; anything else would be written truncated.
void CheckDimension(int Value)
{
    if (Value < 0 || Value > 0xFFFF)
        throw GIFException(GIFMsg::ImageDimensions);
}
}  // namespace

// Whoever reads the pixels goes by the descriptor; one changed through ImageDescriptor()
// without the buffer would have them read past its end.
void CheckPixelBuffer(const TGIFSubImage& Frame)
{
    if (Frame.DataSize() != 0 && Frame.DataSize() != size_t(Frame.Width()) * size_t(Frame.Height()))
        throw GIFException(GIFMsg::PixelDataSize);
}

TGIFSubImage::TGIFSubImage(TGIFImage* Image)
    : TGIFItem(Image)
    , FLocalPalette(std::make_unique<TGIFColorMap>(this))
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
    FCodedPixels.clear();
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
    decltype(FData)().swap(FData);
    std::vector<uint8_t>().swap(FCodedPixels);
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

TGIFVersion TGIFSubImage::GetVersion() const
{
    return (FLocalPalette->Sorted() || FExtensions->Count() > 0) ? gv89a : gv87a;
}
