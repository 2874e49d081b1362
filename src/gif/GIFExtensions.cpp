// Extension blocks: classes, ownership, accessors and the registries through which the reader
// finds a class; their byte layouts are drawn in GIFReader.cpp and GIFWriter.cpp.
#include "GIFExtensions.h"

#include <algorithm>
#include <cstring>

#include "GIFImage.h"

namespace {
template <class T>
TGIFExtension* CreateExtension(TGIFSubImage* SubImage)
{
    return new T(SubImage);
}
}  // namespace

// An application extension is only known after its identifier is read; until then (and when
// nothing claims the identifier) it is kept as unknown data.
const TGIFExtensionClassRec TGIFGraphicControlExtension::ClassRec = {
    "TGIFGraphicControlExtension", &CreateExtension<TGIFGraphicControlExtension>,
    &TGIFExtension::FindSubExtension};
const TGIFExtensionClassRec TGIFCommentExtension::ClassRec = {
    "TGIFCommentExtension", &CreateExtension<TGIFCommentExtension>, &TGIFExtension::FindSubExtension};
const TGIFExtensionClassRec TGIFTextExtension::ClassRec = {
    "TGIFTextExtension", &CreateExtension<TGIFTextExtension>, &TGIFExtension::FindSubExtension};
const TGIFExtensionClassRec TGIFApplicationExtension::ClassRec = {
    "TGIFApplicationExtension", &CreateExtension<TGIFUnknownAppExtension>,
    &TGIFApplicationExtension::FindSubExtension};
const TGIFExtensionClassRec TGIFAppExtNSLoop::ClassRec = {
    "TGIFAppExtNSLoop", &CreateExtension<TGIFAppExtNSLoop>, &TGIFExtension::FindSubExtension};
const TGIFExtensionClassRec TGIFUnknownAppExtension::ClassRec = {
    "TGIFUnknownAppExtension", &CreateExtension<TGIFUnknownAppExtension>, &TGIFExtension::FindSubExtension};

TGIFExtension::TGIFExtension(TGIFSubImage* SubImage)
    : TGIFItem(SubImage ? SubImage->Image() : nullptr)
    , FSubImage(SubImage)
{
}

TGIFExtension::~TGIFExtension()
{
    if (FSubImage)
        FSubImage->Extensions().Remove(this);
}

// --- graphic control ---------------------------------------------------------------------------

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage* SubImage)
    : TGIFExtension(SubImage)
{
    if (FSubImage && !FSubImage->FGCE)
        FSubImage->FGCE = this;
}

// The frame must not keep pointing at a freed extension, transparent or not.
TGIFGraphicControlExtension::~TGIFGraphicControlExtension()
{
    if (!FSubImage)
        return;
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
    const int Bits = GetDisposalBits();
    return Bits <= dmPrevious ? TDisposalMethod(Bits) : dmNoDisposal;
}

void TGIFGraphicControlExtension::SetDisposal(TDisposalMethod Value)
{
    SetDisposalBits(int(Value));
}

void TGIFGraphicControlExtension::SetDisposalBits(int Value)
{
    FGCExtension.PackedFields = uint8_t((FGCExtension.PackedFields & ~0x1C) | ((Value & 0x07) << 2));
}

void TGIFGraphicControlExtension::SetUserInput(bool Value)
{
    FGCExtension.PackedFields =
        uint8_t(Value ? (FGCExtension.PackedFields | 0x02) : (FGCExtension.PackedFields & ~0x02));
}

void TGIFGraphicControlExtension::SetTransparent(bool Value)
{
    FGCExtension.PackedFields =
        uint8_t(Value ? (FGCExtension.PackedFields | 0x01) : (FGCExtension.PackedFields & ~0x01));
    if (FSubImage)
        FSubImage->FTransparent = Value;
}

