// Interop: GIFs written by other programs (giflib's API and gifbuild,
// ImageMagick, gifsicle), generated at test time in the build folder, load in
// our reader to exactly what giflib's DGifSlurp reads: rectangles, interlace
// flags, colour tables, graphic control values and every pixel index.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "CaseName.h"
#include "Giflib.h"
#include "ReaderTestUtil.h"

namespace fs = std::filesystem;
using rtu::Bytes;

namespace {

fs::path WorkDir()
{
    static const fs::path dir = [] {
        // Each case writes files of its own names, so cases may run side by side; each suite
        // (the plain and the sanitized one run the same cases at once) in its own temporary
        // folder.
        fs::path d = fs::path(testing::TempDir()) / "interop-gifs";
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Runs a shell command and fails the test with the command's text when its exit status is not 0.
// The ASSERT returns only from Run, so the case goes on after a failed command, and the file check
// after Make reports the missing output.
void Run(const std::string& Command)
{
    ASSERT_EQ(std::system(Command.c_str()), 0) << Command;
}

// --- giflib's encoder ------------------------------------------------------------------------

struct TGiflibFrameSpec {
    // The cases fill these fields in braces in exactly this order, so reordering or inserting a
    // field changes the meaning of every case.
    int Left, Top, Width, Height;
    bool Interlace;
    int LocalBits;  // 0: use the global table
    // These go straight into giflib's GraphicsControlBlock. A Transparent of -1 means the frame
    // has no transparent colour.
    int Disposal, Delay, Transparent;
    // When set, a comment extension is written before the frame's graphic control block.
    bool Comment;
};

// Writes a GIF89 file through giflib's encoder. It writes the screen descriptor with an optional
// global table, then the two application extensions when AppExtension is set. For each frame it
// then writes an optional comment, a graphic control block and the image, with a local table when
// LocalBits is not 0.
void WriteWithGiflib(const fs::path& Path, int W, int H, int GlobalBits,
                     const std::vector<TGiflibFrameSpec>& Frames, bool AppExtension)
{
    int err = 0;
    GifFileType* g = EGifOpenFileName(Path.c_str(), false, &err);
    ASSERT_NE(g, nullptr);
    // The seed comes from the screen size, so a case writes the same colours and pixels on every
    // run. For example, 61 x 37 seeds 61*31+37 = 1928.
    std::mt19937 rng(uint32_t(W * 31 + H));
    // Each table draws three values per entry from the shared generator. The order in which tables
    // and rows are made is therefore part of what the file holds.
    auto makeMap = [&](int bits) {
        ColorMapObject* m = GifMakeMapObject(1 << bits, nullptr);
        for (int i = 0; i < (1 << bits); ++i)
            m->Colors[i] = GifColorType{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
        return m;
    };
    ColorMapObject* global = GlobalBits ? makeMap(GlobalBits) : nullptr;
    // Makes the file a GIF89 file, which the extensions written below require.
    EGifSetGifVersion(g, true);
    ASSERT_EQ(EGifPutScreenDesc(g, W, H, 8, 0, global), GIF_OK);
    if (AppExtension) {
        // The first extension should come back from our reader as an unknown application extension
        // with one 5-byte data block. The second should come back as a looping block with count 7,
        // as GiflibExtensionsAreHeld checks.
        EGifPutExtensionLeader(g, APPLICATION_EXT_FUNC_CODE);
        EGifPutExtensionBlock(g, 11, "PICTOVAtest");
        EGifPutExtensionBlock(g, 5, "\x01\x02\x03\x04\x05");
        EGifPutExtensionTrailer(g);
        EGifPutExtensionLeader(g, APPLICATION_EXT_FUNC_CODE);
        EGifPutExtensionBlock(g, 11, "NETSCAPE2.0");
        EGifPutExtensionBlock(g, 3, "\x01\x07\x00");
        EGifPutExtensionTrailer(g);
    }
    for (const TGiflibFrameSpec& f : Frames) {
        if (f.Comment)
            EGifPutComment(g, "made by giflib for the interop test");
        // The block is written for every frame, even with no transparency and no delay. Every
        // frame this writer makes therefore carries a graphic control extension.
        GraphicsControlBlock gcb{f.Disposal, false, f.Delay, f.Transparent};
        GifByteType ext[4];
        const size_t n = EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, int(n), ext);
        ColorMapObject* local = f.LocalBits ? makeMap(f.LocalBits) : nullptr;
        // Pixel values are reduced modulo the size of the table in force: the local one when
        // given, otherwise the global one.
        const int colors = 1 << (f.LocalBits ? f.LocalBits : GlobalBits);
        ASSERT_EQ(EGifPutImageDesc(g, f.Left, f.Top, f.Width, f.Height, f.Interlace, local), GIF_OK);
        // Rows are handed over in file order; for interlaced images that is the pass order.
        std::vector<GifPixelType> row(size_t(f.Width));
        for (int y = 0; y < f.Height; ++y) {
            for (int x = 0; x < f.Width; ++x)
                row[size_t(x)] = GifPixelType((x * 3 + y * 5 + (rng() % 4 == 0 ? int(rng()) : 0)) % colors);
            EGifPutLine(g, row.data(), f.Width);
        }
        if (local)
            GifFreeMapObject(local);
    }
    EGifCloseFile(g, &err);
    if (global)
        GifFreeMapObject(global);
}

// --- the cases -------------------------------------------------------------------------------

struct TInteropCase {
    const char* Name;
    // Writes the case's GIF to the given path. That path also serves as the stem for any
    // intermediate files.
    std::function<void(const fs::path&)> Make;
};
// Lets gtest print a case by its name instead of dumping the bytes of the std::function.
void PrintTo(const TInteropCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

// A small picture of our own for the peers to work on.
void SourcePicture(const fs::path& Path, int W, int H, int Shift)
{
    // Uses ImageMagick to draw a gradient with a filled circle. Shift moves the circle right, so
    // the frames of an animation differ. For W=49, H=33, Shift=4 the centre is (20,16) and the
    // edge point is (29,16).
    Run("convert -size " + std::to_string(W) + "x" + std::to_string(H)
        + " gradient:'#203a70-#f0c040' -fill '#c03020' " + "-draw 'circle " + std::to_string(W / 3 + Shift)
        + "," + std::to_string(H / 2) + " " + std::to_string(W / 3 + Shift + W / 6 + 1) + ","
        + std::to_string(H / 2) + "' '" + Path.string() + "'");
}

// Each case makes its file by a different route. Names become file stems and test names, so they
// must stay distinct after every non-alphanumeric character turns into a dash.
std::vector<TInteropCase> Cases()
{
    return {
        {"giflib global interlaced transparent",
         [](const fs::path& P) {
             // The last frame is a single non-interlaced pixel at the screen's bottom-right corner
             // (60,36).
             WriteWithGiflib(P, 61, 37, 8,
                             {{0, 0, 61, 37, true, 0, 0, 10, -1, false},
                              {5, 3, 17, 29, true, 0, 2, 20, 3, true},
                              {60, 36, 1, 1, false, 0, 3, 0, 0, false}},
                             true);
         }},
        {"giflib local tables odd sizes",
         [](const fs::path& P) {
             // There is no global table, so every frame brings its own, with 2, 8 and 256 colours.
             // Widths 257 and 200 cross the 256 mark, and transparent index 255 is the last entry
             // of the 256-colour table.
             WriteWithGiflib(P, 257, 9, 0,
                             {{0, 0, 257, 9, false, 1, 1, 5, -1, true},
                              {1, 1, 3, 7, false, 3, 1, 5, 2, false},
                              {0, 0, 200, 8, true, 8, 2, 7, 255, false}},
                             false);
         }},
        {"gifbuild rebuild of a giflib file",
         [](const fs::path& P) {
             const fs::path src = P.string() + ".src.gif", text = P.string() + ".txt";
             WriteWithGiflib(
                 src, 23, 11, 4,
                 {{0, 0, 23, 11, false, 0, 1, 3, -1, true}, {2, 2, 7, 5, false, 2, 2, 4, 1, false}}, true);
             // The file is dumped to text with -d and rebuilt from that text. The file compared is
             // therefore gifbuild's rebuild, not what giflib's encoder wrote.
             Run("gifbuild -d '" + src.string() + "' > '" + text.string() + "'");
             Run("gifbuild '" + text.string() + "' > '" + P.string() + "'");
         }},
        {"imagemagick interlaced",
         [](const fs::path& P) {
             const fs::path src = P.string() + ".ppm";
             SourcePicture(src, 75, 41, 0);
             Run("convert '" + src.string() + "' -interlace GIF '" + P.string() + "'");
         }},
        {"imagemagick animation with disposals and local tables",
         [](const fs::path& P) {
             std::string cmd = "convert -loop 0";
             for (int i = 0; i < 4; ++i) {
                 const fs::path src = P.string() + "." + std::to_string(i) + ".ppm";
                 SourcePicture(src, 49, 33, i * 4);
                 // Even frames get disposal None and odd ones Background. Each input is followed
                 // by its own -colors, giving 5, 45, 85 and 125 colours.
                 cmd += " -delay " + std::to_string(5 + i) + " -dispose " + (i % 2 ? "Background" : "None")
                        + " '" + src.string() + "' -colors " + std::to_string(5 + i * 40);
             }
             cmd += " +remap -set comment 'ImageMagick interop' '" + P.string() + "'";
             Run(cmd);
         }},
        {"imagemagick transparent optimised",
         [](const fs::path& P) {
             std::string cmd = "convert -delay 8 -dispose Previous";
             for (int i = 0; i < 3; ++i) {
                 const fs::path src = P.string() + "." + std::to_string(i) + ".ppm";
                 SourcePicture(src, 40, 30, i * 6);
                 cmd += " '" + src.string() + "'";
             }
             // With -dispose Previous, the transparency optimisation leaves later frames as
             // partial, transparent-backed images.
             cmd += " -layers OptimizeTransparency '" + P.string() + "'";
             Run(cmd);
         }},
        {"gifsicle optimised interlaced with extensions",
         [](const fs::path& P) {
             const fs::path base = P.string() + ".base.gif";
             std::string cmd = "convert -delay 6 -loop 3";
             for (int i = 0; i < 3; ++i) {
                 const fs::path src = P.string() + "." + std::to_string(i) + ".ppm";
                 SourcePicture(src, 53, 27, i * 5);
                 cmd += " '" + src.string() + "'";
             }
             // ImageMagick first writes a plain animation. gifsicle then rewrites it with
             // optimisation, interlacing, a comment, an application extension, background disposal
             // and 7 colours.
             Run(cmd + " '" + base.string() + "'");
             Run("gifsicle -O3 -i --comment 'gifsicle interop' --app-extension PICTOVA1.0 'data' --disposal "
                 "background "
                 "--colors 7 '"
                 + base.string() + "' -o '" + P.string() + "'");
         }},
        {"gifsicle cropped with local tables and transparency",
         [](const fs::path& P) {
             const fs::path a = P.string() + ".a.gif", b = P.string() + ".b.gif";
             const fs::path sa = P.string() + ".a.ppm", sb = P.string() + ".b.ppm";
             SourcePicture(sa, 31, 19, 0);
             SourcePicture(sb, 31, 19, 7);
             Run("convert '" + sa.string() + "' -colors 13 '" + a.string() + "'");
             Run("convert '" + sb.string() + "' -colors 200 '" + b.string() + "'");
             // Each input is cropped to a different rectangle, and black is made transparent in
             // the first, so the frames differ in position, size and colour table.
             Run("gifsicle --no-warnings --crop 3,2+17x11 -t '#000000' '" + a.string()
                 + "' --crop 1,1+29x15 '" + b.string() + "' --careful -o '" + P.string() + "'");
         }},
    };
}

class Interop : public ::testing::TestWithParam<TInteropCase> {};

TEST_P(Interop, ReadsWhatGiflibReads)
{
    const TInteropCase& c = GetParam();
    // For example, "imagemagick interlaced" becomes the file imagemagick-interlaced.gif.
    std::string stem = c.Name;
    for (char& ch : stem)
        if (!isalnum(uint8_t(ch)))
            ch = '-';
    const fs::path path = WorkDir() / (stem + ".gif");
    // A failed command in Make does not end this test, so the existence check below is what stops
    // it.
    c.Make(path);
    ASSERT_TRUE(fs::exists(path));

    TGIFImage image;
    rtu::TWarnings warnings;
    // Attached before loading, so every warning raised during the load is recorded.
    warnings.Attach(image);
    image.LoadFromFile(path.string());
    EXPECT_TRUE(warnings.List.empty());

    // giflib's reading of the same file is the reference everything below is compared against.
    const TGiflibGif g = GiflibDecodeFile(path.string());
    ASSERT_TRUE(g.Ok) << g.Error;

    EXPECT_EQ(image.Header().Width(), g.Width);
    EXPECT_EQ(image.Header().Height(), g.Height);
    const int globalCount = int(g.GlobalColors.size());
    ASSERT_EQ(image.Header().ColorMap().Count(), globalCount);
    for (int i = 0; i < globalCount; ++i) {
        const TGiflibRgb& gc = g.GlobalColors[size_t(i)];
        EXPECT_EQ(image.Header().ColorMap().Entry(i), (TGIFColor{gc[0], gc[1], gc[2]}));
    }

    // Our reader can hold frames without an image, such as extensions after the last image. Those
    // are dropped so the rest match giflib's frames one to one.
    std::vector<TGIFSubImage*> images;
    for (int i = 0; i < image.Images().Count(); ++i)
        if (!image.Images().SubImages(i)->GetEmpty())
            images.push_back(image.Images().SubImages(i));
    ASSERT_EQ(int(images.size()), g.FrameCount());
    ASSERT_GT(g.FrameCount(), 0);
    for (int i = 0; i < g.FrameCount(); ++i) {
        const TGiflibFrame& s = g.Frames[size_t(i)];
        TGIFSubImage& f = *images[size_t(i)];
        SCOPED_TRACE("image " + std::to_string(i));
        EXPECT_EQ(f.Left(), s.Left);
        EXPECT_EQ(f.Top(), s.Top);
        EXPECT_EQ(f.Width(), s.Width);
        EXPECT_EQ(f.Height(), s.Height);
        EXPECT_EQ(f.GetInterlaced(), s.Interlaced);
        const int localCount = int(s.LocalColors.size());
        ASSERT_EQ(f.ColorMap().Count(), localCount);
        for (int k = 0; k < localCount; ++k) {
            const TGiflibRgb& gc = s.LocalColors[size_t(k)];
            EXPECT_EQ(f.ColorMap().Entry(k), (TGIFColor{gc[0], gc[1], gc[2]}));
        }
        // Graphic control values are compared only when both readers found a block for this frame.
        if (s.Control && f.GraphicControlExtension()) {
            const TGIFGraphicControlExtension& gce = *f.GraphicControlExtension();
            EXPECT_EQ(gce.GetDelay(), s.Control->Delay);
            EXPECT_EQ(gce.GetDisposalBits(), s.Control->Disposal);
            // Our reader keeps a flag and an index. These are folded into giflib's form, where -1
            // means no transparent colour.
            EXPECT_EQ(gce.GetTransparent() ? gce.GetTransparentColorIndex() : -1, s.Control->Transparent);
        }
        // Makes sure giflib's index list fills the frame before the whole rectangles are compared.
        ASSERT_EQ(s.Indices.size(), size_t(s.Width) * size_t(s.Height));
        EXPECT_EQ(rtu::Pixels(f), s.Indices);
    }
}

INSTANTIATE_TEST_SUITE_P(Peers, Interop, ::testing::ValuesIn(Cases()),
                         [](const auto& Info) { return CaseName(Info.param.Name); });

// Looping block, unknown application data and comments as giflib's writer put them.
TEST(InteropExtensions, GiflibExtensionsAreHeld)
{
    const fs::path path = WorkDir() / "giflib-extensions.gif";
    // One 8x8 frame with a comment, both application extensions and a 4-colour global table.
    WriteWithGiflib(path, 8, 8, 2, {{0, 0, 8, 8, false, 0, 0, 0, -1, true}}, true);
    TGIFImage image;
    image.LoadFromFile(path.string());
    ASSERT_EQ(image.Images().Count(), 1);
    TGIFExtensionList& exts = image.Images().SubImages(0)->Extensions();
    // All four extensions precede the only image, so they belong to its frame, in the order
    // written: the two application extensions, the comment, then the graphic control block.
    ASSERT_EQ(exts.Count(), 4);
    auto* unknown = dynamic_cast<TGIFUnknownAppExtension*>(exts.Extensions(0));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->Identifier(), "PICTOVAtest");
    ASSERT_EQ(unknown->DataBlocks().size(), 1u);
    EXPECT_EQ(unknown->DataBlocks()[0]->Data(), (Bytes{1, 2, 3, 4, 5}));
    auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(exts.Extensions(1));
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->LoopCount(), 7);
    auto* comment = dynamic_cast<TGIFCommentExtension*>(exts.Extensions(2));
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->Text(), (std::vector<std::string>{"made by giflib for the interop test"}));
    EXPECT_NE(dynamic_cast<TGIFGraphicControlExtension*>(exts.Extensions(3)), nullptr);
}

}  // namespace
