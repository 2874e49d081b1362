// The document writer: the bytes of whole files and of each block, version choice, errors,
// progress and warnings.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "GIFImage.h"
#include "helpers/GifCodeReader.h"
#include "helpers/GifDocBuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each value is pushed as one byte; the uint8_t cast keeps only the low 8 bits.
void Append(Bytes& B, std::initializer_list<int> Values)
{
    for (int V : Values)
        B.push_back(uint8_t(V));
}
void AppendText(Bytes& B, const std::string& S)
{
    B.insert(B.end(), S.begin(), S.end());
}

struct TRecorded {
    std::vector<std::string> Warnings;
    std::vector<std::string> Progress;  // "stage percent message"
};

// The lambdas hold a reference to R, so R must outlive every save made while listening.
void Listen(TGIFImage& Doc, TRecorded& R)
{
    Doc.OnWarning = [&R](const void*, int Severity, const std::string& M) {
        R.Warnings.push_back(std::to_string(Severity) + " " + M);
    };
    Doc.OnProgress = [&R](const void*, TProgressStage S, int P, bool, const std::string& M) {
        R.Progress.push_back(std::to_string(int(S)) + " " + std::to_string(P) + " " + M);
    };
}

// Writes a single extension into its own memory stream, so a test can compare the exact bytes of
// that block alone.
Bytes SaveExtension(TGIFExtension& Ext)
{
    TGIFMemoryStream Out;
    Ext.SaveToStream(Out);
    return Out.Data();
}

}  // namespace

// The file a recording writes: 89a, no global table, per frame a delay block, the looping
// block on frame 0 only, descriptor with packed 0x87, 768 table bytes, LZW data, trailer.
TEST(Writer, RecordingStyleFileIsByteForByte)
{
    const int W = 37, H = 21, Delay = 7;
    TGIFImage Doc;
    Doc.SetDrawFlags(0x0015);
    Doc.SetWidth(W);
    Doc.SetHeight(H);
    std::vector<std::vector<uint8_t>> Pixels;
    std::vector<TGIFExtension*> Created;
    for (int f = 0; f < 3; ++f) {
        Pixels.push_back(PatternPixels(W, H, 256, unsigned(f)));
        TGIFSubImage* Frame = AddTestFrame(Doc, W, H, 256, Pixels.back());
        auto* GCE = new TGIFGraphicControlExtension(Frame);
        GCE->SetDelay(Delay);
        Frame->Extensions().Add(GCE);
        Created.push_back(GCE);
        if (f == 0) {
            auto* Loop = new TGIFAppExtNSLoop(Frame);
            Loop->SetLoopCount(0);
            Frame->Extensions().Add(Loop);
            Created.push_back(Loop);
        }
    }
    const Bytes File = SaveToBytes(Doc);

    Bytes Expected;
    AppendText(Expected, "GIF89a");
    // Logical screen descriptor: width and height as one low byte each, since both are below 256,
    // then packed 0x77 (no global table, resolution field 7, size field 7), background 0 and
    // aspect 0.
    Append(Expected, {W, 0, H, 0, 0x77, 0, 0});
    size_t Pos = Expected.size();
    ASSERT_TRUE(std::equal(Expected.begin(), Expected.end(), File.begin()));
    for (int f = 0; f < 3; ++f) {
        Bytes Frame;
        // Graphic control block: size 4, packed 0, the delay 7 low byte first, transparent index
        // 0, then the terminator.
        Append(Frame, {0x21, 0xF9, 0x04, 0x00, Delay, 0x00, 0x00, 0x00});
        if (f == 0) {
            Append(Frame, {0x21, 0xFF, 0x0B});
            AppendText(Frame, "NETSCAPE2.0");
            // Loop sub-block: size 3, id 1, loop count 0 as two bytes, then the terminator.
            Append(Frame, {0x03, 0x01, 0x00, 0x00, 0x00});
        }
        // Descriptor at 0,0 with the 37 by 21 size; 0x87 sets the local table flag with size field
        // 7, so 2^8 = 256 entries (768 bytes) follow.
        Append(Frame, {0x2C, 0, 0, 0, 0, W, 0, H, 0, 0x87});
        for (int i = 0; i < 256; ++i) {
            const TColor C = TestColor(i);
            // Colours are written with the low byte of TColor first, then bits 8 to 15, then bits
            // 16 to 23.
            Append(Frame, {int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF)});
        }
        ASSERT_LE(Pos + Frame.size(), File.size());
        EXPECT_TRUE(std::equal(Frame.begin(), Frame.end(), File.begin() + long(Pos))) << "frame " << f;
        Pos += Frame.size();
        // The data begins with minimum code size 8, which a 256-entry table needs.
        ASSERT_EQ(File[Pos], 0x08);
        const TCodeTrace T = TraceImageData(File.data() + Pos, File.size() - Pos);
        EXPECT_EQ(T.Pixels, Pixels[size_t(f)]);
        // Every data sub-block except the last must be full, 255 bytes long.
        for (size_t b = 0; b + 1 < T.BlockSizes.size(); ++b)
            EXPECT_EQ(T.BlockSizes[b], 255);
        Pos += T.BytesUsed;
    }
    // After the three frames, only the trailer byte may remain.
    ASSERT_EQ(Pos + 1, File.size());
    EXPECT_EQ(File.back(), 0x3B);
    // Deleting an extension takes it out of its frame's list, as the ownership tests check, so the
    // document's destructor does not meet these again.
    for (TGIFExtension* E : Created)
        delete E;  // as the recording does, before the document
}

