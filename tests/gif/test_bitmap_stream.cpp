// Bitmaps (layout, format conversion, masks) and byte streams (memory, file, safe replace).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "GIFBitmap.h"
#include "GIFTypes.h"

// Rows are padded to a multiple of 4 bytes: 33 one-bit pixels need 5 bytes, stored in 8; five
// 24-bit pixels need 15, stored in 16; three 15-bit pixels need 6, stored in 8.
TEST(Bitmap, RowLayoutPerFormat)
{
    struct Case {
        TPixelFormat Format;
        int Width, Stride;
    };
    const Case Cases[] = {
        {TPixelFormat::Bits1, 1, 4},   {TPixelFormat::Bits1, 33, 8},  {TPixelFormat::Bits4, 9, 8},
        {TPixelFormat::Bits8, 5, 8},   {TPixelFormat::Bits15, 3, 8},  {TPixelFormat::Bits16, 2, 4},
        {TPixelFormat::Bits24, 5, 16}, {TPixelFormat::Bits32, 3, 12}, {TPixelFormat::Device, 1, 4}};
    for (const Case& C : Cases) {
        TBitmap B(C.Width, 2, C.Format);
        EXPECT_EQ(B.Stride(), C.Stride) << BitsPerPixelOf(C.Format) << " bits, width " << C.Width;
        EXPECT_EQ(B.ScanLine(1) - B.ScanLine(0), C.Stride);
    }
    TBitmap B(2, 2, TPixelFormat::Bits24);
    // With height 2, row 2 is out of range; the exact message is part of what is checked.
    try {
        B.ScanLine(2);
        FAIL();
    } catch (const std::out_of_range& E) {
        EXPECT_STREQ(E.what(), "Scan line index out of range");
    }
}

TEST(Bitmap, TrueColourStorageOrder)
{
    TBitmap B(2, 1, TPixelFormat::Bits24);
    // Pixel 1 starts at byte 3, three bytes per pixel, stored blue, green, red.
    B.SetPixel(1, 0, 0x332211);  // red 0x11, green 0x22, blue 0x33
    EXPECT_EQ(B.ScanLine(0)[3], 0x33);
    EXPECT_EQ(B.ScanLine(0)[4], 0x22);
    EXPECT_EQ(B.ScanLine(0)[5], 0x11);
    EXPECT_EQ(B.GetPixel(1, 0), 0x332211u);
}

TEST(Bitmap, ConversionsBetweenTrueColourFormats)
{
    struct Case {
        TPixelFormat Format;
        TColor In, Out;
    };
    // Worked 15-bit case: red 0x50 keeps 01010, widened to 01010010 = 0x52; green 0x30 keeps
    // 00110, widened to 0x31; blue 0x10 stays 0x10. At 16 bits, green keeps 001100, which widens
    // back to 0x30.
    const Case Cases[] = {
        {TPixelFormat::Bits32, 0x123456, 0x123456},
        {TPixelFormat::Device, 0xABCDEF, 0xABCDEF},
        {TPixelFormat::Bits15, 0xFFFFFF, 0xFFFFFF},
        {TPixelFormat::Bits15, 0x000000, 0x000000},
        {TPixelFormat::Bits15, 0x103050, 0x103152},  // 5 bits per channel, widened by
                                                     // repeating the top bits
        {TPixelFormat::Bits16, 0x103050, 0x103052},  // green keeps 6 bits
    };
    for (const Case& C : Cases) {
        TBitmap B(3, 2, TPixelFormat::Bits24);
        B.SetPixel(2, 1, C.In);
        B.SetPixelFormat(C.Format);
        EXPECT_EQ(B.GetPixel(2, 1), C.Out) << BitsPerPixelOf(C.Format);
        // Going back to 24 bits must give the same reduced colour, so the loss happens in the
        // first conversion only.
        B.SetPixelFormat(TPixelFormat::Bits24);
        EXPECT_EQ(B.GetPixel(2, 1), C.Out);
    }
}

TEST(Bitmap, IndexedConversionsKeepOrMapIndices)
{
    std::vector<TGIFColor> Entries;
    for (int i = 0; i < 20; ++i)
        Entries.push_back({uint8_t(i * 10), uint8_t(200 - i * 10), uint8_t(i)});
    TBitmap B(4, 1, TPixelFormat::Bits8);
    B.SetPalette(MakePalette(Entries));
    for (int x = 0; x < 4; ++x)
        B.SetIndex(x, 0, x * 6);  // 0, 6, 12, 18
    // To 4 bits: indices below 16 stay, 18 goes to the nearest of the first 16 entries (15).
    B.SetPixelFormat(TPixelFormat::Bits4);
    EXPECT_EQ(B.GetIndex(0, 0), 0);
    EXPECT_EQ(B.GetIndex(1, 0), 6);
    EXPECT_EQ(B.GetIndex(2, 0), 12);
    EXPECT_EQ(B.GetIndex(3, 0), 15);
    // Two pixels share a byte, so indices 0 and 6 make byte 0 read 0x06.
    EXPECT_EQ(B.ScanLine(0)[0], 0x06);  // high half first
    B.SetPixelFormat(TPixelFormat::Bits24);
    // Back in true colour, index 6 becomes its palette entry's colour.
    EXPECT_EQ(B.GetPixel(1, 0), RGB2Color(Entries[6]));
    // True colour to 1 bit without a palette: black and white.
    TBitmap Mono(10, 1, TPixelFormat::Bits24);
    Mono.SetPalette(nullptr);
    Mono.SetPixel(0, 0, 0xFFFFFF);
    Mono.SetPixel(9, 0, 0xF0F0F0);
    // Both light pixels become set bits: pixel 0 gives 0x80 in byte 0, and pixel 9, the second
    // pixel of byte 1, gives 0x40.
    Mono.SetPixelFormat(TPixelFormat::Bits1);
    EXPECT_EQ(Mono.ScanLine(0)[0], 0x80);  // most significant bit first
    EXPECT_EQ(Mono.ScanLine(0)[1], 0x40);
}

