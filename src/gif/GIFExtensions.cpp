// Extension blocks: classes, ownership, accessors and the registries through which the reader
// finds a class; their byte layouts are drawn in GIFReader.cpp and GIFWriter.cpp.
#include "GIFExtensions.h"

#include <algorithm>
#include <cstring>

#include "GIFImage.h"

namespace {
// Stored in each class record's Create slot, so the reader can build any extension from its record
// alone; the caller receives a raw pointer and must hand it to an owner, as ControlOf and
// AddLoopBlock do with the frame's extension list.
template <class T>
TGIFExtension* CreateExtension(TGIFSubImage* subImage)
{
    return new T(subImage);
}
}  // namespace

// An application extension is only known after its identifier is read; until then (and when
// nothing claims the identifier) it is kept as unknown data.
const TGIFExtensionClassRec TGIFGraphicControlExtension::kClassRec = {
    "TGIFGraphicControlExtension", &CreateExtension<TGIFGraphicControlExtension>,
    &TGIFExtension::FindSubExtension};
const TGIFExtensionClassRec TGIFCommentExtension::kClassRec = {
    "TGIFCommentExtension", &CreateExtension<TGIFCommentExtension>, &TGIFExtension::FindSubExtension};
const TGIFExtensionClassRec TGIFTextExtension::kClassRec = {
    "TGIFTextExtension", &CreateExtension<TGIFTextExtension>, &TGIFExtension::FindSubExtension};
const TGIFExtensionClassRec TGIFApplicationExtension::kClassRec = {
    "TGIFApplicationExtension", &CreateExtension<TGIFUnknownAppExtension>,
    &TGIFApplicationExtension::FindSubExtension};
// GetAppExtensionList registers this record under two identifiers, so blocks with either
// identifier are read as looping blocks.
const TGIFExtensionClassRec TGIFAppExtNSLoop::kClassRec = {
    "TGIFAppExtNSLoop", &CreateExtension<TGIFAppExtNSLoop>, &TGIFExtension::FindSubExtension};
const TGIFExtensionClassRec TGIFUnknownAppExtension::kClassRec = {
    "TGIFUnknownAppExtension", &CreateExtension<TGIFUnknownAppExtension>, &TGIFExtension::FindSubExtension};

// A null subImage yields an extension with no document; the destructors and the transparency code
// test FSubImage before touching the frame.
TGIFExtension::TGIFExtension(TGIFSubImage* subImage)
    : TGIFItem(subImage ? subImage->Image() : nullptr)
    , FSubImage(subImage)
{
}

TGIFExtension::~TGIFExtension()
{
    // Deleting an extension directly takes it out of its frame's list, so the list never keeps a
    // freed pointer.
    if (FSubImage)
        FSubImage->Extensions().Remove(this);
}

// --- graphic control ---------------------------------------------------------------------------

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage* subImage)
    : TGIFExtension(subImage)
{
    // Only the first control block created for a frame becomes its FGCE; later ones sit in the
    // extension list, but the frame keeps reporting the first.
    if (FSubImage && !FSubImage->FGCE)
        FSubImage->FGCE = this;
}

// The frame must not keep pointing at a freed extension, transparent or not.
TGIFGraphicControlExtension::~TGIFGraphicControlExtension()
{
    if (!FSubImage)
        return;
    // The frame's transparency is cleared whenever this block had its transparent bit set.
    if (GetTransparent())
        FSubImage->FTransparent = false;
    if (FSubImage->FGCE == this)
        FSubImage->FGCE = nullptr;
}

// The enumeration holds 0..3 only: a 4..7 cast into it would be undefined behaviour. Those values
// are undefined in GIF too; they stay in the packed byte (written back as read) and act as
// "do not dispose", so every frame is still shown.
TDisposalMethod TGIFGraphicControlExtension::GetDisposal() const
{
    // For example, bits 2 give Background and bits 5 give NoDisposal, while GetDisposalBits still
    // returns 5.
    const int bits = GetDisposalBits();
    return bits <= static_cast<int>(TDisposalMethod::Previous) ? TDisposalMethod(bits)
                                                               : TDisposalMethod::NoDisposal;
}

void TGIFGraphicControlExtension::SetDisposal(TDisposalMethod value)
{
    SetDisposalBits(int(value));
}

void TGIFGraphicControlExtension::SetDisposalBits(int value)
{
    // Mask 0x1C keeps bits 2..4; the value is cut to three bits first. For example, value 3 on
    // packed 0x01 gives 0x0D, and value 9 acts as 1, giving 0x04 | 0x01.
    FGCExtension.PackedFields = uint8_t((FGCExtension.PackedFields & ~0x1C) | ((value & 0x07) << 2));
}

void TGIFGraphicControlExtension::SetUserInput(bool value)
{
    FGCExtension.PackedFields =
        uint8_t(value ? (FGCExtension.PackedFields | 0x02) : (FGCExtension.PackedFields & ~0x02));
}

void TGIFGraphicControlExtension::SetTransparent(bool value)
{
    // The frame's FTransparent flag mirrors bit 0, so the frame sees the change without reading
    // the packed byte.
    FGCExtension.PackedFields =
        uint8_t(value ? (FGCExtension.PackedFields | 0x01) : (FGCExtension.PackedFields & ~0x01));
    if (FSubImage)
        FSubImage->FTransparent = value;
}