// Only frame-level features raise the version to 89a: a graphic control block or a sorted local
// table. A sorted global table or a nonzero aspect ratio in the header leaves the file at 87a.
TEST(Writer, VersionFollowsFramesOnly)
{
    struct Case {
        const char* Name;
        bool Gce, SortedLocal, SortedGlobal, Aspect;
        const char* Version;
    };
    const Case Cases[] = {
        {"plain", false, false, false, false, "GIF87a"},
        {"extension on second frame", true, false, false, false, "GIF89a"},
        {"sorted local table", false, true, false, false, "GIF89a"},
        {"sorted global table alone", false, false, true, false, "GIF87a"},
        {"aspect ratio alone", false, false, false, true, "GIF87a"},
    };
    for (const Case& C : Cases) {
        TGIFImage Doc;
        Doc.GlobalColorMap().Add(0x000000);
        Doc.GlobalColorMap().Add(0xFFFFFF);
        Doc.GlobalColorMap().SetSorted(C.SortedGlobal);
        Doc.Header().SetAspectRatio(C.Aspect ? 49 : 0);
        AddTestFrame(Doc, 4, 4, 2);
        TGIFSubImage* Second = AddTestFrame(Doc, 4, 4, 2);
        Second->ColorMap().SetSorted(C.SortedLocal);
        if (C.Gce)
            Second->Extensions().Add(new TGIFGraphicControlExtension(Second));
        const Bytes File = SaveToBytes(Doc);
        EXPECT_EQ(std::string(File.begin(), File.begin() + 6), C.Version) << C.Name;
    }
}

TEST(Writer, ColourTablesArePaddedWithBlack)
{
    struct Case {
        int Colors;
        int Packed;
        size_t TableBytes;
        int MinCodeSize;
    };
    // Each case gives the colour count, packed byte, padded table size and minimum code size.
    // Three colours round up to 4 entries (size field 1, 0x81, 12 bytes). Five round up to 8
    // (0x82, 24 bytes, code size 3). One colour still gets 2 entries and code size 2.
    const Case Cases[] = {{1, 0x80, 6, 2},  {2, 0x80, 6, 2},     {3, 0x81, 12, 2},
                          {5, 0x82, 24, 3}, {129, 0x87, 768, 8}, {256, 0x87, 768, 8}};
    for (const Case& C : Cases) {
        TGIFImage Doc;
        AddTestFrame(Doc, 3, 2, C.Colors);
        const Bytes File = SaveToBytes(Doc);
        const size_t Desc = 13;  // no global table
        ASSERT_EQ(File[Desc], 0x2C);
        // The packed byte is the descriptor's tenth byte; the separator, left, top, width and
        // height take the first nine.
        EXPECT_EQ(File[Desc + 9], C.Packed) << C.Colors << " colours";
        const size_t Table = Desc + 10;
        for (int i = 0; i < C.Colors; ++i)
            EXPECT_EQ(File[Table + size_t(i) * 3], TestColor(i) & 0xFF);
        // Entries past the colour count are zero bytes, up to the table size the size field
        // implies.
        for (size_t b = size_t(C.Colors) * 3; b < C.TableBytes; ++b)
            EXPECT_EQ(File[Table + b], 0) << C.Colors;
        EXPECT_EQ(File[Table + C.TableBytes], C.MinCodeSize) << "minimum code size after the table";
    }
}

