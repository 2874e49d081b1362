// pictova-cli info and decode, run as a user runs them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "Giflib.h"
#include "ReaderTestUtil.h"

namespace fs = std::filesystem;
using rtu::Bytes;

namespace {

struct TRun {
    int Exit = -1;
    std::string Out, Err;
};

TRun Cli(const std::string& Args)
{
    // The binary's folder comes from rtu::EnvOr with PICTOVA_BIN_DIR, given ../bin beside the
    // working directory as the other choice; the program name is then appended to that folder.
    const fs::path bin =
        fs::path(rtu::EnvOr("PICTOVA_BIN_DIR", (fs::current_path() / "../bin").string())) / "pictova-cli";
    // ctest runs the cases side by side in one folder: each keeps the output files of its own name.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The name has the form Suite.Name, so a run of CliDecode.WarningsErrorsAndPartialOutput
    // writes cli-out-CliDecode.WarningsErrorsAndPartialOutput.txt.
    const std::string test = std::string(info->test_suite_name()) + "." + info->name();
    const fs::path out = fs::current_path() / ("cli-out-" + test + ".txt"),
                   err = fs::current_path() / ("cli-err-" + test + ".txt");
    // Each path is wrapped in single quotes so the shell keeps spaces in it, while Args goes in as
    // given, which is why callers quote their own paths.
    const std::string cmd =
        "'" + bin.string() + "' " + Args + " >'" + out.string() + "' 2>'" + err.string() + "'";
    TRun r;
    const int status = std::system(cmd.c_str());
    // A child ended by a signal has no exit status, so Exit keeps -1, a value no test expects.
    r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Both files are read only after std::system returns, and the redirections replace whatever an
    // earlier run left in them.
    const Bytes o = rtu::ReadFile(out), e = rtu::ReadFile(err);
    r.Out.assign(o.begin(), o.end());
    r.Err.assign(e.begin(), e.end());
    return r;
}

fs::path Demo()
{
    // The folder comes from PICTOVA_TEST_DATA, given ../data beside this source file as the other
    // choice; __FILE__ fixes that second path when the test is compiled.
    return fs::path(rtu::EnvOr("PICTOVA_TEST_DATA", (fs::path(__FILE__).parent_path() / "../data").string()))
           / "demo.gif";
}

fs::path Fresh(const std::string& Name)
{
    // Any folder of that name left by an earlier run is removed so old frame files cannot satisfy
    // or spoil the existence checks; the path is handed back without being created.
    const fs::path d = fs::current_path() / Name;
    fs::remove_all(d);
    return d;
}

// P6 with maxval 255: the header fields and the RGB bytes.
struct TPpm {
    int Width = 0, Height = 0;
    Bytes Rgb;
};
TPpm ReadPpm(const fs::path& P)
{
    const Bytes b = rtu::ReadFile(P);
    TPpm ppm;
    int maxval = 0, consumed = 0;
    // At most 40 bytes are copied so a short file is never read past its end; sscanf only needs
    // the header text.
    const std::string head(b.begin(), b.begin() + ptrdiff_t(std::min<size_t>(b.size(), 40)));
    EXPECT_EQ(std::sscanf(head.c_str(), "P6 %d %d %d%n", &ppm.Width, &ppm.Height, &maxval, &consumed), 3);
    EXPECT_EQ(maxval, 255);
    // %n gives the offset just after maxval, and one more byte skips the single whitespace before
    // the pixels: for "P6 2 1 255\n" consumed is 10 and the RGB bytes start at 11.
    ppm.Rgb.assign(b.begin() + consumed + 1, b.end());
    return ppm;
}

// Every image of the demo as giflib decodes it, through its active colour table.
TEST(CliDecode, WritesEveryFrameAsGiflibSeesIt)
{
    const fs::path dir = Fresh("cli-decode");
    const TRun r = Cli("decode '" + Demo().string() + "' '" + dir.string() + "'");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Err, "");

