// pictova-cli info, decode, frames and optimize, run as a user runs them, on crafted files.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <functional>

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
    const fs::path bin =
        fs::path(rtu::EnvOr("PICTOVA_BIN_DIR", (fs::current_path() / "../bin").string())) / "pictova-cli";
    // ctest runs the cases side by side in one folder: each keeps the output files of its own name.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string test = std::string(info->test_suite_name()) + "." + info->name();
    const fs::path out = fs::current_path() / ("cli-out-" + test + ".txt"),
                   err = fs::current_path() / ("cli-err-" + test + ".txt");
    const std::string cmd =
        "'" + bin.string() + "' " + Args + " >'" + out.string() + "' 2>'" + err.string() + "'";
    TRun r;
    const int status = std::system(cmd.c_str());
    r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const Bytes o = rtu::ReadFile(out), e = rtu::ReadFile(err);
    r.Out.assign(o.begin(), o.end());
    r.Err.assign(e.begin(), e.end());
    return r;
}

fs::path Demo()
{
    return fs::path(rtu::EnvOr("PICTOVA_TEST_DATA", (fs::path(__FILE__).parent_path() / "../data").string()))
           / "demo.gif";
}

fs::path Fresh(const std::string& Name)
{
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
    const std::string head(b.begin(), b.begin() + ptrdiff_t(std::min<size_t>(b.size(), 40)));
    EXPECT_EQ(std::sscanf(head.c_str(), "P6 %d %d %d%n", &ppm.Width, &ppm.Height, &maxval, &consumed), 3);
    EXPECT_EQ(maxval, 255);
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
        for (const TGiflibRgb& rgb : g.Rgb(size_t(i)))
            want.insert(want.end(), rgb.begin(), rgb.end());
        EXPECT_EQ(ppm.Rgb, want) << name;
    }
    char extra[32];
    std::snprintf(extra, sizeof extra, "frame-%03d.ppm", g.FrameCount());
    EXPECT_FALSE(fs::exists(dir / extra));
}

// An index beyond the table is black; warnings go to stderr; an error comes
// after the frames read before it are written, with exit code 1.
TEST(CliDecode, WarningsErrorsAndPartialOutput)
{
    rtu::TGifBuilder b;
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
    EXPECT_EQ(r.Err, "warning: " + file.string()
                         + ": Image has zero width or height: the logical screen's size is "
                           "used\nerror: "
                         + file.string() + ": Unknown extension type\n");
    const TPpm first = ReadPpm(dir / "frame-000.ppm");
    EXPECT_EQ(first.Width, 2);
    EXPECT_EQ(first.Rgb, (Bytes{255, 255, 255, 0, 0, 0}));  // index 3 is beyond the 2-entry table
    EXPECT_EQ(ReadPpm(dir / "frame-001.ppm").Rgb, (Bytes{0, 0, 0, 255, 255, 255}));
    EXPECT_FALSE(fs::exists(dir / "frame-002.ppm"));

    const TRun null = Cli("decode '" + Demo().string() + "' --null");
    EXPECT_EQ(null.Exit, 0);
    EXPECT_FALSE(fs::exists(fs::current_path() / "--null"));
    EXPECT_EQ(Cli("decode '" + (fs::current_path() / "no-such.gif").string() + "' --null").Exit, 1);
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
    for (const std::string& line : expected)
        EXPECT_NE(r.Out.find(line), std::string::npos) << line << r.Out;
}

// ---------------------------------------------------------------------------------------------
// Hostile files: small files that announce huge screens or frames. Each command ends with a
// clear error naming the file, or works within the limits; never std::bad_alloc.

void WriteBytes(const fs::path& P, const Bytes& B)
{
    std::FILE* f = std::fopen(P.c_str(), "wb");
    ASSERT_NE(f, nullptr) << P;
    std::fwrite(B.data(), 1, B.size(), f);
    std::fclose(f);
}

Bytes OnePixelOn(int ScreenWidth, int ScreenHeight, int Left = 0, int Top = 0, int Frames = 1)
{
    rtu::TGifBuilder b;
    b.Header(ScreenWidth, ScreenHeight);
    for (int i = 0; i < Frames; ++i)
        b.Image(Left, Top, 1, 1, {1});
    return b.Trailer().B;
}

