// One frame: bounds, index buffer, table and version; reading and writing it are in
// GIFReader.cpp and GIFWriter.cpp.
#include "GIFSubImage.h"

#include "GIFImage.h"

namespace {
// The descriptor holds 16-bit values; anything else would be written truncated.
void CheckDimension(int value)
{
    // The allowed range is 0 to 65535.
    if (value < 0 || value > 0xFFFF)
        throw GIFException(GIFMsg::kImageDimensions);
}
}  // namespace

// Whoever reads the pixels goes by the descriptor; one changed through ImageDescriptor()
// without the buffer would have them read past its end.
void CheckPixelBuffer(const TGIFSubImage& frame)
{
    // An empty buffer passes, since its pixels are not made yet and NeedImage will make them.
    // Example: a 10 x 20 frame holding 150 bytes raises.
    if (frame.DataSize() != 0 && frame.DataSize() != size_t(frame.Width()) * size_t(frame.Height()))
        throw GIFException(GIFMsg::kPixelDataSize);
}

TGIFSubImage::TGIFSubImage(TGIFImage* image)
    : TGIFItem(image)
    , FLocalPalette(std::make_unique<TGIFColorMap>(this))
    , FExtensions(std::make_unique<TGIFExtensionList>(image))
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

void TGIFSubImage::SetLeft(int value)
{
    DoSetBounds(value, Top(), Width(), Height());
}
void TGIFSubImage::SetTop(int value)
{
    DoSetBounds(Left(), value, Width(), Height());
}
void TGIFSubImage::SetWidth(int value)
{
    DoSetBounds(Left(), Top(), value, Height());
}
void TGIFSubImage::SetHeight(int value)
{
    DoSetBounds(Left(), Top(), Width(), value);
}

// Refusals come before any change; a frame of a document must fit a screen of 16-bit size.
void TGIFSubImage::DoSetBounds(int aLeft, int aTop, int aWidth, int aHeight)
{
    for (int v : {aLeft, aTop, aWidth, aHeight})
        CheckDimension(v);
    // Any bounds change drops the kept coded pixels, because they were coded for the old
    // descriptor. This holds even when the new values equal the old ones.
    FCodedPixels.clear();
    if (FImage) {
        // Inside a document the right and bottom edges must also fit 16 bits. Example: Left 65000
        // with Width 1000 gives 66000 and is refused.
        CheckDimension(aLeft + aWidth);
        CheckDimension(aTop + aHeight);
    }
    const bool sizeChanged = aWidth != Width() || aHeight != Height();
    FImageDescriptor.Left = uint16_t(aLeft);
    FImageDescriptor.Top = uint16_t(aTop);
    FImageDescriptor.Width = uint16_t(aWidth);
    FImageDescriptor.Height = uint16_t(aHeight);
    // A pure move keeps the pixels. A new size drops the bitmap and mask and makes a zeroed index
    // buffer of the new size.
    if (sizeChanged) {
        FreeBitmap();
        FreeMask();
        NewImage();
    }
    if (!FImage)
        return;
    bool warned = false;
    // The document's screen grows to contain the frame. It warns only when the screen already had
    // a size, so a screen of 0 is set silently, and either warning is followed by a general size
    // warning.
    if (FImage->GetWidth() < aLeft + aWidth) {
        if (FImage->GetWidth() >= 1) {
            Warning(this, 1, GIFMsg::kImageWidth);
            warned = true;
        }
        FImage->SetWidth(aLeft + aWidth);
    }
    if (FImage->GetHeight() < aTop + aHeight) {
        if (FImage->GetHeight() > 0) {
            Warning(this, 1, GIFMsg::kImageHeight);
            warned = true;
        }
        FImage->SetHeight(aTop + aHeight);
    }
    if (warned)
        Warning(this, 1, GIFMsg::kImageSize);
}

bool TGIFSubImage::GetEmpty() const
{
    return FData.empty() || Width() == 0 || Height() == 0;
}

void TGIFSubImage::NewImage()
{
    FreeImage();
    // The product is taken in size_t, so 65535 x 65535 cannot overflow int. A zero width or height
    // leaves FData empty.
    const size_t size = size_t(Width()) * size_t(Height());
    if (size > 0)
        FData.assign(size, 0);
}

void TGIFSubImage::FreeImage()
{
    // Swapping with an empty vector releases the memory, which clear() would keep.
    decltype(FData)().swap(FData);
    std::vector<uint8_t>().swap(FCodedPixels);
}

void TGIFSubImage::NeedImage()
{
    // Pixels are made on first need. A frame of zero width or height stays empty and raises, and
    // the final check catches a descriptor edited without its buffer.
    if (FData.empty())
        NewImage();
    if (FData.empty())
        throw GIFException(GIFMsg::kEmptyImage);
    CheckPixelBuffer(*this);
}

uint8_t* TGIFSubImage::GetScanline(int y)
{
    // Coordinates are checked before NeedImage, so a bad row never allocates pixels.
    if (y < 0 || y >= Height())
        throw GIFException(GIFMsg::kBadPixelCoordinates);
    NeedImage();
    return FData.data() + size_t(y) * size_t(Width());
}

uint8_t TGIFSubImage::GetPixel(int x, int y)
{
    if (x < 0 || x >= Width() || y < 0 || y >= Height())
        throw GIFException(GIFMsg::kBadPixelCoordinates);
    return GetScanline(y)[x];
}

void TGIFSubImage::SetInterlaced(bool value)
{
    if (value)
        FImageDescriptor.PackedFields |= kImageInterlaced;
    else
        FImageDescriptor.PackedFields &= uint8_t(~kImageInterlaced);
}

int TGIFSubImage::GetBitsPerPixel() const
{
    return FLocalPalette->GetBitsPerPixel();
}

TGIFColorMap* TGIFSubImage::GetActiveColorMap()
{
    // The local table is used when it has entries. Otherwise the document's global table is used
    // if it has any, and an empty local table is returned when neither has entries.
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
    // The graphic control extension is only forgotten here, not deleted: it is owned through
    // FExtensions, which was cleared above.
    FGCE = nullptr;
}

TGIFVersion TGIFSubImage::GetVersion() const
{
    // A sorted local table or any extension makes the frame GIF89a; otherwise it stays GIF87a.
    return (FLocalPalette->Sorted() || FExtensions->Count() > 0) ? TGIFVersion::GIF89a : TGIFVersion::GIF87a;
}
