// Files we write, decoded by real peers: giflib (linked) and ImageMagick (run). Each must give
// back exactly our indices and our colours.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "GIFImage.h"
#include "Giflib.h"
#include "helpers/GifCodeReader.h"
#include "helpers/GifDocBuilder.h"

namespace {

struct TInteropCase {
    int Width, Height, Colors, Frames;
    TPixelCoding Coding;
    bool Noisy;  // noise fills the string table; otherwise smooth with noise
};

// The sizes, colour counts and frame counts are each paired with both codings. They cover 1 by 1,
// a single row and a single column of 255, odd sizes, and colour counts on both sides of a
// table-size step (16 and 17, 128 and 129).
const TInteropCase Cases[] = {
    {1, 1, 2, 1, TPixelCoding::LZW, false},       {1, 1, 2, 1, TPixelCoding::RunLength, false},
    {7, 3, 3, 2, TPixelCoding::LZW, true},        {7, 3, 3, 2, TPixelCoding::RunLength, true},
    {33, 17, 5, 3, TPixelCoding::LZW, false},     {33, 17, 5, 3, TPixelCoding::RunLength, false},
    {101, 67, 16, 2, TPixelCoding::LZW, true},    {101, 67, 17, 2, TPixelCoding::RunLength, true},
    {255, 1, 128, 1, TPixelCoding::LZW, true},    {1, 255, 129, 1, TPixelCoding::RunLength, true},
    {320, 240, 256, 4, TPixelCoding::LZW, false}, {320, 240, 256, 4, TPixelCoding::RunLength, false},
    {641, 479, 256, 2, TPixelCoding::LZW, true},  {641, 479, 256, 2, TPixelCoding::RunLength, true},
    {64, 64, 2, 12, TPixelCoding::LZW, true},     {64, 64, 200, 12, TPixelCoding::RunLength, false},
};

std::vector<uint8_t> FramePixels(const TInteropCase& C, int Frame)
{
    // Smooth frames come from PatternPixels with a different seed per frame: 1, 8, 15 and so on.
    if (!C.Noisy)
        return PatternPixels(C.Width, C.Height, C.Colors, unsigned(Frame * 7 + 1));
    std::vector<uint8_t> P(size_t(C.Width) * size_t(C.Height));
    // Noisy frames follow a linear congruential sequence seeded from the frame number; each pixel
    // takes the state's top byte modulo Colors.
    uint32_t S = uint32_t(Frame + 1) * 2654435761u;
    for (auto& v : P) {
        S = S * 1664525u + 1013904223u;
        v = uint8_t((S >> 24) % uint32_t(C.Colors));
    }
    return P;
}

std::string CaseName(const TInteropCase& C)
{
    return std::to_string(C.Width) + "x" + std::to_string(C.Height) + " colours " + std::to_string(C.Colors)
           + " frames " + std::to_string(C.Frames) + (C.Coding == TPixelCoding::LZW ? " lzw" : " rle");
}

// Writes one full-screen frame per case frame, each with Colors test colours and a delay of 10.
// Each frame's indices are appended to Pixels for the caller to compare against.
std::string WriteCase(const TInteropCase& C, std::vector<std::vector<uint8_t>>& Pixels,
                      const std::string& Path)
{
    TGIFImage Doc;
    Doc.PixelCoding = C.Coding;
    Doc.SetWidth(C.Width);
    Doc.SetHeight(C.Height);
    for (int f = 0; f < C.Frames; ++f) {
        Pixels.push_back(FramePixels(C, f));
        TGIFSubImage* Frame = AddTestFrame(Doc, C.Width, C.Height, C.Colors, Pixels.back());
        auto* GCE = new TGIFGraphicControlExtension(Frame);
        GCE->SetDelay(10);
        Frame->Extensions().Add(GCE);
    }
    Doc.SaveToFile(Path);
    return Path;
}

bool HaveImageMagick()
{
    struct stat St;
    // Only this fixed path is checked; an ImageMagick installed elsewhere counts as absent.
    return stat("/usr/bin/convert", &St) == 0;
}

// ImageMagick's RGB rendering of one frame.
std::vector<uint8_t> MagickFrame(const std::string& Path, int Frame)
{
    // The frame is chosen by the [n] suffix on the single-quoted path, and raw 8-bit RGB goes to
    // standard output.
    const std::string Cmd =
        "/usr/bin/convert '" + Path + "[" + std::to_string(Frame) + "]' -depth 8 rgb:- 2>/dev/null";
    std::vector<uint8_t> Out;
    if (FILE* P = popen(Cmd.c_str(), "r")) {
        uint8_t Buf[65536];
        size_t N;
        // Everything the command prints is read. If popen fails, Out stays empty and the caller's
        // size check fails.
        while ((N = fread(Buf, 1, sizeof Buf, P)) > 0)
            Out.insert(Out.end(), Buf, Buf + N);
        pclose(P);
    }
    return Out;
}

}  // namespace