// Frames of Width x Height zeros coded as densely as LZW allows: the table is filled with ever
// longer runs, then its longest string is repeated (no clear), until the data is large enough
// for the reader to believe the frame (about 2733 pixels per byte at most).
Bytes LzwBomb(int Width, int Height, int Frames)
{
    rtu::TGifBuilder b;
    b.Header(Width, Height);
    const uint64_t pixels = uint64_t(Width) * uint64_t(Height);
    const size_t bytesNeeded = size_t(pixels * 12 / (8 * 4099)) + 16;
    for (int f = 0; f < Frames; ++f) {
        rtu::TCodeWriter w(2);
        w.Put(w.Clear()).Put(0);
        while (w.NextSlot() < 4096)
            w.Put(w.NextSlot());
        while (w.Data().size() < bytesNeeded)
            w.Put(4095);
        w.Put(w.End());
        b.Descriptor(0, 0, Width, Height).Raw({2}).Raw(rtu::SubBlocks(w.Data()));
    }
    return b.Trailer().B;
}

struct THostileCase {
    const char* Name;
    std::function<Bytes()> File;  // empty: the file does not exist
    std::string Command;          // {file} and {out} are replaced
    int Exit;
    std::string Message;  // in stderr ({file} replaced), or on stdout when Exit is 0
};

TEST(CliHostile, BoundedWorkAndClearErrors)
{
    const std::string tooLarge = "error: {file}: Logical screen ";
    const std::string limit = "is too large to compose: at most 16777216 pixels";
    const std::string frameLimit = "{file}: Image too large: frame exceeds the reader's size limit (at most "
                                   "16777216 pixels";
    const auto screen16k = [] { return OnePixelOn(16384, 16384); };
    const auto farFrame = [] { return OnePixelOn(1, 1, 65535, 65535); };
    const auto tenOn8k = [] { return OnePixelOn(8192, 8192, 0, 0, 10); };
    const auto tall = [] { return OnePixelOn(516, 53273); };
    const auto atLimit = [] { return OnePixelOn(4096, 4096, 4095, 4095, 2); };
    const auto overLimit = [] { return OnePixelOn(4097, 4096); };
    const auto bomb = [] { return LzwBomb(16384, 16384, 4); };
    const THostileCase cases[] = {
        {"screen16k", screen16k, "frames {file} {out}", 1, tooLarge + "16384 x 16384 " + limit},
        {"screen16k", screen16k, "optimize {file} {out}.gif", 1,
         "optimize: error: {file}: Logical screen 16384 x 16384 " + limit},
        {"screen16k", screen16k, "info {file}", 0, "logical screen: 16384 x 16384"},
        {"screen16k", screen16k, "decode {file} {out}", 0, ""},
        {"far-frame", farFrame, "frames {file} {out}", 1, tooLarge + "65535 x 65535 " + limit},
        {"far-frame", farFrame, "optimize {file} {out}.gif", 1, "65535 x 65535 " + limit},
        {"ten-on-8k", tenOn8k, "frames {file} {out}", 1, tooLarge + "8192 x 8192 " + limit},
        {"ten-on-8k", tenOn8k, "optimize {file} {out}.gif", 1, "8192 x 8192 " + limit},
        {"tall", tall, "frames {file} {out}", 1, tooLarge + "516 x 53273 " + limit},
        {"tall", tall, "optimize {file} {out}.gif", 1, "516 x 53273 " + limit},
        {"over-limit", overLimit, "frames {file} {out}", 1, tooLarge + "4097 x 4096 " + limit},
        {"at-limit", atLimit, "frames {file} {out}", 0, ""},
        {"at-limit", atLimit, "optimize {file} {out}.gif", 0, "2 frames"},
        {"bomb", bomb, "info {file}", 0, "frame 3: at 0,0 size 16384x16384"},
        {"bomb", bomb, "decode {file} {out}", 1, "error: " + frameLimit},
        {"bomb", bomb, "frames {file} {out}", 1, "error: " + frameLimit},
        {"bomb", bomb, "optimize {file} {out}.gif", 1, "optimize: error: " + frameLimit},
        {"missing", nullptr, "frames {file} {out}", 1, "error: {file}: Cannot open file"},
        {"missing", nullptr, "decode {file} {out}", 1, "Cannot open file"},
    };
    const auto fill = [](std::string text, const std::string& file, const std::string& out) {
        for (size_t at; (at = text.find("{file}")) != std::string::npos;)
            text.replace(at, 6, file);
        for (size_t at; (at = text.find("{out}")) != std::string::npos;)
            text.replace(at, 5, out);
        return text;
    };
    int index = 0;
    for (const THostileCase& c : cases) {
        const fs::path file = fs::current_path() / ("hostile-" + std::string(c.Name) + ".gif");
        const fs::path out = Fresh("hostile-out-" + std::to_string(index++));
        fs::remove(out.string() + ".gif");
        if (c.File)
            WriteBytes(file, c.File());
        else
            fs::remove(file);
        const TRun r = Cli(fill(c.Command, file.string(), out.string()));
        const std::string what = std::string(c.Name) + ": " + c.Command;
        EXPECT_EQ(r.Exit, c.Exit) << what << "\n" << r.Err;
        EXPECT_NE((c.Exit == 0 ? r.Out : r.Err).find(fill(c.Message, file.string(), out.string())),
                  std::string::npos)
            << what << "\nstdout: " << r.Out << "\nstderr: " << r.Err;
        EXPECT_EQ(r.Err.find("bad_alloc"), std::string::npos) << what;
        if (c.Exit != 0) {  // nothing is made for a refused file
            EXPECT_FALSE(fs::exists(out)) << what;
            EXPECT_FALSE(fs::exists(out.string() + ".gif")) << what;
        }
    }
    // At the limit the screen is composed whole: the bottom right pixel over a black background.
    const TPpm last = ReadPpm(fs::current_path() / "hostile-out-11" / "frame-001.ppm");
    ASSERT_EQ(last.Width, 4096);
    ASSERT_EQ(last.Height, 4096);
    ASSERT_EQ(last.Rgb.size(), size_t(4096) * 4096 * 3);
    EXPECT_EQ(Bytes(last.Rgb.end() - 3, last.Rgb.end()), (Bytes{255, 255, 255}));
    EXPECT_EQ(Bytes(last.Rgb.begin(), last.Rgb.begin() + 3), (Bytes{0, 0, 0}));
}