void TGIFGraphicControlExtension::SetTransparentColorIndex(int Value)
{
    const TGIFColorMap* Map = FSubImage ? FSubImage->GetActiveColorMap() : nullptr;
    const bool Invalid = Value < 0 || Value > 255 || (Map && Map->Count() > 0 && Value >= Map->Count());
    if (Invalid) {
        Warning(this, 1, GIFMsg::BadColorIndex);
        Value = 0;
    }
    FGCExtension.TransparentColorIndex = uint8_t(Value);
}

TColor TGIFGraphicControlExtension::GetTransparentColor()
{
    if (!FSubImage)
        throw GIFException(GIFMsg::EmptyColorMap);
    return FSubImage->GetActiveColorMap()->GetColor(FGCExtension.TransparentColorIndex);
}

// --- application -------------------------------------------------------------------------------

std::string TGIFApplicationExtension::Identifier() const
{
    std::string S(FIdent.Identifier.begin(), FIdent.Identifier.end());
    S.append(FIdent.Authentication.begin(), FIdent.Authentication.end());
    return S;
}

void TGIFApplicationExtension::SetIdentifier(const std::string& Ident11)
{
    std::array<uint8_t, 11> All{};
    std::memcpy(All.data(), Ident11.data(), std::min<size_t>(11, Ident11.size()));
    std::copy(All.begin(), All.begin() + 8, FIdent.Identifier.begin());
    std::copy(All.begin() + 8, All.end(), FIdent.Authentication.begin());
}

TGIFGraphicControlExtension& ControlOf(TGIFSubImage& Frame)
{
    if (TGIFGraphicControlExtension* gce = Frame.GraphicControlExtension())
        return *gce;
    auto* gce = new TGIFGraphicControlExtension(&Frame);
    Frame.Extensions().Add(gce);  // owned by the list from here on
    return *gce;
}

void AddLoopBlock(TGIFSubImage& Frame, int LoopCount)
{
    auto* loop = new TGIFAppExtNSLoop(&Frame);
    Frame.Extensions().Add(loop);
    loop->SetLoopCount(LoopCount);
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage* SubImage)
    : TGIFApplicationExtension(SubImage)
{
    SetIdentifier("NETSCAPE2.0");
}

// --- registries ------------------------------------------------------------------------------

void TExtensionList::Add(uint8_t Label, TGIFExtensionClass Class)
{
    FItems.emplace_back(Label, Class);
}

TGIFExtensionClass TExtensionList::FindExt(uint8_t Label) const
{
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
        if (it->first == Label)
            return it->second;
    return nullptr;
}

void TAppExtensionList::Add(const std::string& Ident11, TGIFExtensionClass Class)
{
    std::array<uint8_t, 11> key{};
    std::memcpy(key.data(), Ident11.data(), std::min<size_t>(Ident11.size(), key.size()));
    FItems.emplace_back(key, Class);
}

TGIFExtensionClass TAppExtensionList::FindExt(const TGIFApplicationRec& Ident) const
{
    std::array<uint8_t, 11> key{};
    std::memcpy(key.data(), Ident.Identifier.data(), 8);
    std::memcpy(key.data() + 8, Ident.Authentication.data(), 3);
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
        if (it->first == key)
            return it->second;
    return nullptr;
}

TExtensionList& GetExtensionList()
{
    static TExtensionList list = [] {
        TExtensionList l;
        l.Add(bsPlainTextExtension, &TGIFTextExtension::ClassRec);
        l.Add(bsGraphicControlExtension, &TGIFGraphicControlExtension::ClassRec);
        l.Add(bsCommentExtension, &TGIFCommentExtension::ClassRec);
        l.Add(bsApplicationExtension, &TGIFApplicationExtension::ClassRec);
        return l;
    }();
    return list;
}

TAppExtensionList& GetAppExtensionList()
{
    static TAppExtensionList list = [] {
        TAppExtensionList l;
        l.Add("NETSCAPE2.0", &TGIFAppExtNSLoop::ClassRec);
        l.Add("ANIMEXTS1.0", &TGIFAppExtNSLoop::ClassRec);
        return l;
    }();
    return list;
}
