// Extension blocks (graphic control, comment, plain text, application) and the registries
// through which the reader finds the class for a label or an application identifier.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GIFList.h"
#include "GIFSubImage.h"

// Disposal methods of the graphic control extension (bits 2..4). The field holds 0..7; the
// undefined values 4..7 are kept as read (GetDisposalBits) and behave like TDisposalMethod::NoDisposal.
enum class TDisposalMethod { None = 0, NoDisposal = 1, Background = 2, Previous = 3 };

class TGIFExtension;
struct TGIFExtensionClassRec;
// A class reference: the reader creates extensions through it.
using TGIFExtensionClass = const TGIFExtensionClassRec*;
struct TGIFExtensionClassRec {
    const char* ClassName;
    TGIFExtension* (*Create)(TGIFSubImage* subImage);
    // May name a more specific class after looking past the label; the stream position is kept.
    TGIFExtensionClass (*FindSubExtension)(TGIFExtensionClass self, TGIFStream& stream);
};

class TGIFExtension : public TGIFItem {
public:
    explicit TGIFExtension(TGIFSubImage* subImage);
    ~TGIFExtension() override;  // takes itself out of its frame's extension list

    virtual uint8_t GetExtensionType() const = 0;
    virtual TGIFExtensionClass ClassType() const = 0;
    TGIFVersion GetVersion() const override { return TGIFVersion::GIF89a; }
    void SaveToStream(TGIFStream& stream) override;  // introducer and label
    void LoadFromStream(TGIFStream& stream) override;
    void DoReadFromStream(TGIFStream& stream);  // reads and checks introducer and label

    // The class for the extension whose label is at the stream position, or none.
    static TGIFExtensionClass FindExtension(TGIFStream& stream);
    static TGIFExtensionClass FindSubExtension(TGIFExtensionClass self, TGIFStream& stream);

    TGIFSubImage* SubImage() const { return FSubImage; }

protected:
    TGIFSubImage* FSubImage;  // not owned
};

class TGIFGraphicControlExtension : public TGIFExtension {
public:
    static const TGIFExtensionClassRec kClassRec;
    explicit TGIFGraphicControlExtension(TGIFSubImage* subImage);
    ~TGIFGraphicControlExtension() override;
    uint8_t GetExtensionType() const override { return kGraphicControlLabel; }
    TGIFExtensionClass ClassType() const override { return &kClassRec; }
    void SaveToStream(TGIFStream& stream) override;
    void LoadFromStream(TGIFStream& stream) override;

    int GetDelay() const { return FGCExtension.DelayTime; }
    void SetDelay(int value) { FGCExtension.DelayTime = uint16_t(value); }
    TDisposalMethod GetDisposal() const;  // what to do: 4..7 give TDisposalMethod::NoDisposal
    void SetDisposal(TDisposalMethod value);
    int GetDisposalBits() const { return (FGCExtension.PackedFields >> 2) & 0x07; }  // as in the file
    void SetDisposalBits(int value);                                                 // 0..7
    bool GetUserInput() const { return (FGCExtension.PackedFields & 0x02) != 0; }
    void SetUserInput(bool value);
    bool GetTransparent() const { return (FGCExtension.PackedFields & 0x01) != 0; }
    void SetTransparent(bool value);
    int GetTransparentColorIndex() const { return FGCExtension.TransparentColorIndex; }
    void SetTransparentColorIndex(int value);
    TColor GetTransparentColor();

    TGraphicControlBlock& ControlBlock() { return FGCExtension; }
    const TGraphicControlBlock& ControlBlock() const { return FGCExtension; }

private:
    TGraphicControlBlock FGCExtension;
};

class TGIFCommentExtension : public TGIFExtension {
public:
    static const TGIFExtensionClassRec kClassRec;
    using TGIFExtension::TGIFExtension;
    uint8_t GetExtensionType() const override { return kCommentLabel; }
    TGIFExtensionClass ClassType() const override { return &kClassRec; }
    void SaveToStream(TGIFStream& stream) override;
    void LoadFromStream(TGIFStream& stream) override;
    std::vector<std::string>& Text() { return FText; }
    const std::vector<std::string>& Text() const { return FText; }

private:
    std::vector<std::string> FText;
};

class TGIFTextExtension : public TGIFExtension {
public:
    static const TGIFExtensionClassRec kClassRec;
    using TGIFExtension::TGIFExtension;
    uint8_t GetExtensionType() const override { return kPlainTextLabel; }
    TGIFExtensionClass ClassType() const override { return &kClassRec; }
    void SaveToStream(TGIFStream& stream) override;
    void LoadFromStream(TGIFStream& stream) override;
    std::vector<std::string>& Text() { return FText; }
    const std::vector<std::string>& Text() const { return FText; }
    TPlainTextBlock& PlainTextBlock() { return FPlainTextExtension; }
    const TPlainTextBlock& PlainTextBlock() const { return FPlainTextExtension; }

private:
    TPlainTextBlock FPlainTextExtension;
    std::vector<std::string> FText;
};