TEST(Writer, HeaderDescribesLargestTableAndGlobalTable)
{
    TGIFImage Doc;
    for (int i = 0; i < 5; ++i)
        Doc.GlobalColorMap().Add(TestColor(i));
    Doc.GlobalColorMap().SetSorted(true);
    Doc.Header().SetBackgroundColorIndex(3);
    AddTestFrame(Doc, 2, 2, 17);  // local table of 17 -> 5 bits
    const Bytes File = SaveToBytes(Doc);
    // global table present, resolution 4 (largest table: 32 entries), sorted, size field 2:
    // the global table's own 8 entries, which is what a reader takes from the file
    EXPECT_EQ(File[10], 0x80 | 0x40 | 0x08 | 0x02);
    // Byte 11 is the background colour index, written as set.
    EXPECT_EQ(File[11], 3);
    // the global table is written with 8 entries (5 colours and 3 black)
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(File[13 + size_t(i) * 3 + 2], (TestColor(i) >> 16) & 0xFF);
    // Table bytes 15 to 23 are entries 5 to 7, the black padding; the frame's descriptor must
    // follow straight after, at byte 13 + 24.
    for (size_t b = 15; b < 24; ++b)
        EXPECT_EQ(File[13 + b], 0);
    EXPECT_EQ(File[13 + 24], 0x2C);
    // The background colour is looked up in the global table, so index 3 gives the fourth test
    // colour.
    EXPECT_EQ(Doc.GetBackgroundColor(), TestColor(3));
}

TEST(Writer, FrameWithoutLocalTableKeepsInterlaceAndUsesDocumentDepth)
{
    TGIFImage Doc;
    for (int i = 0; i < 4; ++i)
        Doc.GlobalColorMap().Add(TestColor(i));
    auto* Frame = new TGIFSubImage(&Doc);
    Frame->SetBounds(0, 0, 5, 9);
    for (size_t i = 0; i < Frame->DataSize(); ++i)
        Frame->Data()[i] = uint8_t(i % 4);
    // Every bit is set first, so the check below shows which bits the writer clears: the local
    // table flag, sort and size all go for a frame without a table.
    Frame->ImageDescriptor().PackedFields = 0xFF;  // junk in every bit
    Frame->SetInterlaced(true);
    Doc.Add(Frame);
    const Bytes File = SaveToBytes(Doc);
    // The descriptor follows the 13-byte header and the 12 bytes of the 4-entry global table.
    const size_t Desc = 13 + 12;
    EXPECT_EQ(File[Desc + 9], 0x58);  // only bits 3, 4 and 6 survive
    const TCodeTrace T = TraceImageData(File.data() + Desc + 10, File.size() - Desc - 10);
    // Without a local table, the code size comes from the 4-colour global table: 2.
    EXPECT_EQ(T.MinCodeSize, 2);
    std::vector<uint8_t> Expected;
    // The coded pixels must come in interlaced row order, not display order.
    for (int y : InterlacedRowOrder(9))
        for (int x = 0; x < 5; ++x)
            Expected.push_back(uint8_t((y * 5 + x) % 4));
    EXPECT_EQ(T.Pixels, Expected);
}

TEST(Writer, LocalTableClearsInterlaceBit)
{
    TGIFImage Doc;
    TGIFSubImage* Frame = AddTestFrame(Doc, 4, 4, 4);
    Frame->SetInterlaced(true);
    const Bytes File = SaveToBytes(Doc);
    // 0x81 is the local table flag with size field 1 (4 entries), and the interlace bit is gone.
    // The frame's own flag is cleared too, so saving changes the document.
    EXPECT_EQ(File[13 + 9], 0x81);
    EXPECT_FALSE(Frame->GetInterlaced());
}

