// Disposal values 4..7 (undefined in GIF): read and written back unchanged, and
// shown like "do not dispose", so no frame is lost.
#include <gtest/gtest.h>

#include <vector>

#include "FrameOptimizer.h"
#include "GIFImage.h"
#include "ReaderTestUtil.h"

namespace {

using rtu::Bytes;

const TGIFColor kColors[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

// A frame with a graphic control extension of the given disposal, all its pixels one colour.
void AppendFrame(Bytes& Out, int Disposal, int Left, int Top, int Width, int Height, int Colour)
{
    Out.insert(Out.end(), {0x21, 0xF9, 0x04, uint8_t(Disposal << 2), 10, 0, 0, 0});
    Out.insert(Out.end(),
               {0x2C, uint8_t(Left), 0, uint8_t(Top), 0, uint8_t(Width), 0, uint8_t(Height), 0, 0});
    rtu::TCodeWriter Codes(2);
    Codes.Put(Codes.Clear());
    for (int i = 0; i < Width * Height; ++i)
        Codes.Put(Colour);
    Codes.Put(Codes.End());
    Out.push_back(2);
    Out.push_back(uint8_t(Codes.Data().size()));
    Out.insert(Out.end(), Codes.Data().begin(), Codes.Data().end());
    Out.push_back(0);
}

// 2 x 2 screen: colour 1 over all of it (disposal 4), then colours 2, 3, 3 on single pixels
// (disposals 5, 6, 7).
Bytes UndefinedDisposals()
{
    Bytes Out = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x81, 0, 0};
    for (const TGIFColor& C : kColors)
        Out.insert(Out.end(), {C.Red, C.Green, C.Blue});
    AppendFrame(Out, 4, 0, 0, 2, 2, 1);
    AppendFrame(Out, 5, 1, 0, 1, 1, 2);
    AppendFrame(Out, 6, 0, 1, 1, 1, 3);
    AppendFrame(Out, 7, 1, 1, 1, 1, 3);
    Out.push_back(0x3B);
    return Out;
}

// The packed byte of every graphic control extension, in file order.
std::vector<int> ControlPackedBytes(const Bytes& File)
{
    std::vector<int> Packed;
    for (size_t i = 0; i + 3 < File.size(); ++i)
        if (File[i] == 0x21 && File[i + 1] == 0xF9 && File[i + 2] == 0x04)
            Packed.push_back(File[i + 3]);
    return Packed;
}

TEST(UndefinedDisposal, KeptAsReadShownLikeDoNotDispose)
{
    const Bytes File = UndefinedDisposals();
    TGIFMemoryStream In(File);
    TGIFImage Doc;
    Doc.LoadFromStream(In);
    ASSERT_EQ(Doc.Images().Count(), 4);
    for (int i = 0; i < 4; ++i) {
        const TGIFGraphicControlExtension* Control = Doc.Images().SubImages(i)->GraphicControlExtension();
        ASSERT_NE(Control, nullptr);
        EXPECT_EQ(Control->GetDisposalBits(), 4 + i);
        EXPECT_EQ(Control->GetDisposal(), TDisposalMethod::NoDisposal);
    }

    // Each frame stays on the screen: the last picture holds all four.
    std::vector<TColor> Last;
    int Shown = 0;
    ComposeScreens(Doc, [&](int, std::vector<TColor>& Pixels) {
        Last = Pixels;
        ++Shown;
    });
    EXPECT_EQ(Shown, 4);
    const std::vector<TColor> Expected = {RGB2Color(kColors[1]), RGB2Color(kColors[2]), RGB2Color(kColors[3]),
                                          RGB2Color(kColors[3])};
    EXPECT_EQ(Last, Expected);

    TGIFMemoryStream Out;
    Doc.SaveToStream(Out);
    EXPECT_EQ(ControlPackedBytes(Out.Data()), (std::vector<int>{4 << 2, 5 << 2, 6 << 2, 7 << 2}));
}

TEST(UndefinedDisposal, SetterKeepsTheOtherBits)
{
    TGIFGraphicControlExtension Control(nullptr);
    Control.SetTransparent(true);
    Control.SetUserInput(true);
    for (int Bits = 0; Bits < 8; ++Bits) {
        Control.SetDisposalBits(Bits);
        EXPECT_EQ(Control.ControlBlock().PackedFields, (Bits << 2) | 0x03) << Bits;
        EXPECT_EQ(Control.GetDisposal(), Bits < 4 ? TDisposalMethod(Bits) : TDisposalMethod::NoDisposal)
            << Bits;
    }
}

}  // namespace