class TGIFApplicationExtension : public TGIFExtension {
public:
    static const TGIFExtensionClassRec kClassRec;
    using TGIFExtension::TGIFExtension;
    uint8_t GetExtensionType() const override { return kApplicationLabel; }
    TGIFExtensionClass ClassType() const override { return &kClassRec; }
    void SaveToStream(TGIFStream& stream) override;  // header, identifier, SaveData
    void LoadFromStream(TGIFStream& stream) override;
    virtual void SaveData(TGIFStream& stream) = 0;
    virtual void LoadData(TGIFStream& stream) = 0;
    // Reads the identifier after the label and looks it up in the application registry.
    static TGIFExtensionClass FindSubExtension(TGIFExtensionClass self, TGIFStream& stream);

    TGIFApplicationRec& AppIdent() { return FIdent; }
    const TGIFApplicationRec& AppIdent() const { return FIdent; }
    std::string Identifier() const;                  // the 11 bytes as text
    void SetIdentifier(const std::string& ident11);  // first 11 bytes, zero-padded
    // Bytes of a header block longer than 11 (at most 244), written back after the identifier.
    std::vector<uint8_t>& HeaderTail() { return FHeaderTail; }
    const std::vector<uint8_t>& HeaderTail() const { return FHeaderTail; }

protected:
    TGIFApplicationRec FIdent;
    std::vector<uint8_t> FHeaderTail;
};

class TGIFAppExtNSLoop : public TGIFApplicationExtension {
public:
    static const TGIFExtensionClassRec kClassRec;
    explicit TGIFAppExtNSLoop(TGIFSubImage* subImage);
    TGIFExtensionClass ClassType() const override { return &kClassRec; }
    void SaveData(TGIFStream& stream) override;
    void LoadData(TGIFStream& stream) override;
    int LoopCount() const { return FLoops; }
    void SetLoopCount(int value) { FLoops = uint16_t(value); }
    uint32_t BufferHint() const { return FBufferSize; }
    void SetBufferHint(uint32_t value) { FBufferSize = value; }

private:
    uint16_t FLoops = 0;
    uint32_t FBufferSize = 0;
};

// The frame's graphic control extension; one is added (no delay, no disposal, opaque) when it
// has none.
TGIFGraphicControlExtension& ControlOf(TGIFSubImage& frame);
// Adds a NETSCAPE2.0 looping block to frame: play loopCount times more, 0 for ever.
void AddLoopBlock(TGIFSubImage& frame, int loopCount);

// One data sub-block: a size byte and that many bytes.
class TGIFBlock {
public:
    TGIFBlock() = default;
    explicit TGIFBlock(std::vector<uint8_t> bytes)
        : FData(std::move(bytes))
    {
    }
    void SaveToStream(TGIFStream& stream) const;
    void LoadFromStream(TGIFStream& stream);
    const std::vector<uint8_t>& Data() const { return FData; }
    std::vector<uint8_t>& Data() { return FData; }
    int Size() const { return int(FData.size()); }

private:
    std::vector<uint8_t> FData;
};

class TGIFUnknownAppExtension : public TGIFApplicationExtension {
public:
    static const TGIFExtensionClassRec kClassRec;
    using TGIFApplicationExtension::TGIFApplicationExtension;
    TGIFExtensionClass ClassType() const override { return &kClassRec; }
    void SaveData(TGIFStream& stream) override;
    void LoadData(TGIFStream& stream) override;
    std::vector<std::unique_ptr<TGIFBlock>>& DataBlocks() { return FBlocks; }
    const std::vector<std::unique_ptr<TGIFBlock>>& DataBlocks() const { return FBlocks; }

private:
    std::vector<std::unique_ptr<TGIFBlock>> FBlocks;
};

// Registries the reader consults: label -> class, application identifier -> class. Searched
// from the last entry added backwards, so a later entry for the same key wins.
class TExtensionList {
public:
    void Add(uint8_t label, TGIFExtensionClass extensionClass);
    TGIFExtensionClass FindExt(uint8_t label) const;

private:
    std::vector<std::pair<uint8_t, TGIFExtensionClass>> FItems;
};

class TAppExtensionList {
public:
    void Add(const std::string& ident11, TGIFExtensionClass extensionClass);
    TGIFExtensionClass FindExt(const TGIFApplicationRec& ident) const;

private:
    std::vector<std::pair<std::array<uint8_t, 11>, TGIFExtensionClass>> FItems;
};

TExtensionList& GetExtensionList();
TAppExtensionList& GetAppExtensionList();