TEST(Writer, EmptyFrameWritesOnlyItsExtensions)
{
    TGIFImage Doc;
    AddTestFrame(Doc, 2, 2, 2);
    auto* Empty = new TGIFSubImage(&Doc);
    Doc.Add(Empty);
    auto* Comment = new TGIFCommentExtension(Empty);
    Comment->Text().push_back("end");
    Empty->Extensions().Add(Comment);
    const Bytes File = SaveToBytes(Doc);
    Bytes Tail;
    // The tail is a comment extension with one 3-byte sub-block and its terminator, then the
    // trailer: an empty frame writes no descriptor and no pixel data.
    Append(Tail, {0x21, 0xFE, 3, 'e', 'n', 'd', 0, 0x3B});
    ASSERT_GE(File.size(), Tail.size());
    EXPECT_TRUE(std::equal(Tail.begin(), Tail.end(), File.end() - long(Tail.size())));
}

TEST(Writer, NoFramesRaisesBeforeWritingAnything)
{
    TGIFImage Doc;
    TRecorded R;
    Listen(Doc, R);
    TGIFMemoryStream Out;
    try {
        Doc.SaveToStream(Out);
        // SaveToStream must throw before writing even the header when the document has no frames.
        FAIL();
    } catch (const GIFException& E) {
        EXPECT_STREQ(E.what(), "Unsupported GIF version");
    }
    EXPECT_TRUE(Out.Data().empty());
    // Progress still opens with stage 0 and closes with stage 2, both at 0 percent.
    EXPECT_EQ(R.Progress, (std::vector<std::string>{"0 0 Saving...", "2 0 Saving..."}));
}

TEST(Writer, ProgressPerFrame)
{
    TGIFImage Doc;
    TRecorded R;
    for (int i = 0; i < 3; ++i)
        AddTestFrame(Doc, 2, 2, 2);
    Listen(Doc, R);
    SaveToBytes(Doc);
    // There is one stage-1 report per frame, with the percent truncated: 1 of 3 frames gives 33,
    // and 2 of 3 gives 66.
    EXPECT_EQ(R.Progress, (std::vector<std::string>{"0 0 Saving...", "1 33 Saving...", "1 66 Saving...",
                                                    "1 100 Saving...", "2 100 Saving..."}));
}

TEST(Writer, ColourErrorEndsSaveWithPartialOutput)
{
    TGIFImage Doc;
    TRecorded R;
    // Pixel index 3 against a table of only 3 colours (0 to 2) is what stops the save.
    TGIFSubImage* Frame = AddTestFrame(Doc, 4, 1, 3, {0, 1, 2, 3});
    Listen(Doc, R);
    TGIFMemoryStream Out;
    EXPECT_THROW(Doc.SaveToStream(Out), GIFException);
    // Bytes already written stay in the stream: more than the 13-byte header, but no trailer.
    EXPECT_GT(Out.Data().size(), 13u);
    EXPECT_NE(Out.Data().back(), 0x3B);
    // The closing progress report is still sent, at 0 percent.
    EXPECT_EQ(R.Progress.back(), "2 0 Saving...");
    EXPECT_EQ(Frame->Data()[3], 3);  // document unchanged
}

TEST(Writer, SaveToFileReplacesWholeFileOrNothing)
{
    const std::string Path = ::testing::TempDir() + "/pictova_writer_test.gif";
    {
        TGIFImage Doc;
        AddTestFrame(Doc, 3, 3, 4);
        Doc.SaveToFile(Path);
    }
    TGIFFileStream In(Path, TFileMode::OpenRead);
    const int64_t Size = In.Size();
    EXPECT_GT(Size, 13);
    TGIFImage Bad;
    AddTestFrame(Bad, 4, 1, 3, {0, 1, 2, 3});
    // The failing save must leave the earlier file as it was; its size is compared below.
    EXPECT_THROW(Bad.SaveToFile(Path), GIFException);
    TGIFFileStream Again(Path, TFileMode::OpenRead);
    EXPECT_EQ(Again.Size(), Size);  // the old file is intact
    std::remove(Path.c_str());
}

TEST(Extensions, CommentPiecesAndEmptyLines)
{
    TGIFImage Doc;
    auto* Frame = new TGIFSubImage(&Doc);
    Doc.Add(Frame);
    TGIFCommentExtension Comment(Frame);
    // The 600-byte line splits into sub-blocks of 255, 255 and 90. The empty line adds no
    // sub-block, and "ab" starts a new sub-block of 2 rather than filling the previous one.
    Comment.Text() = {std::string(600, 'x'), "", "ab"};
    const Bytes B = SaveExtension(Comment);
    ASSERT_EQ(B.size(), 2 + (1 + 255) + (1 + 255) + (1 + 90) + (1 + 2) + 1u);
    EXPECT_EQ(B[0], 0x21);
    EXPECT_EQ(B[1], 0xFE);
    EXPECT_EQ(B[2], 255);
    EXPECT_EQ(B[2 + 256], 255);
    EXPECT_EQ(B[2 + 512], 90);
    EXPECT_EQ(B[2 + 512 + 91], 2);
    EXPECT_EQ(B.back(), 0);
}

