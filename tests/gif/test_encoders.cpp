// Pixel-data encoders: exact bytes, code widths, table clears, sub-blocks, run-length codes.
#include <gtest/gtest.h>

#include <random>

#include "GIFEncoder.h"
#include "GIFImage.h"
#include "helpers/GifCodeReader.h"

namespace {

// Runs one encoder over Pixels into a memory stream and returns what it wrote: the minimum code
// size byte, the data sub-blocks and the zero terminator, as the expected byte lists below show.
// Pixels must hold Width * Height values.
std::vector<uint8_t> Encode(TPixelCoding Coding, int Bits, int MaxColor, const std::vector<uint8_t>& Pixels,
                            int Width, int Height, bool Interlace = false)
{
    TGIFMemoryStream Out;
    if (Coding == TPixelCoding::RunLength) {
        TRLEEncoder E;
        E.Compress(Out, Bits, MaxColor, Pixels.data(), Interlace, Width, Height);
    } else {
        TLZWEncoder E;
        E.Compress(Out, Bits, MaxColor, Pixels.data(), Interlace, Width, Height);
    }
    return Out.Data();
}

// Pseudo-random indices below Colors; mt19937 with a fixed seed gives the same pixels on every
// run, so a failure repeats.
std::vector<uint8_t> Noise(size_t Count, int Colors, unsigned Seed)
{
    std::mt19937 Rng(Seed);
    std::vector<uint8_t> P(Count);
    for (auto& v : P)
        v = uint8_t(Rng() % unsigned(Colors));
    return P;
}

}  // namespace

TEST(LZWEncoder, SinglePixelIsExactBytes)
{
    // Even 1-bit data gets minimum code size 2. Codes are packed least significant bit first: 4
    // fills bits 0..2, 0 bits 3..5 and 5 (binary 101) bits 6..8, so byte 0 is 0x04 + 0x40 = 0x44
    // and the top bit of 5 becomes byte 1, 0x01.
    const auto Bytes = Encode(TPixelCoding::LZW, 1, 2, {0}, 1, 1);
    // Minimum code size 2; codes 4, 0, 5 at 3 bits = 100 000 101 -> 0x44 0x01.
    EXPECT_EQ(Bytes, (std::vector<uint8_t>{0x02, 0x02, 0x44, 0x01, 0x00}));
}

TEST(LZWEncoder, ExactBytesOfSmallFrames)
{
    struct Case {
        int Bits, Colors, Width, Height;
        std::vector<uint8_t> Pixels, Expected;
    };
    // Second case traced: 256 in bits 0..8 leaves byte 0 as 0x00 and sets bit 0 of byte 1; 7 in
    // bits 9..11 adds 0x0E, making 0x0F; 257 in bits 18..26 sets bit 2 of bytes 2 and 3, giving
    // 0x04 0x04; 27 bits fill four bytes, hence block length 4.
    const Case Cases[] = {
        // clear 4, 1, 6 (= 1 1), 1 at 3 bits; the table reaches 8 entries, so the end code 5
        // goes out at 4 bits: 16 bits in all
        {2, 4, 4, 1, {1, 1, 1, 1}, {0x02, 0x02, 0x8C, 0x53, 0x00}},
        // 256 colours: clear 256 at 9 bits, literal 7, end 257
        {8, 256, 1, 1, {7}, {0x08, 0x04, 0x00, 0x0F, 0x04, 0x04, 0x00}},
    };
    for (const Case& C : Cases) {
        const auto Bytes = Encode(TPixelCoding::LZW, C.Bits, C.Colors, C.Pixels, C.Width, C.Height);
        // The decoded trace must give back the pixels as well as match the exact bytes.
        const auto T = TraceImageData(Bytes.data(), Bytes.size());
        EXPECT_EQ(T.Pixels, C.Pixels);
        EXPECT_EQ(Bytes, C.Expected) << "bits " << C.Bits;
    }
}

TEST(LZWEncoder, TwoFiftySixColoursStartWithNineBitClear)
{
    // With 256 colours the minimum code size byte is 8, so the clear is 1 << 8 = 256 and the first
    // width is 8 + 1.
    const auto Bytes = Encode(TPixelCoding::LZW, 8, 256, Noise(64, 256, 1), 8, 8);
    ASSERT_EQ(Bytes[0], 0x08);
    const auto T = TraceImageData(Bytes.data(), Bytes.size());
    EXPECT_EQ(T.Codes[0], 256);
    EXPECT_EQ(T.Widths[0], 9);
}