void TGIFGraphicControlExtension::SetTransparentColorIndex(int value)
{
    const TGIFColorMap* map = FSubImage ? FSubImage->GetActiveColorMap() : nullptr;
    // A value outside 0..255 can never fit the byte. Beyond the table is rejected only when a
    // non-empty map exists. For example, with a 16-colour map, 16 warns and stores 0.
    const bool invalid = value < 0 || value > 255 || (map && map->Count() > 0 && value >= map->Count());
    if (invalid) {
        Warning(this, 1, GIFMsg::kBadColorIndex);
        value = 0;
    }
    FGCExtension.TransparentColorIndex = uint8_t(value);
}

TColor TGIFGraphicControlExtension::GetTransparentColor()
{
    // Without a frame there is no colour map to look the index up in.
    if (!FSubImage)
        throw GIFException(GIFMsg::kEmptyColorMap);
    return FSubImage->GetActiveColorMap()->GetColor(FGCExtension.TransparentColorIndex);
}

// --- application -------------------------------------------------------------------------------

std::string TGIFApplicationExtension::Identifier() const
{
    // Zero bytes are kept, so the result is always 11 characters long.
    std::string s(FIdent.Identifier.begin(), FIdent.Identifier.end());
    s.append(FIdent.Authentication.begin(), FIdent.Authentication.end());
    return s;
}

void TGIFApplicationExtension::SetIdentifier(const std::string& ident11)
{
    // The zero-filled buffer pads short strings with zero bytes and cuts long ones at 11. For
    // example, "NETSCAPE2.0" splits into "NETSCAPE" and "2.0".
    std::array<uint8_t, 11> all{};
    std::memcpy(all.data(), ident11.data(), std::min<size_t>(11, ident11.size()));
    std::copy(all.begin(), all.begin() + 8, FIdent.Identifier.begin());
    std::copy(all.begin() + 8, all.end(), FIdent.Authentication.begin());
}

TGIFGraphicControlExtension& ControlOf(TGIFSubImage& frame)
{
    if (TGIFGraphicControlExtension* gce = frame.GraphicControlExtension())
        return *gce;
    // The constructor makes the new block the frame's FGCE because the frame has none.
    auto* gce = new TGIFGraphicControlExtension(&frame);
    frame.Extensions().Add(gce);  // owned by the list from here on
    return *gce;
}

void AddLoopBlock(TGIFSubImage& frame, int loopCount)
{
    // Each call adds another loop block; no existing one is looked for.
    auto* loop = new TGIFAppExtNSLoop(&frame);
    frame.Extensions().Add(loop);
    // The count is stored as 16 bits, so 65536 is stored as 0.
    loop->SetLoopCount(loopCount);
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage* subImage)
    : TGIFApplicationExtension(subImage)
{
    SetIdentifier("NETSCAPE2.0");
}

// --- registries ------------------------------------------------------------------------------

void TExtensionList::Add(uint8_t label, TGIFExtensionClass extensionClass)
{
    // Duplicates are appended, not replaced; the backwards search in FindExt lets the newest
    // registration win.
    FItems.emplace_back(label, extensionClass);
}

TGIFExtensionClass TExtensionList::FindExt(uint8_t label) const
{
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
        if (it->first == label)
            return it->second;
    return nullptr;
}

void TAppExtensionList::Add(const std::string& ident11, TGIFExtensionClass extensionClass)
{
    std::array<uint8_t, 11> key{};
    // The key is padded exactly as SetIdentifier pads, so a registered identifier compares equal
    // to the record read from a file.
    std::memcpy(key.data(), ident11.data(), std::min<size_t>(ident11.size(), key.size()));
    FItems.emplace_back(key, extensionClass);
}

TGIFExtensionClass TAppExtensionList::FindExt(const TGIFApplicationRec& ident) const
{
    std::array<uint8_t, 11> key{};
    // The 8-byte identifier and 3-byte authentication code are joined into the same 11-byte key
    // form that Add stores.
    std::memcpy(key.data(), ident.Identifier.data(), 8);
    std::memcpy(key.data() + 8, ident.Authentication.data(), 3);
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
        if (it->first == key)
            return it->second;
    return nullptr;
}

TExtensionList& GetExtensionList()
{
    // A function-local static is built once, on the first call, with initialisation that C++
    // serialises across threads; entries added later through the returned reference stay for the
    // rest of the program.
    static TExtensionList list = [] {
        TExtensionList l;
        l.Add(kPlainTextLabel, &TGIFTextExtension::kClassRec);
        l.Add(kGraphicControlLabel, &TGIFGraphicControlExtension::kClassRec);
        l.Add(kCommentLabel, &TGIFCommentExtension::kClassRec);
        l.Add(kApplicationLabel, &TGIFApplicationExtension::kClassRec);
        return l;
    }();
    return list;
}

TAppExtensionList& GetAppExtensionList()
{
    static TAppExtensionList list = [] {
        TAppExtensionList l;
        l.Add("NETSCAPE2.0", &TGIFAppExtNSLoop::kClassRec);
        l.Add("ANIMEXTS1.0", &TGIFAppExtNSLoop::kClassRec);
        return l;
    }();
    return list;
}
