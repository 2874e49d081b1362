// The header (signature, logical screen descriptor, global colour table) and the trailer.
#pragma once

#include <memory>

#include "GIFColorMap.h"
#include "GIFList.h"

// Owns its global colour map for its whole life; the map is created with the header as its owner
// and is never replaced, so the references ColorMap returns stay valid.
class TGIFHeader : public TGIFItem {
public:
    explicit TGIFHeader(TGIFImage* image);
    ~TGIFHeader() override;

    void Assign(const TGIFHeader& source);
    void Assign(const TGIFColorMap& source);
    void Clear();
    void Prepare();
    TGIFVersion GetVersion() const override;
    TColor GetBackgroundColor();
    void SaveToStream(TGIFStream& stream) override;
    void LoadFromStream(TGIFStream& stream) override;

    TLogicalScreenDescriptor& ScreenDescriptor() { return FLogicalScreenDescriptor; }
    const TLogicalScreenDescriptor& ScreenDescriptor() const { return FLogicalScreenDescriptor; }
    TGIFColorMap& ColorMap() { return *FColorMap; }
    const TGIFColorMap& ColorMap() const { return *FColorMap; }
    int Width() const { return FLogicalScreenDescriptor.ScreenWidth; }
    int Height() const { return FLogicalScreenDescriptor.ScreenHeight; }
    // The value is cut to 16 bits, so 70000 becomes 4464; TGIFImage::SetWidth checks the range
    // before calling.
    void SetWidth(int value) { FLogicalScreenDescriptor.ScreenWidth = uint16_t(value); }
    void SetHeight(int value) { FLogicalScreenDescriptor.ScreenHeight = uint16_t(value); }
    // This is an index into the global colour table; GetBackgroundColor looks it up there.
    uint8_t BackgroundColorIndex() const { return FLogicalScreenDescriptor.BackgroundColorIndex; }
    void SetBackgroundColorIndex(uint8_t value) { FLogicalScreenDescriptor.BackgroundColorIndex = value; }
    uint8_t AspectRatio() const { return FLogicalScreenDescriptor.AspectRatio; }
    void SetAspectRatio(uint8_t value) { FLogicalScreenDescriptor.AspectRatio = value; }

private:
    TLogicalScreenDescriptor FLogicalScreenDescriptor;
    std::unique_ptr<TGIFColorMap> FColorMap;
};

// The trailer has no data of its own, only its single marker byte.
class TGIFTrailer : public TGIFItem {
public:
    using TGIFItem::TGIFItem;
    void SaveToStream(TGIFStream& stream) override;
    void LoadFromStream(TGIFStream& stream) override;
};