TEST(Extensions, ExactBlockBytes)
{
    TGIFImage Doc;
    auto* Frame = new TGIFSubImage(&Doc);
    Doc.Add(Frame);

    TGIFAppExtNSLoop Loop(Frame);
    Bytes Expected;
    Append(Expected, {0x21, 0xFF, 0x0B});
    AppendText(Expected, "NETSCAPE2.0");
    Append(Expected, {0x03, 0x01, 0x00, 0x00, 0x00});
    EXPECT_EQ(SaveExtension(Loop), Expected);
    // 19 bytes: 3 for introducer, label and block size, 11 for the identifier, and 5 for the loop
    // sub-block with the terminator.
    EXPECT_EQ(Expected.size(), 19u);
    Loop.SetLoopCount(0x1234);
    Loop.SetBufferHint(0x01020304);
    // The first 16 bytes are kept, up to the loop sub-block's size and id. Then come the count
    // 0x1234 low byte first, a buffer sub-block of size 5 with id 2 and the hint in little-endian
    // order, and the terminator.
    Expected.resize(16);
    Append(Expected, {0x34, 0x12, 0x05, 0x02, 0x04, 0x03, 0x02, 0x01, 0x00});
    EXPECT_EQ(SaveExtension(Loop), Expected);

    TGIFGraphicControlExtension GCE(Frame);
    GCE.SetDelay(0x0102);
    GCE.SetDisposal(TDisposalMethod::Previous);
    GCE.SetUserInput(true);
    // Packed 0x0E is disposal Previous (3) shifted left by 2 plus the user input bit 0x02; the
    // delay 0x0102 is written as 0x02 0x01.
    EXPECT_EQ(SaveExtension(GCE), (Bytes{0x21, 0xF9, 0x04, 0x0E, 0x02, 0x01, 0x00, 0x00}));
    GCE.SetDisposal(TDisposalMethod::Background);
    // Background disposal (2) shifts to 0x08, and the user input bit 0x02 stays set.
    EXPECT_EQ(GCE.ControlBlock().PackedFields, 0x0A);

    TGIFTextExtension Text(Frame);
    Text.PlainTextBlock().Left = 0x0201;
    Text.PlainTextBlock().CellWidth = 8;
    Text.PlainTextBlock().TextBGColorIndex = 9;
    Text.Text() = {"hi"};
    // The plain text block is 12 bytes: left 0x0201 low byte first, zero top, width and height,
    // cell width 8, cell height 0, foreground 0 and background 9. The text follows as one
    // sub-block.
    EXPECT_EQ(SaveExtension(Text),
              (Bytes{0x21, 0x01, 0x0C, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 8, 0, 0, 9, 2, 'h', 'i', 0}));

    TGIFUnknownAppExtension App(Frame);
    App.SetIdentifier("ANYAPPL1.0X");
    App.DataBlocks().push_back(std::make_unique<TGIFBlock>(Bytes{7, 8, 9}));
    Expected.clear();
    Append(Expected, {0x21, 0xFF, 0x0B});
    AppendText(Expected, "ANYAPPL1.0X");
    Append(Expected, {3, 7, 8, 9, 0});
    // An unknown application block writes its 11-byte identifier, then each data block as a
    // sub-block of its own length.
    EXPECT_EQ(SaveExtension(App), Expected);
}