    // giflib decodes the same file independently, and its frames and colours are the reference
    // every written PPM is compared with.
    const TGiflibGif g = GiflibDecodeFile(Demo().string());
    ASSERT_TRUE(g.Ok) << g.Error;
    ASSERT_GT(g.FrameCount(), 1);
    for (int i = 0; i < g.FrameCount(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%03d.ppm", i);
        const TPpm ppm = ReadPpm(dir / name);
        const TGiflibFrame& s = g.Frames[size_t(i)];
        ASSERT_EQ(ppm.Width, s.Width);
        ASSERT_EQ(ppm.Height, s.Height);
        Bytes want;
        // Each frame's RGB triples are flattened into one byte string in the same order as a PPM
        // body.
        for (const TGiflibRgb& rgb : g.Rgb(size_t(i)))
            want.insert(want.end(), rgb.begin(), rgb.end());
        EXPECT_EQ(ppm.Rgb, want) << name;
    }
    // A file for index FrameCount would mean the program wrote one frame more than giflib found.
    char extra[32];
    std::snprintf(extra, sizeof extra, "frame-%03d.ppm", g.FrameCount());
    EXPECT_FALSE(fs::exists(dir / extra));
}

// An index beyond the table is black; warnings go to stderr; an error comes
// after the frames read before it are written, with exit code 1.
TEST(CliDecode, WarningsErrorsAndPartialOutput)
{
    rtu::TGifBuilder b;
    // The trailing bytes are the extension introducer 0x21 with label 0x02, which the test expects
    // to end decoding with an unknown-extension error.
    b.Header(2, 1, 1).Image(0, 0, 0, 1, {1, 3}).Image(0, 0, 2, 1, {0, 1}).Raw({0x21, 0x02, 0});
    const fs::path file = fs::current_path() / "cli-broken.gif";
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        std::fwrite(b.B.data(), 1, b.B.size(), f);
        std::fclose(f);
    }
    const fs::path dir = Fresh("cli-partial");
    const TRun r = Cli("decode '" + file.string() + "' '" + dir.string() + "'");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Err, "warning: Image exceeds Logical Screen size\nerror: Unknown extension type\n");
    const TPpm first = ReadPpm(dir / "frame-000.ppm");
    EXPECT_EQ(first.Width, 2);
    EXPECT_EQ(first.Rgb, (Bytes{255, 255, 255, 0, 0, 0}));  // index 3 is beyond the 2-entry table
    // In the second frame index 0 comes out black and index 1 white, the same table entry that
    // made the first frame's first pixel white.
    EXPECT_EQ(ReadPpm(dir / "frame-001.ppm").Rgb, (Bytes{0, 0, 0, 255, 255, 255}));
    // Nothing is written for the image position reached after the error.
    EXPECT_FALSE(fs::exists(dir / "frame-002.ppm"));

    // With --null in place of an output folder the program decodes without writing, so no folder
    // of that name may appear.
    const TRun null = Cli("decode '" + Demo().string() + "' --null");
    EXPECT_EQ(null.Exit, 0);
    EXPECT_FALSE(fs::exists(fs::current_path() / "--null"));
    // A missing input still fails with exit code 1 even when nothing would be written.
    EXPECT_EQ(Cli("decode '" + (fs::current_path() / "no-such.gif").string() + "' --null").Exit, 1);
    // Missing arguments give exit code 2, kept apart from the decode failure code 1.
    EXPECT_EQ(Cli("decode").Exit, 2);
}

TEST(CliInfo, SummarisesTheDemo)
{
    const TRun r = Cli("info '" + Demo().string() + "'");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const std::string expected[] = {
        "version: GIF89a\n",
        "logical screen: 64 x 48, background index 68, aspect ratio 0\n",
        "global color table: 128 entries\n",
        "loop count: 0 (forever)\n",
        "frames: 8\n",
        "frame 0: at 0,0 size 64x48 interlaced no local table 0 delay 12 disposal 1 transparent none\n",
        "frame 7: at 0,16 size 64x32 interlaced no local table 64 delay 12 disposal 1 transparent none\n",
    };
    // Each line is searched anywhere in the output, so neither the order of lines nor any extra
    // lines are checked.
    for (const std::string& line : expected)
        EXPECT_NE(r.Out.find(line), std::string::npos) << line << r.Out;
}

}  // namespace