// One rule for damaged files in every reading command: what the reader recovers from is a
// warning naming the file, and the command carries on (exit 0) with what was read; what ends
// the reading is an error naming the file (exit 1), and optimize then writes nothing.
TEST(CliDamaged, WarnsAndGoesOnOrStopsByOneRule)
{
    rtu::TGifBuilder cut;  // the second frame's pixel data ends inside its first sub-block
    cut.Header(2, 1).Image(0, 0, 1, 1, {1}).Descriptor(1, 0, 1, 1).Raw({2, 5, 0x4C});
    rtu::TGifBuilder broken;
    broken.Header(2, 1).Image(0, 0, 1, 1, {1}).Raw({0x21, 0x02, 0}).Image(1, 0, 1, 1, {1}).Trailer();
    const fs::path cutFile = fs::current_path() / "damaged-cut.gif";
    const fs::path brokenFile = fs::current_path() / "damaged-broken.gif";
    WriteBytes(cutFile, cut.B);
    WriteBytes(brokenFile, broken.B);
    const std::string cutWarning = "warning: " + cutFile.string() + ": Premature end of data\n";
    const std::string brokenError = "error: " + brokenFile.string() + ": Unknown extension type\n";
    struct TCase {
        std::string Command;
        const fs::path& File;
        int Exit;
        std::string Err;
        std::vector<std::string> Made;  // below the output name
    } cases[] = {
        {"info", cutFile, 0, cutWarning, {}},
        {"decode", cutFile, 0, cutWarning, {"frame-000.ppm", "frame-001.ppm"}},
        {"frames", cutFile, 0, cutWarning, {"frame-000.ppm", "frame-001.ppm", "delays.txt"}},
        {"optimize",
         cutFile,
         0,
         cutWarning + "warning: " + cutFile.string()
             + " is damaged (1 warning): {out} holds what could be read of it\n",
         {""}},
        {"info", brokenFile, 1, brokenError, {}},
        {"decode", brokenFile, 1, brokenError, {"frame-000.ppm"}},
        {"frames", brokenFile, 1, brokenError, {"frame-000.ppm"}},
        {"optimize", brokenFile, 1, "pictova-cli optimize: " + brokenError, {}},
    };
    int index = 0;
    for (const TCase& c : cases) {
        const fs::path out = Fresh("damaged-out-" + std::to_string(index++));
        fs::remove(out);
        std::string command = c.Command + " '" + c.File.string() + "'";
        if (c.Command != "info")
            command += " '" + out.string() + "'";
        std::string err = c.Err;
        if (const size_t at = err.find("{out}"); at != std::string::npos)
            err.replace(at, 5, out.string());
        const TRun r = Cli(command);
        EXPECT_EQ(r.Exit, c.Exit) << command << "\n" << r.Err;
        EXPECT_EQ(r.Err, err) << command;
        for (const std::string& name : c.Made)
            EXPECT_TRUE(fs::exists(name.empty() ? out : out / name)) << command << ": " << name;
        if (c.Made.empty() && c.Command != "info") {
            EXPECT_FALSE(fs::exists(out)) << command;
        }
    }
    // What was read of the cut frame is shown as a viewer shows it: its one pixel is there.
    const TPpm last = ReadPpm(fs::current_path() / "damaged-out-2" / "frame-001.ppm");
    EXPECT_EQ(last.Rgb, (Bytes{255, 255, 255, 255, 255, 255}));
}

}  // namespace