TEST(Extensions, TransparencyFollowsGraphicControl)
{
    TGIFImage Doc;
    TRecorded R;
    Listen(Doc, R);
    TGIFSubImage* Frame = AddTestFrame(Doc, 2, 2, 5);
    auto* First = new TGIFGraphicControlExtension(Frame);
    auto* Second = new TGIFGraphicControlExtension(Frame);
    Frame->Extensions().Add(First);
    Frame->Extensions().Add(Second);
    // With two graphic control blocks listed, the first one added is the one the frame uses.
    EXPECT_EQ(Frame->GraphicControlExtension(), First);
    First->SetTransparent(true);
    EXPECT_TRUE(Frame->Transparent());
    First->SetTransparentColorIndex(4);
    EXPECT_EQ(First->GetTransparentColorIndex(), 4);
    EXPECT_TRUE(R.Warnings.empty());
    // Index 5 lies outside the 5-colour table (0 to 4), so the setter warns with severity 1 and
    // stores 0.
    First->SetTransparentColorIndex(5);
    EXPECT_EQ(First->GetTransparentColorIndex(), 0);
    EXPECT_EQ(R.Warnings, (std::vector<std::string>{"1 Invalid color index"}));
    delete First;
    // Deleting the first block unlinks it from the frame; the second one, still listed, does not
    // take its place.
    EXPECT_FALSE(Frame->Transparent());
    EXPECT_EQ(Frame->GraphicControlExtension(), nullptr);
    EXPECT_EQ(Frame->Extensions().Count(), 1);
    EXPECT_EQ(Frame->Extensions().Items(0), Second);
}

TEST(Ownership, CreatorMayFreeItemsBeforeOrAfterSaving)
{
    auto* Doc = new TGIFImage;
    TGIFSubImage* A = AddTestFrame(*Doc, 2, 2, 2);
    TGIFSubImage* B = AddTestFrame(*Doc, 2, 2, 2);
    auto* GA = new TGIFGraphicControlExtension(A);
    A->Extensions().Add(GA);
    auto* GB = new TGIFGraphicControlExtension(B);
    B->Extensions().Add(GB);
    auto* Comment = new TGIFCommentExtension(B);
    B->Extensions().Add(Comment);
    const Bytes Before = SaveToBytes(*Doc);
    delete GA;  // after saving: the frame's list lets go of it
    EXPECT_EQ(A->Extensions().Count(), 0);
    delete Comment;
    EXPECT_EQ(B->Extensions().Count(), 1);
    const Bytes After = SaveToBytes(*Doc);
    // The graphic control block is 8 bytes and the empty comment 3 (introducer, label,
    // terminator), hence 11 bytes less.
    EXPECT_EQ(Before.size() - After.size(), 8u + 3u);
    delete A;  // a frame freed by its creator leaves the document
    EXPECT_EQ(Doc->Images().Count(), 1);
    EXPECT_EQ(Doc->Images().SubImages(0), B);
    delete Doc;  // frees B and GB, only what is still listed
}

TEST(Ownership, ListDeleteAndRemove)
{
    TGIFImage Doc;
    TGIFSubImage* A = AddTestFrame(Doc, 1, 1, 2);
    TGIFSubImage* B = AddTestFrame(Doc, 1, 1, 2);
    // Remove returns the index the frame had, or -1 when it is not listed. It does not free the
    // frame, so A is deleted by the test.
    EXPECT_EQ(Doc.Images().Remove(A), 0);
    EXPECT_EQ(Doc.Images().Count(), 1);
    EXPECT_EQ(Doc.Images().Remove(A), -1);
    delete A;
    // Delete frees the listed frame, so B is not deleted here.
    Doc.Images().Delete(0);
    EXPECT_EQ(Doc.Images().Count(), 0);
    (void)B;
}

TEST(Document, DefaultsAndClear)
{
    TGIFImage Doc;
    EXPECT_EQ(Doc.DrawFlags(), 0x068F);
    EXPECT_EQ(Doc.ReductionMethod, TReductionMethod::Web216);
    EXPECT_EQ(Doc.QuantizeBits, 8);
    EXPECT_EQ(Doc.DitherMethod, TDitherMethod::Nearest);
    EXPECT_EQ(Doc.PixelCoding, TPixelCoding::LZW);
    EXPECT_EQ(Doc.SpeedPercent, 100);
    EXPECT_EQ(Doc.ShownFrame, -1);
    EXPECT_EQ(Doc.PaintBackground, 0x1FFFFFFFu);
    EXPECT_TRUE(Doc.GetEmpty());
    EXPECT_EQ(Doc.GetVersion(), TGIFVersion::Unknown);
    AddTestFrame(Doc, 3, 3, 2);
    Doc.GlobalColorMap().Add(0x123456);
    // Clear drops the frames and the global table and resets the screen width to 0.
    Doc.Clear();
    EXPECT_TRUE(Doc.GetEmpty());
    EXPECT_EQ(Doc.GetWidth(), 0);
    EXPECT_EQ(Doc.GlobalColorMap().Count(), 0);
}

