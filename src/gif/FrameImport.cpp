// Bitmap -> frame conversion.
// Placeholder until the import lands: conversions raise; the trivial members work.
#include "GIFImage.h"

namespace {
[[noreturn]] void NotBuilt() { throw GIFException(GIFMsg::NotBuilt); }
}  // namespace

void TGIFSubImage::Assign(std::nullptr_t) { Clear(); }
void TGIFSubImage::Assign(const TGIFSubImage*) { NotBuilt(); }
void TGIFSubImage::Assign(const TBitmap*) { NotBuilt(); }
int TGIFImage::Add(const TBitmap&) { NotBuilt(); }

void TGIFColorMap::ImportDIBColors(const TBitmap& Bitmap) {
  ImportPalette(Bitmap.Palette());
}
