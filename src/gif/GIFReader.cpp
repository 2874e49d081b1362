// Reading GIF data into the document, and the extension registries.
// Placeholder until the reader lands: every entry point raises.
#include "GIFImage.h"

namespace {
[[noreturn]] void NotBuilt() { throw GIFException(GIFMsg::NotBuilt); }
}  // namespace

void ReadCheck(TGIFStream&, void*, size_t) { NotBuilt(); }
void ReadStrings(TGIFStream&, std::vector<std::string>&) { NotBuilt(); }

void TGIFItem::LoadFromFile(const std::string&) { NotBuilt(); }
void TGIFImageList::LoadFromStream(TGIFStream&, TGIFImage*) { NotBuilt(); }
void TGIFExtensionList::LoadFromStream(TGIFStream&, TGIFSubImage*) { NotBuilt(); }
void TGIFColorMap::LoadFromStream(TGIFStream&, int) { NotBuilt(); }
void TGIFHeader::LoadFromStream(TGIFStream&) { NotBuilt(); }
void TGIFTrailer::LoadFromStream(TGIFStream&) { NotBuilt(); }
void TGIFSubImage::LoadFromStream(TGIFStream&) { NotBuilt(); }
void TGIFSubImage::Decompress(TGIFStream&) { NotBuilt(); }

void TGIFExtension::LoadFromStream(TGIFStream&) { NotBuilt(); }
void TGIFExtension::DoReadFromStream(TGIFStream&) { NotBuilt(); }
TGIFExtensionClass TGIFExtension::FindExtension(TGIFStream&) { NotBuilt(); }
TGIFExtensionClass TGIFExtension::FindSubExtension(TGIFExtensionClass, TGIFStream&) { NotBuilt(); }
void TGIFGraphicControlExtension::LoadFromStream(TGIFStream&) { NotBuilt(); }
void TGIFCommentExtension::LoadFromStream(TGIFStream&) { NotBuilt(); }
void TGIFTextExtension::LoadFromStream(TGIFStream&) { NotBuilt(); }
void TGIFApplicationExtension::LoadFromStream(TGIFStream&) { NotBuilt(); }
TGIFExtensionClass TGIFApplicationExtension::FindSubExtension(TGIFExtensionClass, TGIFStream&) { NotBuilt(); }
void TGIFAppExtNSLoop::LoadData(TGIFStream&) { NotBuilt(); }
void TGIFUnknownAppExtension::LoadData(TGIFStream&) { NotBuilt(); }
void TGIFBlock::LoadFromStream(TGIFStream&) { NotBuilt(); }

void TExtensionList::Add(uint8_t, TGIFExtensionClass) { NotBuilt(); }
TGIFExtensionClass TExtensionList::FindExt(uint8_t) const { NotBuilt(); }
void TAppExtensionList::Add(const std::string&, TGIFExtensionClass) { NotBuilt(); }
TGIFExtensionClass TAppExtensionList::FindExt(const TGIFApplicationRec&) const { NotBuilt(); }
TExtensionList& GetExtensionList() { NotBuilt(); }
TAppExtensionList& GetAppExtensionList() { NotBuilt(); }

void TGIFImage::LoadFromStream(TGIFStream&) { NotBuilt(); }
void TGIFImage::LoadFromFile(const std::string&) { NotBuilt(); }
void TGIFImage::FixHeaderWidthHeight() { NotBuilt(); }