TEST(Document, DrawFlagsSignalChangeOnlyWhenDifferent)
{
    TGIFImage Doc;
    int Changes = 0;
    Doc.OnChange = [&](const void*) { ++Changes; };
    // Setting the default flags again is no change, so OnChange is not called.
    Doc.SetDrawFlags(0x068F);
    EXPECT_EQ(Changes, 0);
    Doc.SetDrawFlags(0x0015);
    EXPECT_EQ(Changes, 1);
    EXPECT_FALSE(Doc.DoDither());
}

TEST(Document, ScreenSizeCannotCutFrames)
{
    TGIFImage Doc;
    Doc.SetWidth(10);
    Doc.SetHeight(10);
    // The 4 by 5 frame at 6,5 reaches x = 10 and y = 10, so a size of 9 would cut it in either
    // direction.
    AddTestFrame(Doc, 4, 5, 2, {}, 6, 5);
    struct Case {
        bool Width;
        int Value;
        const char* Error;
    };
    const Case Cases[] = {{true, 9, "Image width too small for contained frames"},
                          {false, 9, "Image height too small for contained frames"}};
    for (const Case& C : Cases) {
        try {
            C.Width ? Doc.SetWidth(C.Value) : Doc.SetHeight(C.Value);
            FAIL();
        } catch (const GIFException& E) {
            EXPECT_STREQ(E.what(), C.Error);
        }
    }
    // The refused sizes leave the screen at 10 by 10, while a larger width is still accepted.
    EXPECT_EQ(Doc.GetWidth(), 10);
    EXPECT_EQ(Doc.GetHeight(), 10);
    Doc.SetWidth(12);
    EXPECT_EQ(Doc.GetWidth(), 12);
}

TEST(Document, FrameBoundsWidenScreenWithWarnings)
{
    struct Case {
        int ScreenW, ScreenH, Left, Top, W, H;
        int NewW, NewH;
        std::vector<std::string> Warnings;
    };
    // Fields are the screen size, frame bounds, expected screen size and warnings. A side of 0
    // takes the frame's extent silently. A side too small grows to the frame's edge with warnings,
    // e.g. left 3 plus width 8 gives width 11.
    const Case Cases[] = {
        {0, 0, 0, 0, 5, 6, 5, 6, {}},
        {10, 10, 2, 3, 8, 7, 10, 10, {}},
        {10,
         10,
         3,
         0,
         8,
         4,
         11,
         10,
         {"1 Image width too small for contained frames", "1 Image exceeds Logical Screen size"}},
        {10,
         10,
         0,
         4,
         4,
         8,
         10,
         12,
         {"1 Image height too small for contained frames", "1 Image exceeds Logical Screen size"}},
        {10, 0, 0, 0, 4, 8, 10, 8, {}},
        {1,
         1,
         0,
         0,
         2,
         2,
         2,
         2,
         {"1 Image width too small for contained frames", "1 Image height too small for contained frames",
          "1 Image exceeds Logical Screen size"}},
    };
    for (const Case& C : Cases) {
        TGIFImage Doc;
        Doc.SetWidth(C.ScreenW);
        Doc.SetHeight(C.ScreenH);
        TRecorded R;
        Listen(Doc, R);
        auto* Frame = new TGIFSubImage(&Doc);
        Frame->SetBounds(C.Left, C.Top, C.W, C.H);
        Doc.Add(Frame);
        EXPECT_EQ(Doc.GetWidth(), C.NewW);
        EXPECT_EQ(Doc.GetHeight(), C.NewH);
        EXPECT_EQ(R.Warnings, C.Warnings);
        // The frame's pixel buffer is sized from its bounds, whatever happens to the screen.
        EXPECT_EQ(Frame->DataSize(), size_t(C.W * C.H));
    }
}