TEST(LZWEncoder, WidthGrowsOneCodeAfterEntry511)
{
    // 4000 noise pixels over 256 colours take the table past entry 511 well before it fills.
    const auto Pixels = Noise(4000, 256, 2);
    const auto Bytes = Encode(TPixelCoding::LZW, 8, 256, Pixels, 4000, 1);
    const auto T = TraceImageData(Bytes.data(), Bytes.size());
    ASSERT_EQ(T.Pixels, Pixels);
    // The decoder creates entry 511 when it reads the code the encoder wrote right after it
    // assigned 511: that code is still 9 bits wide, every later one is 10.
    size_t At = 0;
    // At is the first code after which the trace's next free entry is 512, that is the code whose
    // decoding created entry 511.
    while (At < T.NextFree.size() && T.NextFree[At] != 512)
        ++At;
    ASSERT_LT(At + 1, T.Codes.size());
    EXPECT_EQ(T.Widths[At], 9);
    EXPECT_EQ(T.Widths[At + 1], 10);
    // The check stops at the next clear (256), after which widths start again at 9.
    for (size_t i = At + 1; i < T.Codes.size() && T.Codes[i] != 256; ++i)
        EXPECT_GE(T.Widths[i], 10);
}

TEST(LZWEncoder, FullTableIsFollowedByTwelveBitClear)
{
    for (int Bits : {2, 8}) {
        // 200000 noise pixels cannot fit in one 4096-entry table, so each depth must produce at
        // least one table clear.
        const auto Pixels = Noise(200000, 1 << Bits, 3);
        const auto Bytes = Encode(TPixelCoding::LZW, Bits, 1 << Bits, Pixels, 500, 400);
        const auto T = TraceImageData(Bytes.data(), Bytes.size());
        ASSERT_EQ(T.Pixels, Pixels);
        const int Clear = 1 << Bits;
        int Clears = 0;
        // Starts at 1 to skip the clear that opens the stream.
        for (size_t i = 1; i < T.Codes.size(); ++i) {
            if (T.Codes[i] != Clear)
                continue;
            ++Clears;
            // Codes were assigned up to 4094 (never 4095); the clear goes out at 12 bits and
            // coding resumes at the initial width.
            EXPECT_EQ(T.NextFree[i - 1], 4095);
            EXPECT_EQ(T.Widths[i], 12);
            ASSERT_LT(i + 1, T.Codes.size());
            // After the clear, widths drop back to Bits + 1: 3 for 2-bit and 9 for 8-bit data.
            EXPECT_EQ(T.Widths[i + 1], Bits + 1);
        }
        EXPECT_GT(Clears, 0) << "bits " << Bits;
    }
}

TEST(LZWEncoder, RoundTripsAtEveryDepth)
{
    for (int Bits = 1; Bits <= 8; ++Bits)
        for (int Size : {1, 2, 3, 17, 255, 256, 4093, 70001}) {
            const int Colors = 1 << Bits;
            const auto Pixels = Noise(size_t(Size), Colors, unsigned(Bits * 1000 + Size));
            const auto Bytes = Encode(TPixelCoding::LZW, Bits, Colors, Pixels, Size, 1);
            const auto T = TraceImageData(Bytes.data(), Bytes.size());
            // 1-bit data still uses minimum code size 2; for depths 2..8 it equals Bits.
            EXPECT_EQ(T.MinCodeSize, std::max(2, Bits));
            EXPECT_TRUE(T.SawEnd);
            // The trace must consume every byte written, with nothing left after the terminator.
            EXPECT_EQ(T.BytesUsed, Bytes.size());
            EXPECT_EQ(T.Pixels, Pixels) << "bits " << Bits << " size " << Size;
        }
}

TEST(Encoders, ColorAtOrBeyondCountIsRefused)
{
    struct Case {
        TPixelCoding Coding;
        int Colors;
        std::vector<uint8_t> Pixels;
    };
    const Case Cases[] = {
        {TPixelCoding::LZW, 5, {0, 1, 5}},       {TPixelCoding::LZW, 2, {2}},
        {TPixelCoding::LZW, 256, {0}},  // last one is fine
        {TPixelCoding::RunLength, 5, {0, 0, 5}}, {TPixelCoding::RunLength, 3, {7, 0}},
    };
    for (const Case& C : Cases) {
        // Only the 256-colour case has every pixel below the count; each other case holds an index
        // at or above it (5 of 5, 2 of 2, 5 of 5, 7 of 3) and must throw with the message checked
        // below.
        const bool ShouldFail = C.Colors < 256;
        try {
            Encode(C.Coding, 3, C.Colors, C.Pixels, int(C.Pixels.size()), 1);
            EXPECT_FALSE(ShouldFail);
        } catch (const GIFException& E) {
            EXPECT_TRUE(ShouldFail);
            EXPECT_STREQ(E.what(), "Color not in color table");
        }
    }
}

