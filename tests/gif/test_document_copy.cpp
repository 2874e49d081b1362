// Copying documents and reading back what we wrote.
#include <gtest/gtest.h>

#include <algorithm>

#include "GIFImage.h"
#include "ReaderTestUtil.h"
#include "helpers/GifDocBuilder.h"

namespace {

// Builds a 20 x 10 document with four frames from AddTestFrame. Each frame gets its own graphic
// control extension with delay 5 + f, so frames 0..3 carry 5..8, and only frame 0 also gets a
// looping application extension. Each extension is created with its frame as owner and then added
// to that frame's list.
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
    Source.ReductionMethod = TReductionMethod::Octree;
    Source.DitherMethod = TDitherMethod::Burkes;
    Source.ShownFrame = 2;
    Source.QuantizeBits = 5;
    Source.PixelCoding = TPixelCoding::RunLength;
    Source.SpeedPercent = 50;
    std::vector<std::string> Progress;
    Source.OnProgress = [&](const void*, TProgressStage S, int P, bool, const std::string& M) {
        Progress.push_back(std::to_string(int(S)) + " " + std::to_string(P) + " " + M);
    };

    // Assign reports through the source's callback: one stage-0 step at 0, one stage-1 step per
    // frame (four frames give 25, 50, 75, 100) and a stage-2 step at 100. The copy takes draw
    // flags, reduction, dither and shown frame, but not the callbacks, and its QuantizeBits,
    // PixelCoding and SpeedPercent are 8, LZW and 100 rather than the source's 5, RunLength and
    // 50.
    TGIFImage Copy;
    Copy.Assign(&Source);
    EXPECT_EQ(Progress,
              (std::vector<std::string>{"0 0 Copying...", "1 25 Copying...", "1 50 Copying...",
                                        "1 75 Copying...", "1 100 Copying...", "2 100 Copying..."}));
    EXPECT_FALSE(Copy.OnProgress);
    EXPECT_FALSE(Copy.OnWarning);
    EXPECT_EQ(Copy.DrawFlags(), 0x0015);
    EXPECT_EQ(Copy.ReductionMethod, TReductionMethod::Octree);
    EXPECT_EQ(Copy.DitherMethod, TDitherMethod::Burkes);
    EXPECT_EQ(Copy.ShownFrame, 2);
    EXPECT_EQ(Copy.QuantizeBits, 8);
    EXPECT_EQ(Copy.PixelCoding, TPixelCoding::LZW);
    EXPECT_EQ(Copy.SpeedPercent, 100);
    ASSERT_EQ(Copy.Images().Count(), 4);
    // Source is set back to LZW, the coding the copy has, so the two saves encode pixels alike;
    // its callback is cleared before it is saved.
    Source.OnProgress = nullptr;
    Source.PixelCoding = TPixelCoding::LZW;
    EXPECT_EQ(SaveToBytes(Copy), SaveToBytes(Source));
    // The copy owns its own frames and extensions.
    EXPECT_NE(Copy.Images().SubImages(0), Source.Images().SubImages(0));
    // The copied frame's first extension names the copied frame as its owner, not the source
    // frame.
    EXPECT_EQ(Copy.Images().SubImages(0)->Extensions().Extensions(0)->SubImage(), Copy.Images().SubImages(0));
    // A null source empties the document.
    Copy.Assign(nullptr);
    EXPECT_TRUE(Copy.GetEmpty());
}

TEST(DocumentCopy, WhatWeWriteReadsBackToTheSameBytes)
{
    // Each pass writes with one coding and reads the file back; the decoded index data must match
    // the source frame for frame, whichever coding wrote it.
    for (TPixelCoding Coding : {TPixelCoding::LZW, TPixelCoding::RunLength}) {
        TGIFImage Source;
        Source.PixelCoding = Coding;
        BuildSource(Source);
        // The 300-character comment is longer than the 255 bytes one sub-block holds, so writing
        // and reading it crosses a block boundary.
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
        Source.PixelCoding = TPixelCoding::LZW;
        // Source is switched to LZW first, so the two files match only if the frames and
        // extensions that were read equal the source's.
        EXPECT_EQ(SaveToBytes(Read), SaveToBytes(Source));
    }
}

// An application block longer than 11 bytes is kept as it came: written back byte for byte,
// and copied through the reader (document Assign, frame Assign) without its data being
// parsed as the identifier's own.
TEST(DocumentCopy, OverlongApplicationBlockSurvivesSaveAndCopies)
{
    struct Case {
        const char* Name;
        std::string Header;  // identifier, authentication and the extra bytes
        rtu::Bytes Data;     // data sub-blocks with their terminator
    };
    // Header lengths are 12, 13, 255 (11 + 244, the largest value the one-byte length holds) and
    // 12; the first three carry data sub-blocks, the last only the terminator.
    const Case Cases[] = {
        {"looping block with one extra byte", "NETSCAPE2.0z", {3, 1, 5, 0, 0}},
        {"looping block with two", "ANIMEXTS1.0xy", {3, 1, 0, 0, 0}},
        {"longest possible block", "PICTOVA01.0" + std::string(244, 'e'), {2, 7, 7, 0}},
        {"without data", "XMP DataXMP!", {0}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Block is the introducer 0x21, the application label 0xFF, the header length, the header
        // and the data, exactly as a file holds them.
        rtu::Bytes Block{0x21, 0xFF, uint8_t(C.Header.size())};
        Block.insert(Block.end(), C.Header.begin(), C.Header.end());
        Block.insert(Block.end(), C.Data.begin(), C.Data.end());
        TGIFImage Read;
        // The raw block sits right before the image, so the reader attaches it to frame 0, where
        // ExtensionBytes must give it back unchanged.
        TGIFMemoryStream In(rtu::TGifBuilder().Header(2, 2, 2).Raw(Block).Image(0, 0, 2, 2, {0, 1, 2, 3}).B);
        Read.LoadFromStream(In);
        ASSERT_EQ(ExtensionBytes(*Read.Images().SubImages(0)), Block);

        const rtu::Bytes Saved = SaveToBytes(Read);
        // The block must appear in the saved file as one unbroken byte run.
        EXPECT_NE(std::search(Saved.begin(), Saved.end(), Block.begin(), Block.end()), Saved.end());
        TGIFImage Reread;
        TGIFMemoryStream SavedIn(Saved);
        Reread.LoadFromStream(SavedIn);
        EXPECT_EQ(ExtensionBytes(*Reread.Images().SubImages(0)), Block);

        TGIFImage Copy;
        Copy.Assign(&Read);
        EXPECT_EQ(ExtensionBytes(*Copy.Images().SubImages(0)), Block);

        // A frame copied into a different document by frame Assign must keep the same bytes too.
        TGIFImage Other;
        auto* Imported = new TGIFSubImage(&Other);
        Other.Add(Imported);
        Imported->Assign(Read.Images().SubImages(0));
        EXPECT_EQ(ExtensionBytes(*Imported), Block);
    }
}