TEST(Frame, PixelAccessChecksCoordinates)
{
    TGIFImage Doc;
    TGIFSubImage* Frame = AddTestFrame(Doc, 3, 2, 4, {0, 1, 2, 3, 0, 1});
    // Pixels are stored row by row: (2,1) is index 1 * 3 + 2 = 5, which holds 1.
    EXPECT_EQ(Frame->GetPixel(2, 1), 1);
    EXPECT_EQ(Frame->GetScanline(1)[0], 3);
    // x equal to the width, y equal to the height, and negative coordinates are all refused.
    for (auto [X, Y] : {std::pair{3, 0}, {0, 2}, {-1, 0}, {0, -1}}) {
        try {
            Frame->GetPixel(X, Y);
            FAIL();
        } catch (const GIFException& E) {
            EXPECT_STREQ(E.what(), "Invalid pixel coordinates");
        }
    }
    TGIFSubImage Empty(&Doc);
    try {
        Empty.NeedImage();
        FAIL();
    } catch (const GIFException& E) {
        EXPECT_STREQ(E.what(), "Image is empty");
    }
    EXPECT_TRUE(Empty.GetEmpty());
}

// A descriptor changed behind the pixels' back (through ImageDescriptor()) no longer matches the
// buffer: saving and pixel access refuse the frame instead of reading past its pixels.
TEST(Frame, DescriptorThatNoLongerMatchesItsPixelsIsRefused)
{
    struct Case {
        const char* Name;
        int Width, Height;
    };
    const Case Cases[] = {{"wider", 4, 2}, {"taller", 3, 3}, {"narrower", 2, 2}, {"much larger", 300, 200}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TGIFImage Doc;
        TGIFSubImage* Frame = AddTestFrame(Doc, 3, 2, 4, {0, 1, 2, 3, 0, 1});
        // The graphic control block shows that not even the frame's extensions get written once
        // the size check fails.
        Frame->Extensions().Add(new TGIFGraphicControlExtension(Frame));
        Frame->ImageDescriptor().Width = uint16_t(C.Width);
        Frame->ImageDescriptor().Height = uint16_t(C.Height);
        TGIFMemoryStream Out;
        try {
            Doc.SaveToStream(Out);
            ADD_FAILURE() << "saved";
        } catch (const GIFException& E) {
            EXPECT_STREQ(E.what(), "Image dimensions do not match the pixel data");
        }
        EXPECT_EQ(Out.Data().size(), 13u);  // the header only: nothing of the frame
        try {
            Frame->GetPixel(C.Width - 1, C.Height - 1);
            ADD_FAILURE() << "pixel read";
        } catch (const GIFException& E) {
            EXPECT_STREQ(E.what(), "Image dimensions do not match the pixel data");
        }
    }
}

// Widths and heights are 16-bit in a GIF: values outside 0..65535 for a frame, the logical
// screen or a bitmap are refused with the codec's error, and nothing changes.
TEST(Document, SizesOutsideSixteenBitsAreRefused)
{
    TGIFImage Doc;
    TGIFSubImage* Frame = AddTestFrame(Doc, 3, 2, 4);
    TBitmap Bitmap(3, 2);
    struct Case {
        const char* Name;
        std::function<void()> Set;
    };
    // 60000 + 10000 and 65535 + 2 pass as single values but put the far edge past 65535.
    const Case Cases[] = {
        {"frame width 65536", [&] { Frame->SetWidth(65536); }},
        {"frame height -1", [&] { Frame->SetHeight(-1); }},
        {"frame left 70000", [&] { Frame->SetLeft(70000); }},
        {"frame right edge beyond 65535", [&] { Frame->SetBounds(60000, 0, 10000, 2); }},
        {"frame bottom edge beyond 65535", [&] { Frame->SetBounds(0, 65535, 3, 2); }},
        {"screen width 65536", [&] { Doc.SetWidth(65536); }},
        {"screen height 100000", [&] { Doc.SetHeight(100000); }},
        {"bitmap width 65536", [&] { Bitmap.SetWidth(65536); }},
        {"bitmap height -2", [&] { Bitmap.SetSize(3, -2); }},
        {"new bitmap 70000 wide", [] { TBitmap(70000, 1); }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        try {
            C.Set();
            ADD_FAILURE() << "accepted";
        } catch (const GIFException& E) {
            EXPECT_STREQ(E.what(), "Invalid image dimensions");
        }
        // After each refused call, every size must still be as it was.
        EXPECT_EQ(Frame->GetBounds(), (TRect{0, 0, 3, 2}));
        EXPECT_EQ(Frame->DataSize(), 6u);
        EXPECT_EQ(Doc.GetWidth(), 3);
        EXPECT_EQ(Doc.GetHeight(), 2);
        EXPECT_EQ(Bitmap.Width(), 3);
        EXPECT_EQ(Bitmap.Height(), 2);
    }
}
