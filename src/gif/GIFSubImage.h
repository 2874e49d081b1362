// One frame: descriptor, local colour table, extensions, colour indices and the bitmaps
// rendered from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "GIFBitmap.h"
#include "GIFColorMap.h"
#include "GIFList.h"

class TGIFGraphicControlExtension;
class TGIFImage;

// An allocator whose resize leaves new elements uninitialised: the decoder writes every pixel
// of a frame, so clearing them first would be one more pass over the frame for nothing.
template <class T>
struct TDefaultInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = TDefaultInitAllocator<U>;
    };
    TDefaultInitAllocator() = default;
    template <class U>
    TDefaultInitAllocator(const TDefaultInitAllocator<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* where) noexcept
    {
        ::new (static_cast<void*>(where)) U;
    }
    template <class U, class... TArgs>
    void construct(U* where, TArgs&&... args)
    {
        ::new (static_cast<void*>(where)) U(std::forward<TArgs>(args)...);
    }
};

// Bytes that are written before they are read.
using TByteBuffer = std::vector<uint8_t, TDefaultInitAllocator<uint8_t>>;

class TGIFSubImage : public TGIFItem {
public:
    explicit TGIFSubImage(TGIFImage* image);
    ~TGIFSubImage() override;  // takes itself out of the document's frame list

    // Bounds.
    TRect GetBounds() const;
    int Left() const { return FImageDescriptor.Left; }
    int Top() const { return FImageDescriptor.Top; }
    int Width() const { return FImageDescriptor.Width; }
    int Height() const { return FImageDescriptor.Height; }
    void SetLeft(int value);
    void SetTop(int value);
    void SetWidth(int value);
    void SetHeight(int value);
    void SetBounds(int left, int top, int width, int height) { DoSetBounds(left, top, width, height); }
    void DoSetBounds(int left, int top, int width, int height);

    // Pixels: one colour index per pixel, rows from the top.
    bool GetEmpty() const;
    void NewImage();
    void FreeImage();
    void NeedImage();
    uint8_t* GetScanline(int y);
    uint8_t GetPixel(int x, int y);
    uint8_t* Data() { return FData.empty() ? nullptr : FData.data(); }
    const uint8_t* Data() const { return FData.empty() ? nullptr : FData.data(); }
    size_t DataSize() const { return FData.size(); }
    // The pixels as another writer coded them (minimum code size, data sub-blocks, the 0 that
    // ends them), written as they are instead of being coded again: a file's frame kept as it
    // was read. For pixels that no longer change; new or freed pixels and new bounds drop it.
    void KeepCodedPixels(std::vector<uint8_t> coded) { FCodedPixels = std::move(coded); }
    const std::vector<uint8_t>& CodedPixels() const { return FCodedPixels; }

    bool GetInterlaced() const { return (FImageDescriptor.PackedFields & kImageInterlaced) != 0; }
    void SetInterlaced(bool value);
    int GetBitsPerPixel() const;
    int GetColorResolution() const { return GetBitsPerPixel() - 1; }
    TGIFColorMap* GetActiveColorMap();

    void Clear();  // empty frame: no pixels, table, extensions or caches; descriptor reset
    void Prepare();
    void Compress(TGIFStream& stream);
    void Decompress(TGIFStream& stream);
    TGIFVersion GetVersion() const override;
    void SaveToStream(TGIFStream& stream) override;
    void LoadFromStream(TGIFStream& stream) override;

    // Conversion to and from bitmaps.
    void Assign(std::nullptr_t);
    void Assign(const TGIFSubImage* source);
    void Assign(const TBitmap* source);
    void AssignTo(TBitmap& dest);
    TBitmap* GetBitmap();
    bool HasMask();
    TSharedPalette GetPalette();
    void SetPalette(TSharedPalette value);
    void FreeBitmap();
    void FreeMask();
    TBitmap* DoGetBitmap();
    TBitmap* DoGetDitherBitmap();

    TGIFColorMap& ColorMap() { return *FLocalPalette; }
    const TGIFColorMap& ColorMap() const { return *FLocalPalette; }
    TGIFExtensionList& Extensions() { return *FExtensions; }
    const TGIFExtensionList& Extensions() const { return *FExtensions; }
    TImageDescriptor& ImageDescriptor() { return FImageDescriptor; }
    const TImageDescriptor& ImageDescriptor() const { return FImageDescriptor; }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value) { FTransparent = value; }
    TGIFGraphicControlExtension* GraphicControlExtension() const { return FGCE; }
    void SetGraphicControlExtension(TGIFGraphicControlExtension* value) { FGCE = value; }
    TBitmap* CachedBitmap() const { return FBitmap.get(); }
    TBitmap* MaskHandle() const { return FMask.get(); }
    bool MaskPending() const { return FNeedMask; }

protected:
    friend class TGIFGraphicControlExtension;
    friend class TGIFImage;
    std::unique_ptr<TBitmap> FBitmap;  // the frame rendered, made on first use
    std::unique_ptr<TBitmap> FMask;    // transparency mask, made on first use
    bool FNeedMask = true;             // the mask must be made again
    TSharedPalette FPalette;
    TByteBuffer FData;  // colour indices, row by row
    std::vector<uint8_t> FCodedPixels;
    std::unique_ptr<TGIFColorMap> FLocalPalette;
    TImageDescriptor FImageDescriptor;
    std::unique_ptr<TGIFExtensionList> FExtensions;
    bool FTransparent = false;
    TGIFGraphicControlExtension* FGCE = nullptr;  // owned through FExtensions
};

// "Image dimensions do not match the pixel data" when the frame holds pixels, but not width x
// height of them (its descriptor was changed through ImageDescriptor()).
void CheckPixelBuffer(const TGIFSubImage& frame);
