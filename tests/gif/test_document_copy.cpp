// Copying documents and reading back what we wrote.
#include <gtest/gtest.h>

#include "GIFImage.h"
#include "helpers/GifDocBuilder.h"

namespace {

void BuildSource(TGIFImage& Doc)
{
    Doc.SetWidth(20);
    Doc.SetHeight(10);
    for (int f = 0; f < 4; ++f) {
        TGIFSubImage* Frame = AddTestFrame(Doc, 8 + f, 5, 3 + f * 40, {}, f, f);
        auto* GCE = new TGIFGraphicControlExtension(Frame);
        GCE->SetDelay(5 + f);
        Frame->Extensions().Add(GCE);
    }
    auto* Loop = new TGIFAppExtNSLoop(Doc.Images().SubImages(0));
    Doc.Images().SubImages(0)->Extensions().Add(Loop);
}

}  // namespace

TEST(DocumentCopy, AssignCopiesContentAndDisplaySettingsOnly)
{
    TGIFImage Source;
    BuildSource(Source);
    Source.SetDrawFlags(0x0015);
    Source.ReductionMethod = rdOctree;
    Source.DitherMethod = dtBurkes;
    Source.ShownFrame = 2;
    Source.QuantizeBits = 5;
    Source.PixelCoding = pcRunLength;
    Source.SpeedPercent = 50;
    std::vector<std::string> Progress;
    Source.OnProgress = [&](const void*, TProgressStage S, int P, bool, const std::string& M) {
        Progress.push_back(std::to_string(int(S)) + " " + std::to_string(P) + " " + M);
    };

    TGIFImage Copy;
    Copy.Assign(&Source);
    EXPECT_EQ(Progress,
              (std::vector<std::string>{"0 0 Copying...", "1 25 Copying...", "1 50 Copying...",
                                        "1 75 Copying...", "1 100 Copying...", "2 100 Copying..."}));
    EXPECT_FALSE(Copy.OnProgress);
    EXPECT_FALSE(Copy.OnWarning);
    EXPECT_EQ(Copy.DrawFlags(), 0x0015);
    EXPECT_EQ(Copy.ReductionMethod, rdOctree);
    EXPECT_EQ(Copy.DitherMethod, dtBurkes);
    EXPECT_EQ(Copy.ShownFrame, 2);
    EXPECT_EQ(Copy.QuantizeBits, 8);
    EXPECT_EQ(Copy.PixelCoding, pcLZW);
    EXPECT_EQ(Copy.SpeedPercent, 100);
    ASSERT_EQ(Copy.Images().Count(), 4);
    Source.OnProgress = nullptr;
    Source.PixelCoding = pcLZW;
    EXPECT_EQ(SaveToBytes(Copy), SaveToBytes(Source));
    // The copy owns its own frames and extensions.
    EXPECT_NE(Copy.Images().SubImages(0), Source.Images().SubImages(0));
    EXPECT_EQ(Copy.Images().SubImages(0)->Extensions().Extensions(0)->SubImage(), Copy.Images().SubImages(0));
    Copy.Assign(nullptr);
    EXPECT_TRUE(Copy.GetEmpty());
}

TEST(DocumentCopy, WhatWeWriteReadsBackToTheSameBytes)
{
    for (TPixelCoding Coding : {pcLZW, pcRunLength}) {
        TGIFImage Source;
        Source.PixelCoding = Coding;
        BuildSource(Source);
        auto* Comment = new TGIFCommentExtension(Source.Images().SubImages(3));
        Comment->Text() = {std::string(300, 'c')};
        Source.Images().SubImages(3)->Extensions().Add(Comment);
        const auto Written = SaveToBytes(Source);

        TGIFImage Read;
        TGIFMemoryStream In(Written);
        Read.LoadFromStream(In);
        ASSERT_EQ(Read.Images().Count(), 4);
        for (int f = 0; f < 4; ++f) {
            const TGIFSubImage* A = Source.Images().SubImages(f);
            const TGIFSubImage* B = Read.Images().SubImages(f);
            EXPECT_EQ(B->GetBounds(), A->GetBounds());
            ASSERT_EQ(B->DataSize(), A->DataSize());
            EXPECT_TRUE(std::equal(A->Data(), A->Data() + A->DataSize(), B->Data())) << "frame " << f;
        }
        // Written again (always with LZW) the file is the one LZW writes.
        Source.PixelCoding = pcLZW;
        EXPECT_EQ(SaveToBytes(Read), SaveToBytes(Source));
    }
}