TEST(WriterInterop, GiflibDecodesOurIndicesAndColours)
{
    const std::string Path = ::testing::TempDir() + "/pictova_interop_giflib.gif";
    for (const TInteropCase& C : Cases) {
        std::vector<std::vector<uint8_t>> Pixels;
        WriteCase(C, Pixels, Path);
        const TGiflibGif Gif = GiflibDecodeFile(Path);
        ASSERT_TRUE(Gif.Ok) << CaseName(C) << ": " << Gif.Error;
        EXPECT_EQ(Gif.Width, C.Width);
        EXPECT_EQ(Gif.Height, C.Height);
        ASSERT_EQ(Gif.FrameCount(), C.Frames) << CaseName(C);
        for (int f = 0; f < C.Frames; ++f) {
            const TGiflibFrame& Image = Gif.Frames[size_t(f)];
            ASSERT_FALSE(Image.LocalColors.empty());
            for (int i = 0; i < C.Colors; ++i) {
                const TGiflibRgb& G = Image.LocalColors.at(size_t(i));
                // Each local colour must equal the test colour, with its first byte as the low
                // bits, as TColor keeps it.
                ASSERT_EQ(uint32_t(G[0]) | uint32_t(G[1]) << 8 | uint32_t(G[2]) << 16, TestColor(i));
            }
            EXPECT_TRUE(Image.Indices == Pixels[size_t(f)]) << CaseName(C) << " frame " << f;
            ASSERT_TRUE(Image.Control.has_value());
            EXPECT_EQ(Image.Control->Delay, 10);
        }
    }
    std::remove(Path.c_str());
}

TEST(WriterInterop, ImageMagickShowsOurColours)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string Path = ::testing::TempDir() + "/pictova_interop_magick.gif";
    for (const TInteropCase& C : Cases) {
        // 641 by 479 (307,039 pixels) and the 12-frame cases are skipped, while 320 by 240 (76,800
        // pixels) with 4 frames is kept.
        if (C.Frames > 4 || size_t(C.Width) * size_t(C.Height) > 100000)
            continue;  // keep the run short
        std::vector<std::vector<uint8_t>> Pixels;
        WriteCase(C, Pixels, Path);
        // Only the first and last frames are compared; for one-frame cases both are frame 0.
        for (int f : {0, C.Frames - 1}) {
            const auto Rgb = MagickFrame(Path, f);
            ASSERT_EQ(Rgb.size(), size_t(C.Width) * size_t(C.Height) * 3) << CaseName(C);
            size_t Mismatches = 0;
            for (size_t i = 0; i < Pixels[size_t(f)].size(); ++i) {
                const TColor Want = TestColor(Pixels[size_t(f)][i]);
                const TColor Got =
                    uint32_t(Rgb[i * 3]) | uint32_t(Rgb[i * 3 + 1]) << 8 | uint32_t(Rgb[i * 3 + 2]) << 16;
                Mismatches += Want != Got;
            }
            EXPECT_EQ(Mismatches, 0u) << CaseName(C) << " frame " << f;
        }
    }
    std::remove(Path.c_str());
}

// A frame without its own table keeps the interlace bit; every row must come back, also for
// frames of fewer than 5 rows whose later passes are empty.
TEST(WriterInterop, GiflibReadsInterlacedFramesOfEveryHeight)
{
    const std::string Path = ::testing::TempDir() + "/pictova_interop_interlaced.gif";
    for (TPixelCoding Coding : {TPixelCoding::LZW, TPixelCoding::RunLength})
        for (int Height = 1; Height <= 12; ++Height) {
            const int Width = 5;
            TGIFImage Doc;
            Doc.PixelCoding = Coding;
            // The frame gets no local table, so it keeps the interlace bit and takes its colours
            // from this 8-colour global table.
            for (int i = 0; i < 8; ++i)
                Doc.GlobalColorMap().Add(TestColor(i));
            auto* Frame = new TGIFSubImage(&Doc);
            Frame->SetBounds(0, 0, Width, Height);
            for (size_t i = 0; i < Frame->DataSize(); ++i)
                Frame->Data()[i] = uint8_t((i / Width * 3 + i % Width) % 8);  // rows differ
            Frame->SetInterlaced(true);
            Doc.Add(Frame);
            Doc.SaveToFile(Path);
            const TGiflibGif Gif = GiflibDecodeFile(Path);
            ASSERT_TRUE(Gif.Ok) << "height " << Height << ": " << Gif.Error;
            const TGiflibFrame& Image = Gif.Frames.at(0);
            EXPECT_TRUE(Image.Interlaced);
            // giflib puts the rows back in display order: a writer that stored them in
            // the wrong pass order shows here as rows out of place.
            ASSERT_EQ(Image.Indices.size(), Frame->DataSize());
            for (int r = 0; r < Height; ++r)
                for (int x = 0; x < Width; ++x)
                    EXPECT_EQ(Image.Indices[size_t(r * Width + x)], Frame->Data()[r * Width + x])
                        << "height " << Height << " row " << r;
        }
    std::remove(Path.c_str());
}
