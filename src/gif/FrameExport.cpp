// Frame -> bitmap conversion and the palettes used for drawing.
// Placeholder until the export lands: rendering raises; cache handling works.
#include "GIFImage.h"

namespace {
[[noreturn]] void NotBuilt() { throw GIFException(GIFMsg::NotBuilt); }
}  // namespace

TBitmap* TGIFSubImage::GetBitmap() { NotBuilt(); }
bool TGIFSubImage::HasMask() { NotBuilt(); }
HPalette TGIFSubImage::GetPalette() { NotBuilt(); }
TBitmap* TGIFSubImage::DoGetBitmap() { NotBuilt(); }
TBitmap* TGIFSubImage::DoGetDitherBitmap() { NotBuilt(); }
void TGIFSubImage::AssignTo(TBitmap&) { NotBuilt(); }

void TGIFSubImage::SetPalette(HPalette Value) {
  if (Value == FPalette) return;
  FPalette = std::move(Value);
  if (FBitmap && FBitmap->Palette() != FPalette) {
    FreeBitmap();
    if (FImage) {
      FImage->PaletteReplaced = true;
      FImage->Changed(FImage);
    }
  }
}

void TGIFSubImage::FreeBitmap() { FBitmap.reset(); }

void TGIFSubImage::FreeMask() {
  FMask.reset();
  FNeedMask = true;
}

TBitmap* TGIFImage::GetBitmap() { NotBuilt(); }
HPalette TGIFImage::GetPalette() { NotBuilt(); }

void TGIFImage::SetPalette(HPalette Value) {
  if (Value == FGlobalPalette) return;
  FGlobalPalette = std::move(Value);
  if (FBitmap && FBitmap->Palette() != FGlobalPalette) {
    FBitmap.reset();
    PaletteReplaced = true;
    Changed(this);
  }
}
