// The header (signature, logical screen descriptor, global colour table) and the trailer.
#pragma once

#include <memory>

#include "GIFColorMap.h"
#include "GIFList.h"

class TGIFHeader : public TGIFItem {
public:
    explicit TGIFHeader(TGIFImage* Image);
    ~TGIFHeader() override;

    void Assign(const TGIFHeader& Source);
    void Assign(const TGIFColorMap& Source);
    void Clear();
    void Prepare();
    TGIFVersion GetVersion() const override;
    TColor GetBackgroundColor();
    void SaveToStream(TGIFStream& Stream) override;
    void LoadFromStream(TGIFStream& Stream) override;

    TLogicalScreenDescriptor& ScreenDescriptor() { return FLogicalScreenDescriptor; }
    const TLogicalScreenDescriptor& ScreenDescriptor() const { return FLogicalScreenDescriptor; }
    TGIFColorMap& ColorMap() { return *FColorMap; }
    const TGIFColorMap& ColorMap() const { return *FColorMap; }
    int Width() const { return FLogicalScreenDescriptor.ScreenWidth; }
    int Height() const { return FLogicalScreenDescriptor.ScreenHeight; }
    void SetWidth(int Value) { FLogicalScreenDescriptor.ScreenWidth = uint16_t(Value); }
    void SetHeight(int Value) { FLogicalScreenDescriptor.ScreenHeight = uint16_t(Value); }
    uint8_t BackgroundColorIndex() const { return FLogicalScreenDescriptor.BackgroundColorIndex; }
    void SetBackgroundColorIndex(uint8_t Value) { FLogicalScreenDescriptor.BackgroundColorIndex = Value; }
    uint8_t AspectRatio() const { return FLogicalScreenDescriptor.AspectRatio; }
    void SetAspectRatio(uint8_t Value) { FLogicalScreenDescriptor.AspectRatio = Value; }

private:
    TLogicalScreenDescriptor FLogicalScreenDescriptor;
    std::unique_ptr<TGIFColorMap> FColorMap;
};

class TGIFTrailer : public TGIFItem {
public:
    using TGIFItem::TGIFItem;
    void SaveToStream(TGIFStream& Stream) override;
    void LoadFromStream(TGIFStream& Stream) override;
};