TEST(Encoders, NoPixelsWriteOnlyClearAndEnd)
{
    for (TPixelCoding Coding : {TPixelCoding::LZW, TPixelCoding::RunLength}) {
        TGIFMemoryStream Out;
        TLZWEncoder Lzw;
        TRLEEncoder Rle;
        // Both encoders are run through the TGIFEncoder interface with no pixels and a 0 x 0
        // frame, and must write the same four bytes.
        TGIFEncoder& E = Coding == TPixelCoding::LZW ? static_cast<TGIFEncoder&>(Lzw) : Rle;
        E.Compress(Out, 2, 4, nullptr, false, 0, 0);
        // No clear code either: only the end code (5) at 3 bits.
        EXPECT_EQ(Out.Data(), (std::vector<uint8_t>{0x02, 0x01, 0x05, 0x00}));
    }
}

TEST(SubBlockWriter, SplitsIntoBlocksOf255WithoutEmptyBlocks)
{
    struct Case {
        size_t Count;
        std::vector<int> Blocks;
    };
    const Case Cases[] = {{0, {}},         {1, {1}},          {254, {254}},        {255, {255}},
                          {256, {255, 1}}, {510, {255, 255}}, {511, {255, 255, 1}}};
    for (const Case& C : Cases) {
        TGIFMemoryStream Out;
        {
            // The inner scope ends W before Out is read, so every byte W took must be in Out by
            // then. The expected counts show the writer adds no zero terminator: 0 bytes give no
            // block at all, and 256 give 255 then 1.
            TSubBlockWriter W(Out);
            for (size_t i = 0; i < C.Count; ++i)
                W.WriteByte(uint8_t(i));
        }
        std::vector<int> Blocks;
        size_t Pos = 0, Seen = 0;
        // Walks the length-prefixed blocks, checking that the data continues the sequence 0, 1, 2,
        // ... across block boundaries.
        while (Pos < Out.Data().size()) {
            const int Len = Out.Data()[Pos];
            Blocks.push_back(Len);
            for (int i = 0; i < Len; ++i, ++Seen)
                ASSERT_EQ(Out.Data()[Pos + 1 + size_t(i)], uint8_t(Seen));
            Pos += size_t(Len) + 1;
        }
        EXPECT_EQ(Blocks, C.Blocks) << C.Count << " bytes";
    }
}

TEST(SubBlockWriter, RefusesReadAndSeek)
{
    TGIFMemoryStream Out;
    TSubBlockWriter W(Out);
    uint8_t B;
    // TSubBlockWriter only writes: Read and Seek throw.
    EXPECT_THROW(W.Read(&B, 1), GIFException);
    EXPECT_THROW(W.Seek(0, TSeekOrigin::Beginning), GIFException);
    // A bare TGIFStream refuses Write with the message checked below.
    TGIFStream Bare;
    try {
        Bare.Write(&B, 1);
        FAIL();
    } catch (const GIFException& E) {
        EXPECT_STREQ(E.what(), "Invalid stream operation");
    }
}

TEST(Encoders, InterlacedFramesAreStoredInPassOrder)
{
    for (TPixelCoding Coding : {TPixelCoding::LZW, TPixelCoding::RunLength})
        for (int Height = 1; Height <= 17; ++Height) {
            const int Width = 3;
            std::vector<uint8_t> Pixels(size_t(Width * Height));
            for (int y = 0; y < Height; ++y)
                for (int x = 0; x < Width; ++x)
                    Pixels[size_t(y * Width + x)] = uint8_t((y * 7 + x) % 32);
            const auto Bytes = Encode(Coding, 5, 32, Pixels, Width, Height, true);
            const auto T = TraceImageData(Bytes.data(), Bytes.size());
            std::vector<uint8_t> Expected;
            for (int y : InterlacedRowOrder(Height))
                Expected.insert(Expected.end(), Pixels.begin() + y * Width, Pixels.begin() + (y + 1) * Width);
            EXPECT_EQ(T.Pixels, Expected) << "height " << Height;
        }
}

TEST(RLEEncoder, OneColourNeedsFarFewerCodesThanPixels)
{
    for (int Bits : {1, 3, 8}) {
        // 10000 pixels, all of the highest index for the depth (1, 7 or 255); sqrt(2 * 10000) is
        // about 141, under the bound of 200 checked below.
        const std::vector<uint8_t> Pixels(100 * 100, uint8_t((1 << Bits) - 1));
        const auto Bytes = Encode(TPixelCoding::RunLength, Bits, 1 << Bits, Pixels, 100, 100);
        const auto T = TraceImageData(Bytes.data(), Bytes.size());
        EXPECT_EQ(T.Pixels, Pixels);
        // Runs of 1, 2, 3, ... cover n pixels with about sqrt(2n) codes.
        EXPECT_LT(T.Codes.size(), 200u) << "bits " << Bits;
    }
}