TEST(Bitmap, SizeChangeKeepsTopLeftAndCopiesAreIndependent)
{
    TBitmap A(3, 3, TPixelFormat::Bits8);
    A.SetPalette(MakePalette({{1, 1, 1}, {2, 2, 2}}));
    A.SetIndex(1, 1, 1);
    A.SetIndex(2, 2, 1);
    // Shrinking to width 2 drops the pixel at (2,2); row 3 is new and reads index 0, while (1,1)
    // keeps its value.
    A.SetSize(2, 4);
    EXPECT_EQ(A.GetIndex(1, 1), 1);
    EXPECT_EQ(A.GetIndex(1, 3), 0);
    // Changing the copy's pixel and palette leaves A unchanged, so a copy holds its own pixels and
    // palette.
    TBitmap B = A;
    B.SetIndex(1, 1, 0);
    B.SetPalette(MakePalette({{9, 9, 9}}));
    EXPECT_EQ(A.GetIndex(1, 1), 1);
    EXPECT_EQ((*A.Palette())[0], (TGIFColor{1, 1, 1}));
    EXPECT_FALSE(A == B);
    EXPECT_TRUE(A == TBitmap(A));
}

TEST(Bitmap, MaskFromTransparentColourOrGiven)
{
    TBitmap B(3, 2, TPixelFormat::Bits24);
    B.SetPixel(0, 1, 0x00FF00);  // bottom-left decides the transparent colour
    B.SetPixel(2, 0, 0x00FF00);
    B.SetTransparent(true);
    EXPECT_EQ(B.TransparentColor(), 0x00FF00u);
    // The mask has 1 bit per pixel, set where the pixel equals the transparent colour: at (0,1)
    // and (2,0).
    TBitmap M = B.MaskBitmap();
    EXPECT_EQ(M.PixelFormat(), TPixelFormat::Bits1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(M.GetIndex(x, y), (x == 0 && y == 1) || (x == 2 && y == 0)) << x << "," << y;
    TBitmap Given(3, 2, TPixelFormat::Bits8);
    Given.SetIndex(1, 0, 1);
    // A given mask replaces the colour test: its non-zero index at (1,0) is set, and (2,0) is now
    // clear though still green.
    B.SetMask(Given);
    M = B.MaskBitmap();
    EXPECT_EQ(M.GetIndex(1, 0), 1);
    EXPECT_EQ(M.GetIndex(2, 0), 0);
}

TEST(Streams, MemoryStreamReadWriteSeek)
{
    TGIFMemoryStream S;
    S.WriteBuffer("abcdef", 6);
    EXPECT_EQ(S.Position(), 6);
    // Seek returns the new position, 6 - 4 = 2; Read then returns the 4 bytes left though 8 were
    // asked, and 0 once at the end.
    EXPECT_EQ(S.Seek(-4, TSeekOrigin::Current), 2);
    char Buf[8] = {};
    EXPECT_EQ(S.Read(Buf, 8), 4u);
    EXPECT_STREQ(Buf, "cdef");
    EXPECT_EQ(S.Read(Buf, 1), 0u);
    S.SetPosition(1);
    // Writing inside the data overwrites in place without changing the size.
    S.WriteByte('X');
    EXPECT_EQ(std::string(S.Data().begin(), S.Data().end()), "aXcdef");
    EXPECT_EQ(S.Seek(0, TSeekOrigin::End), 6);
    // ReadBuffer, unlike Read, throws when it cannot get every byte, and a seek before the start
    // throws.
    EXPECT_THROW(S.ReadBuffer(Buf, 1), std::runtime_error);
    EXPECT_THROW(S.Seek(-7, TSeekOrigin::End), std::runtime_error);
}

TEST(Streams, SafeFileStreamReplacesOnlyOnCommit)
{
    const std::string Path = ::testing::TempDir() + "/pictova_stream_test.bin";
    {
        TGIFFileStream F(Path, TFileMode::Create);
        F.WriteBuffer("old", 3);
    }
    {
        // CreateSafe writes to a separate file; leaving the scope without Commit discards it and
        // keeps the old 3 bytes.
        TGIFFileStream F(Path, TFileMode::CreateSafe);
        F.WriteBuffer("new content", 11);
    }  // not committed: the old file stays, the temporary one is gone
    {
        TGIFFileStream F(Path, TFileMode::OpenRead);
        EXPECT_EQ(F.Size(), 3);
    }
    {
        TGIFFileStream F(Path, TFileMode::CreateSafe);
        F.WriteBuffer("new content", 11);
        F.Commit();
    }
    TGIFFileStream F(Path, TFileMode::OpenRead);
    EXPECT_EQ(F.Size(), 11);
    char Buf[12] = {};
    F.ReadBuffer(Buf, 11);
    EXPECT_STREQ(Buf, "new content");
    EXPECT_EQ(F.Seek(-3, TSeekOrigin::End), 8);
    std::remove(Path.c_str());
    // Opening a missing file for reading throws instead of giving an empty stream.
    EXPECT_THROW(TGIFFileStream(Path + ".missing", TFileMode::OpenRead), std::runtime_error);
}

// A file read through the stream's own buffer gives what the same bytes in memory give, for
// every way the reader moves: small reads across the buffer's edges, steps back over them,
// reads larger than the buffer, and positions past the end.
TEST(Streams, FileStreamReadsAsTheMemoryStreamDoes)
{
    const std::string Path = ::testing::TempDir() + "/pictova_stream_read.bin";
    // An odd size, with bytes that depend on the offset, so a read from the wrong place shows as a
    // difference.
    std::vector<uint8_t> Bytes(700001);
    for (size_t i = 0; i < Bytes.size(); ++i)
        Bytes[i] = uint8_t(i * 7 + i / 251);
    {
        TGIFFileStream F(Path, TFileMode::Create);
        F.WriteBuffer(Bytes.data(), Bytes.size());
    }
    struct TStep {
        int64_t Offset;
        TSeekOrigin Origin;
        size_t Count;  // bytes asked for after the seek
    };
    // Reads straddling 1 << 18 and 1 << 19, a step back across them, 600000 bytes at once, a seek
    // 5 past the end where reading gets nothing, and a read asking 9 bytes beyond the end.
    const TStep Steps[] = {{0, TSeekOrigin::Beginning, 13},
                           {0, TSeekOrigin::Current, 255},
                           {(1 << 18) - 3, TSeekOrigin::Beginning, 1},
                           {0, TSeekOrigin::Current, 255},
                           {-1, TSeekOrigin::Current, 1},
                           {-300, TSeekOrigin::Current, 600},
                           {-2, TSeekOrigin::End, 10},
                           {5, TSeekOrigin::End, 4},
                           {0, TSeekOrigin::Current, 0},
                           {10, TSeekOrigin::Beginning, 600000},
                           {-1, TSeekOrigin::Current, 1},
                           {(1 << 19) + 1, TSeekOrigin::Beginning, 255},
                           {-(1 << 18), TSeekOrigin::Current, 70},
                           {0, TSeekOrigin::Beginning, 700001 + 9}};
    TGIFFileStream File(Path, TFileMode::OpenRead);
    TGIFMemoryStream Memory(Bytes);
    EXPECT_EQ(File.Size(), Memory.Size());
    for (const TStep& Step : Steps) {
        const std::string What = std::to_string(Step.Offset) + " from "
                                 + std::to_string(static_cast<int>(Step.Origin)) + ", "
                                 + std::to_string(Step.Count) + " bytes";
        ASSERT_EQ(File.Seek(Step.Offset, Step.Origin), Memory.Seek(Step.Offset, Step.Origin)) << What;
        // Both buffers start as 0xAA, so bytes that a short read leaves unwritten still have to
        // match.
        std::vector<uint8_t> FromFile(Step.Count, 0xAA), FromMemory(Step.Count, 0xAA);
        ASSERT_EQ(File.Read(FromFile.data(), Step.Count), Memory.Read(FromMemory.data(), Step.Count)) << What;
        ASSERT_EQ(FromFile, FromMemory) << What;
        // The positions must agree too, so the file stream's buffering never shows in the position
        // it reports.
        ASSERT_EQ(File.Position(), Memory.Position()) << What;
    }
    // A seek to a negative position throws, even though earlier seeks past the end were accepted.
    EXPECT_THROW(File.Seek(-1, TSeekOrigin::Beginning), std::runtime_error);
    std::remove(Path.c_str());
}

TEST(Streams, SafeFileStreamKeepsTheTargetsMode)
{
    const std::string Path = ::testing::TempDir() + "/pictova_stream_mode.bin";
    {
        TGIFFileStream F(Path, TFileMode::Create);
    }
    ::chmod(Path.c_str(), 0640);
    {
        TGIFFileStream F(Path, TFileMode::CreateSafe);
        F.WriteBuffer("x", 1);
        F.Commit();
    }
    struct stat St;
    ASSERT_EQ(::stat(Path.c_str(), &St), 0);
    // Only the permission bits are compared; the file type bits are masked off.
    EXPECT_EQ(St.st_mode & 0777, 0640u);
    std::remove(Path.c_str());
}
