// Extension blocks: ownership, accessors and output. Every extension starts
//  +------+-------+
//  | 0x21 | label |
//  +------+-------+
// followed by the layout drawn above each writer.
#include <algorithm>
#include <cstring>

#include "GIFBytes.h"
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

// Each line goes out in pieces of at most 255 bytes (length byte, bytes); an empty line writes
// nothing; one 0x00 ends the sequence.
void WriteStrings(TGIFStream& Stream, const std::vector<std::string>& Lines)
{
    for (const std::string& Line : Lines) {
        for (size_t Pos = 0; Pos < Line.size(); Pos += 255) {
            const size_t Piece = std::min<size_t>(255, Line.size() - Pos);
            Stream.WriteByte(uint8_t(Piece));
            Stream.WriteBuffer(Line.data() + Pos, Piece);
        }
    }
    Stream.WriteByte(0);
}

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

void TGIFExtension::SaveToStream(TGIFStream& Stream)
{
    const uint8_t Bytes[2] = {bsExtensionIntroducer, GetExtensionType()};
    Stream.WriteBuffer(Bytes, 2);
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

//  0x21 0xF9 | 0x04 | packed 000 DDD U T | delay 16 LE | transparent index | 0x00
void TGIFGraphicControlExtension::SaveToStream(TGIFStream& Stream)
{
    TGIFExtension::SaveToStream(Stream);
    uint8_t Bytes[6] = {
        FGCExtension.BlockSize, FGCExtension.PackedFields, 0, 0, FGCExtension.TransparentColorIndex,
        FGCExtension.Terminator};
    PutLE16(Bytes + 2, FGCExtension.DelayTime);
    Stream.WriteBuffer(Bytes, sizeof Bytes);
}

// --- comment and plain text --------------------------------------------------------------------

//  0x21 0xFE | pieces: length (1..255), bytes | 0x00
void TGIFCommentExtension::SaveToStream(TGIFStream& Stream)
{
    TGIFExtension::SaveToStream(Stream);
    WriteStrings(Stream, FText);
}

//  0x21 0x01 | 0x0C | left, top, width, height (16 LE each) | cell w, cell h | fg, bg | pieces | 0x00
void TGIFTextExtension::SaveToStream(TGIFStream& Stream)
{
    TGIFExtension::SaveToStream(Stream);
    const TPlainTextBlock& B = FPlainTextExtension;
    uint8_t Bytes[13];
    Bytes[0] = B.BlockSize;
    uint8_t* P = PutLE16(Bytes + 1, B.Left);
    P = PutLE16(P, B.Top);
    P = PutLE16(P, B.Width);
    P = PutLE16(P, B.Height);
    P[0] = B.CellWidth;
    P[1] = B.CellHeight;
    P[2] = B.TextFGColorIndex;
    P[3] = B.TextBGColorIndex;
    Stream.WriteBuffer(Bytes, sizeof Bytes);
    WriteStrings(Stream, FText);
}

// --- application -------------------------------------------------------------------------------

//  0x21 0xFF | 0x0B + tail | identifier (8) | authentication (3) | header tail | application data
void TGIFApplicationExtension::SaveToStream(TGIFStream& Stream)
{
    if (FHeaderTail.size() > 255 - 11)
        throw std::length_error("Application header block longer than 255 bytes");
    TGIFExtension::SaveToStream(Stream);
    uint8_t Bytes[12];
    Bytes[0] = uint8_t(11 + FHeaderTail.size());
    std::memcpy(Bytes + 1, FIdent.Identifier.data(), 8);
    std::memcpy(Bytes + 9, FIdent.Authentication.data(), 3);
    Stream.WriteBuffer(Bytes, sizeof Bytes);
    Stream.WriteBuffer(FHeaderTail.data(), FHeaderTail.size());
    SaveData(Stream);
}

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

//  0x03 0x01 loop count (16 LE) | [0x05 0x02 buffer size (32 LE)] | 0x00
void TGIFAppExtNSLoop::SaveData(TGIFStream& Stream)
{
    uint8_t Bytes[11];
    Bytes[0] = 0x03;
    Bytes[1] = 0x01;
    uint8_t* P = PutLE16(Bytes + 2, FLoops);
    if (FBufferSize != 0) {
        P[0] = 0x05;
        P[1] = 0x02;
        P = PutLE32(P + 2, FBufferSize);
    }
    *P++ = 0x00;
    Stream.WriteBuffer(Bytes, size_t(P - Bytes));
}

//  size (1..255), bytes
void TGIFBlock::SaveToStream(TGIFStream& Stream) const
{
    if (FData.empty())
        return;  // a zero size byte would end the block sequence early
    if (FData.size() > 255)
        throw std::length_error("Data sub-block longer than 255 bytes");
    Stream.WriteByte(uint8_t(FData.size()));
    Stream.WriteBuffer(FData.data(), FData.size());
}

//  each kept block | 0x00
void TGIFUnknownAppExtension::SaveData(TGIFStream& Stream)
{
    for (const auto& Block : FBlocks)
        Block->SaveToStream(Stream);
    Stream.WriteByte(0);
}