TEST(RLEEncoder, NoEqualNeighboursGiveLiteralsAndPeriodicClears)
{
    struct Case {
        int Bits;
        size_t Period;
    };
    // Pixels cycle through 0 .. Colors - 1, so no two neighbours are equal and each pixel must go
    // out as a literal; between clears there must be exactly Period literals: 9 at 2 and 3 bits,
    // 14 at 4 and 254 at 8.
    for (const Case C : {Case{2, 9}, Case{3, 9}, Case{4, 14}, Case{8, 254}}) {
        const int Colors = 1 << C.Bits;
        std::vector<uint8_t> Pixels(3000);
        for (size_t i = 0; i < Pixels.size(); ++i)
            Pixels[i] = uint8_t(i % size_t(Colors));
        const auto Bytes = Encode(TPixelCoding::RunLength, C.Bits, Colors, Pixels, 3000, 1);
        const auto T = TraceImageData(Bytes.data(), Bytes.size());
        ASSERT_EQ(T.Pixels, Pixels);
        size_t Run = 0, Literals = 0;
        // The opening clear (index 0) and the end code (the last) are left out; every other code
        // is either a clear, equal to Colors, or a literal below it.
        for (size_t i = 1; i + 1 < T.Codes.size(); ++i) {
            if (T.Codes[i] == Colors) {
                EXPECT_EQ(Run, C.Period) << "bits " << C.Bits;
                Run = 0;
            } else {
                EXPECT_LT(T.Codes[i], Colors);
                ++Run;
                ++Literals;
            }
        }
        // One literal per pixel: 3000 in all.
        EXPECT_EQ(Literals, Pixels.size());
    }
}

TEST(RLEEncoder, RoundTripsRunsOfEveryShape)
{
    std::mt19937 Rng(9);
    for (int Bits : {1, 2, 4, 8})
        for (int Trial = 0; Trial < 6; ++Trial) {
            std::vector<uint8_t> Pixels;
            while (Pixels.size() < 60000) {
                const uint8_t V = uint8_t(Rng() % unsigned(1 << Bits));
                // Trial % 3 picks runs of 1..3, 1..400 or 1..20000 pixels of one random colour;
                // the last run may take the total past 60000.
                const size_t Len = (Trial % 3 == 0)   ? 1 + Rng() % 3
                                   : (Trial % 3 == 1) ? 1 + Rng() % 400
                                                      : 1 + Rng() % 20000;
                Pixels.insert(Pixels.end(), Len, V);
            }
            const auto Bytes =
                Encode(TPixelCoding::RunLength, Bits, 1 << Bits, Pixels, int(Pixels.size()), 1);
            const auto T = TraceImageData(Bytes.data(), Bytes.size());
            EXPECT_TRUE(T.SawEnd);
            EXPECT_EQ(T.Pixels, Pixels) << "bits " << Bits << " trial " << Trial;
        }
}

TEST(RLEEncoder, TriangleCountAndSquareRoot)
{
    struct Case {
        int64_t Count, Codes, Expected;
    };
    // With Codes 100 the result is the smallest n with n(n + 1) / 2 >= Count: 7 needs 4 because 1
    // + 2 + 3 = 6 < 7 <= 10, and 5050 is exactly the hundredth triangle number.
    const Case Cases[] = {{1, 100, 1}, {3, 100, 2}, {4, 100, 3}, {6, 100, 3},     {7, 100, 4},
                          {10, 4, 4},  {11, 4, 5},  {20, 4, 8},  {5050, 100, 100}};
    for (const Case& C : Cases)
        EXPECT_EQ(TRLEEncoder::ComputeTriangleCount(C.Count, C.Codes), C.Expected)
            << C.Count << "/" << C.Codes;
    // IntSqrt must return the floor root, R * R <= X < (R + 1)^2, checked on squares, their
    // neighbours and 4294967295, where R is 65535 and (R + 1)^2 = 2^32 still fits in int64_t.
    for (int64_t X : std::vector<int64_t>{0, 1, 2, 3, 4, 15, 16, 17, 99, 100, 1000000, 4294967295LL}) {
        const int64_t R = TRLEEncoder::IntSqrt(X);
        EXPECT_LE(R * R, X) << X;
        EXPECT_GT((R + 1) * (R + 1), X) << X;
    }
}
