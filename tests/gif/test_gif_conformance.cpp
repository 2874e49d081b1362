// Conformance: the shared GIF test suites, read where they lie.
//
// gif-test-suite: every case loads with the logical screen size, frame count,
// loop count, buffer size and delays its .conf expects; single-image cases
// without disposal effects are compared pixel by pixel with the expected RGBA.
// The expected frames are what a display shows, so images are grouped into
// display frames as a display does: an image with a delay ends a frame.
// gif-visual-suite: frame counts, looping, first frame pixels.
// Both: every image's indices equal giflib's (DGifSlurp) where giflib reads the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "CaseName.h"
#include "GIFPainter.h"
#include "GIFReader.h"
#include "Giflib.h"
#include "ReaderTestUtil.h"

namespace fs = std::filesystem;
using rtu::Bytes;

namespace {

fs::path SharedDir()
{
    // Discovery runs without the test environment: fall back to the folder beside the project.
    return rtu::EnvOr("PICTOVA_SHARED_DIR", (fs::path(__FILE__).parent_path() / "../../../shared").string());
}

using TConf = std::map<std::string, std::map<std::string, std::string>>;

TConf ReadConf(const fs::path& Path)
{
    TConf conf;
    std::ifstream in(Path);
    std::string line, section;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        auto trim = [](std::string s) {
            s.erase(0, s.find_first_not_of(" \t"));
            s.erase(s.find_last_not_of(" \t\r") + 1);
            return s;
        };
        conf[section][trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
    }
    return conf;
}

std::vector<std::string> Split(const std::string& S)
{
    std::vector<std::string> out;
    std::stringstream ss(S);
    std::string item;
    while (std::getline(ss, item, ','))
        if (!item.empty())
            out.push_back(item);
    return out;
}

std::vector<std::string> SuiteCases()
{
    std::vector<std::string> names;
    std::ifstream in(SharedDir() / "gif-test-suite" / "TESTS");
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            names.push_back(line);
    return names;
}

struct TLoaded {
    TGIFImage Image;
    std::string Error;
    std::vector<std::string> Warnings;
};

std::unique_ptr<TLoaded> LoadFile(const fs::path& Path)
{
    auto r = std::make_unique<TLoaded>();
    r->Image.OnWarning = [p = r.get()](const void*, int, const std::string& M) { p->Warnings.push_back(M); };
    try {
        r->Image.LoadFromFile(Path.string());
    } catch (const GIFException& e) {
        r->Error = e.what();
    }
    return r;
}

template <class T>
T* FindExt(TGIFImage& Image)
{
    for (int i = 0; i < Image.Images().Count(); ++i) {
        TGIFExtensionList& exts = Image.Images().SubImages(i)->Extensions();
        for (int j = 0; j < exts.Count(); ++j)
            if (auto* e = dynamic_cast<T*>(exts.Extensions(j)))
                return e;
    }
    return nullptr;
}

// Display frames: an image whose graphic control extension has a delay ends a
// frame; so does the last image. With Forced every image is a frame.
struct TDisplayFrame {
    std::vector<TGIFSubImage*> Images;
    int Delay = 0;
};
std::vector<TDisplayFrame> DisplayFrames(TGIFImage& Image, bool Forced)
{
    std::vector<TDisplayFrame> frames(1);
    for (int i = 0; i < Image.Images().Count(); ++i) {
        TGIFSubImage* f = Image.Images().SubImages(i);
        if (f->GetEmpty())
            continue;
        frames.back().Images.push_back(f);
        const TGIFGraphicControlExtension* gce = f->GraphicControlExtension();
        frames.back().Delay = gce ? gce->GetDelay() : 0;
        if (Forced || (gce && gce->GetDelay() > 0))
            frames.emplace_back();
    }
    if (frames.back().Images.empty())
        frames.pop_back();
    return frames;
}

// Compares an image's colours with an RGBA picture of the logical screen;
// expected transparent pixels must hold the frame's transparent index.
void ExpectPixels(TGIFSubImage& F, const Bytes& Rgba, int ScreenW, int ScreenH, const std::string& What)
{
    const TGIFColorMap* map = F.GetActiveColorMap();
    ASSERT_NE(map, nullptr) << What;
    const TGIFGraphicControlExtension* gce = F.GraphicControlExtension();
    int mismatches = 0;
    for (int y = 0; y < F.Height(); ++y) {
        for (int x = 0; x < F.Width(); ++x) {
            const int sx = F.Left() + x, sy = F.Top() + y;
            if (sx >= ScreenW || sy >= ScreenH)
                continue;
            const uint8_t* want = &Rgba[(size_t(sy) * size_t(ScreenW) + size_t(sx)) * 4];
            const uint8_t index = F.GetPixel(x, y);
            if (want[3] == 0) {
                if (!(F.Transparent() && gce && gce->GetTransparentColorIndex() == index))
                    ++mismatches;
            } else if (index >= map->Count() || map->Entry(index) != (TGIFColor{want[0], want[1], want[2]})) {
                ++mismatches;
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << What;
}

// Every image equals giflib's reading of the file, where giflib reads it whole.
void ExpectSameAsGiflib(TGIFImage& Image, const fs::path& Path)
{
    const TGiflibGif ref = GiflibDecodeFile(Path.string());
    if (!ref.Ok)
        return;  // giflib refuses the file; our own rules are checked elsewhere
    std::vector<TGIFSubImage*> images;
    for (int i = 0; i < Image.Images().Count(); ++i)
        if (!Image.Images().SubImages(i)->GetEmpty())
            images.push_back(Image.Images().SubImages(i));
    ASSERT_EQ(images.size(), ref.Frames.size()) << Path;
    for (size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ(images[i]->Left(), ref.Frames[i].Left);
        EXPECT_EQ(images[i]->Width(), ref.Frames[i].Width);
        EXPECT_EQ(rtu::Pixels(*images[i]), ref.Frames[i].Indices) << Path << " image " << i;
    }
}

// Cases where the reader's own rules give another outcome than the suite's
// renderer. Each states what the reader does instead, and why.
struct TOwnRule {
    const char* Error;  // the load fails with this message ("" = loads)
    int Images;         // images read (-1: not checked)
    int Width, Height;  // logical screen after loading (-1: as the .conf)
    const char* Reason;
};
const std::map<std::string, TOwnRule> kOwnRules = {
    {"no-data",
     {"", 0, -1, -1, "the file holds no image, so there is no frame (the renderer shows the empty screen)"}},
    {"image-zero-width",
     {"", 1, -1, -1,
      "a descriptor of width 0 takes the logical screen size, with a warning; without pixel data its pixel "
      "keeps index 0 (the renderer shows nothing there)"}},
    {"image-zero-height",
     {GIFMsg::kPrematureEnd, 0, -1, -1,
      "the descriptor announces a local colour table that the file does not hold"}},
    {"image-zero-size", {GIFMsg::kPrematureEnd, 0, -1, -1, "as image-zero-height"}},
    {"invalid-code",
     {"", 1, -1, -1,
      "a code beyond the next free slot is decoded as the previous string plus its first character, "
      "as the classic decoder does; the suite's renderer rejects the image"}},
    {"invalid-colors",
     {"", 1, -1, -1,
      "indices beyond the colour table are kept; drawing maps them (the renderer rejects the image)"}},
    {"max-codes",
     {"", 1, -1, -1,
      "a minimum code size above 8 (this file has 11) is taken as 8, so the pixels differ from a reader "
      "that uses wider codes"}},
    {"overflow-codes",
     {"", 1, -1, -1,
      "codes after a full table are decoded without new entries (deferred clear); not an error"}},
    {"overflow-codes-max", {"", 1, -1, -1, "as overflow-codes"}},
    {"plain-text",
     {"", 1, -1, -1, "plain text extensions are read and kept; the image after it is an ordinary frame"}},
    {"image-outside-bg",
     {"", 1, 4, 4, "the logical screen grows to hold every frame (the renderer clips the image instead)"}},
    {"image-overlap-bg", {"", 1, 3, 3, "as image-outside-bg"}},
    {"unknown-extension",
     {GIFMsg::kUnknownExtension, 0, -1, -1, "an extension label without a registered class ends the load"}},
    {"gif87a-animation",
     {"", 4, -1, -1,
      "the file holds no looping extension, so no loop count is read (the renderer loops by choice)"}},
};

class GifTestSuite : public ::testing::TestWithParam<std::string> {};

TEST_P(GifTestSuite, LoadsAsExpected)
{
    const std::string name = GetParam();
    const fs::path dir = SharedDir() / "gif-test-suite";
    TConf conf = ReadConf(dir / (name + ".conf"));
    auto& cfg = conf["config"];
    const fs::path file = dir / cfg["input"];
    auto loaded = LoadFile(file);
    TGIFImage& image = loaded->Image;

    const auto own = kOwnRules.find(name);
    if (own != kOwnRules.end()) {
        const TOwnRule& rule = own->second;
        EXPECT_EQ(loaded->Error, rule.Error) << rule.Reason;
        int images = 0;
        for (int i = 0; i < image.Images().Count(); ++i)
            images += !image.Images().SubImages(i)->GetEmpty();
        if (rule.Images >= 0) {
            EXPECT_EQ(images, rule.Images) << rule.Reason;
        }
        if (rule.Width >= 0) {
            EXPECT_EQ(image.GetWidth(), rule.Width) << rule.Reason;
            EXPECT_EQ(image.GetHeight(), rule.Height) << rule.Reason;
        } else if (loaded->Error.empty()) {
            EXPECT_EQ(image.GetWidth(), std::stoi(cfg["width"]));
            EXPECT_EQ(image.GetHeight(), std::stoi(cfg["height"]));
        }
        if (loaded->Error.empty())
            ExpectSameAsGiflib(image, file);
        return;
    }

    ASSERT_EQ(loaded->Error, "");
    EXPECT_EQ(image.GetWidth(), std::stoi(cfg["width"]));
    EXPECT_EQ(image.GetHeight(), std::stoi(cfg["height"]));

    const std::string loop = cfg["loop-count"];
    const TGIFAppExtNSLoop* ns = FindExt<TGIFAppExtNSLoop>(image);
    if (loop == "0") {
        EXPECT_EQ(ns, nullptr);
    } else {
        ASSERT_NE(ns, nullptr);
        EXPECT_EQ(ns->LoopCount(), loop == "infinite" ? 0 : std::stoi(loop));
    }
    if (cfg.count("buffer-size")) {
        ASSERT_NE(ns, nullptr);
        EXPECT_EQ(ns->BufferHint(), uint32_t(std::stoul(cfg["buffer-size"])));
    }
    if (cfg.count("comment")) {
        const TGIFCommentExtension* c = FindExt<TGIFCommentExtension>(image);
        ASSERT_NE(c, nullptr);
        std::string text;
        for (const std::string& l : c->Text())
            text += l;
        std::string want = cfg["comment"];
        if (want.size() >= 2 && want.front() == '\'')
            want = want.substr(1, want.size() - 2);
        if (want.find('\\') == std::string::npos) {  // escaped bytes are not compared
            EXPECT_EQ(text, want);
        }
    }

    const std::vector<std::string> expected = Split(cfg["frames"]);
    const auto frames = DisplayFrames(image, cfg["force-animation"] == "yes");
    ASSERT_EQ(frames.size(), expected.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        auto& fc = conf[expected[i]];
        EXPECT_EQ(frames[i].Delay, fc.count("delay") ? std::stoi(fc["delay"]) : 0) << "frame " << i;
    }

    // Pixels of a single image, where no disposal or compositing is involved.
    if (frames.size() == 1 && frames[0].Images.size() == 1 && conf[expected[0]].count("pixels")) {
        const Bytes rgba = rtu::ReadFile(dir / conf[expected[0]]["pixels"]);
        ASSERT_EQ(rgba.size(), size_t(image.GetWidth()) * size_t(image.GetHeight()) * 4);
        ExpectPixels(*frames[0].Images[0], rgba, image.GetWidth(), image.GetHeight(), name);
    }
    ExpectSameAsGiflib(image, file);
}

INSTANTIATE_TEST_SUITE_P(Cases, GifTestSuite, ::testing::ValuesIn(SuiteCases()),
                         [](const auto& Info) { return CaseName(Info.param); });

// ---------------------------------------------------------------------------------------------
// The painter's composition of the first pass: the picture at the end of each display frame
// equals the expected pixels, transparent ones showing the background the play was drawn on.

// Cases where the painter's rules give another picture than the suite's renderer.
const std::map<std::string, const char*> kPainterOwnRules = {
    {"no-data", "no image is read, so there is no frame to play (the renderer shows the empty screen)"},
    {"image-zero-width",
     "the reader gives the image the logical screen's size and index 0 (see GifTestSuite)"},
    {"image-overlap-bg", "the logical screen grows to hold the image, so the pictures are larger"},
    {"image-outside-bg", "as image-overlap-bg"},
    {"invalid-code", "the reader decodes the image the classic way; the renderer has no frame"},
    {"invalid-colors", "indices beyond the table are kept and drawn; the renderer has no frame"},
    {"max-codes", "a minimum code size above 8 is read as 8, so the pixels differ"},
    {"overflow-codes", "codes after a full table are decoded; the renderer has no frame"},
    {"overflow-codes-max", "as overflow-codes"},
    {"plain-text", "the image after a plain text extension is an ordinary frame; the renderer has none"},
};

class GifPainterSuite : public ::testing::TestWithParam<std::string> {};

TEST_P(GifPainterSuite, ComposesTheExpectedFrames)
{
    const std::string name = GetParam();
    if (kPainterOwnRules.count(name))
        GTEST_SKIP() << kPainterOwnRules.at(name);
    const fs::path dir = SharedDir() / "gif-test-suite";
    TConf conf = ReadConf(dir / (name + ".conf"));
    auto& cfg = conf["config"];
    auto loaded = LoadFile(dir / cfg["input"]);
    TGIFImage& image = loaded->Image;
    if (!loaded->Error.empty())
        GTEST_SKIP() << "the reader refuses the file: " << loaded->Error << " (see GifTestSuite)";
    const std::vector<std::string> expected = Split(cfg["frames"]);
    const auto frames = DisplayFrames(image, cfg["force-animation"] == "yes");
    ASSERT_EQ(frames.size(), expected.size());

    const TGIFColor background{1, 2, 3};  // in none of the suite's tables
    const TFirstPass pass = ComposeFirstPass(image, RGB2Color(background), kGIFImageDefaults.DrawFlags);
    ASSERT_EQ(pass.Error, "");
    const int w = image.GetWidth(), h = image.GetHeight();
    for (size_t k = 0; k < frames.size(); ++k) {
        auto& fc = conf[expected[k]];
        if (!fc.count("pixels"))
            continue;
        const int last = image.Images().IndexOf(frames[k].Images.back());
        const auto composed = std::find_if(pass.Frames.begin(), pass.Frames.end(),
                                           [&](const TComposedFrame& f) { return f.FrameIndex == last; });
        ASSERT_NE(composed, pass.Frames.end()) << "display frame " << k << " was not painted";
        const Bytes rgba = rtu::ReadFile(dir / fc["pixels"]);
        ASSERT_EQ(rgba.size(), size_t(w) * size_t(h) * 4);
        int mismatches = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* want = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
                const TGIFColor shown = Color2RGB(composed->Picture.GetPixel(x, y));
                const TGIFColor expect = want[3] == 0 ? background : TGIFColor{want[0], want[1], want[2]};
                mismatches += !(shown == expect);
            }
        EXPECT_EQ(mismatches, 0) << name << ", display frame " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GifPainterSuite, ::testing::ValuesIn(SuiteCases()),
                         [](const auto& Info) { return CaseName(Info.param); });

// ---------------------------------------------------------------------------------------------

std::vector<std::string> VisualCases()
{
    std::vector<std::string> names;
    const fs::path dir = SharedDir() / "gif-visual-suite";
    if (!fs::exists(dir))
        return names;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".gif")
            names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A PNG as RGBA through ImageMagick, a peer program.
struct TPicture {
    int Width = 0, Height = 0;
    Bytes Rgba;
};
TPicture ReadPng(const fs::path& Png)
{
    const fs::path out = fs::temp_directory_path() / ("pictova-rgba-" + std::to_string(::getpid()) + ".pam");
    const std::string cmd = "convert '" + Png.string() + "' -depth 8 -alpha on pam:'" + out.string() + "'";
    if (std::system(cmd.c_str()) != 0)
        throw std::runtime_error("convert failed on " + Png.string());
    const Bytes pam = rtu::ReadFile(out);
    fs::remove(out);
    const std::string text(pam.begin(), pam.end());
    const size_t end = text.find("ENDHDR\n");
    if (end == std::string::npos)
        throw std::runtime_error("no PAM header from convert");
    TPicture p;
    std::istringstream head(text.substr(0, end));
    std::string key;
    int depth = 0;
    while (head >> key) {
        if (key == "WIDTH")
            head >> p.Width;
        else if (key == "HEIGHT")
            head >> p.Height;
        else if (key == "DEPTH")
            head >> depth;
    }
    if (depth != 4)
        throw std::runtime_error("expected RGBA from convert");
    p.Rgba.assign(pam.begin() + ptrdiff_t(end + 7), pam.end());
    return p;
}

class GifVisualSuite : public ::testing::TestWithParam<std::string> {};

TEST_P(GifVisualSuite, LoadsAsExpected)
{
    const std::string name = GetParam();
    const fs::path dir = SharedDir() / "gif-visual-suite";
    auto loaded = LoadFile(dir / (name + ".gif"));
    TGIFImage& image = loaded->Image;
    ASSERT_EQ(loaded->Error, "");
    EXPECT_TRUE(loaded->Warnings.empty());

    std::vector<fs::path> pngs;
    if (fs::exists(dir / "frames" / (name + ".png")))
        pngs.push_back(dir / "frames" / (name + ".png"));
    for (int i = 0; fs::exists(dir / "frames" / (name + "-" + std::to_string(i) + ".png")); ++i)
        pngs.push_back(dir / "frames" / (name + "-" + std::to_string(i) + ".png"));
    const auto frames = DisplayFrames(image, false);
    EXPECT_EQ(frames.size(), pngs.size());

    const TGIFAppExtNSLoop* ns = FindExt<TGIFAppExtNSLoop>(image);
    if (name.find("_loop") != std::string::npos) {
        ASSERT_NE(ns, nullptr);
        EXPECT_EQ(ns->LoopCount(), 0);
    } else {
        EXPECT_EQ(ns, nullptr);
    }

    // The first frame has nothing before it to dispose of.
    ASSERT_FALSE(frames.empty());
    // The expected picture has the file's own screen size; frames out of bounds
    // grow our logical screen, and only the part inside the picture is compared.
    const TPicture pic = ReadPng(pngs[0]);
    ASSERT_EQ(pic.Rgba.size(), size_t(pic.Width) * size_t(pic.Height) * 4);
    EXPECT_GE(image.GetWidth(), pic.Width);
    EXPECT_GE(image.GetHeight(), pic.Height);
    ExpectPixels(*frames[0].Images[0], pic.Rgba, pic.Width, pic.Height, name);
    ExpectSameAsGiflib(image, dir / (name + ".gif"));
}

INSTANTIATE_TEST_SUITE_P(Cases, GifVisualSuite, ::testing::ValuesIn(VisualCases()),
                         [](const auto& Info) { return CaseName(Info.param); });

}  // namespace

// A clone without the shared suites beside it skips them with one line; where they are,
// finding no case at all is a failure, not a silent pass.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GifTestSuite);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GifVisualSuite);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GifPainterSuite);

TEST(SharedSuites, ArePresentOrSkipped)
{
    if (!fs::is_directory(SharedDir()))
        GTEST_SKIP() << "no shared GIF test suites at " << SharedDir() << ": conformance cases skipped";
    EXPECT_FALSE(SuiteCases().empty()) << "gif-test-suite lists no case";
    EXPECT_FALSE(VisualCases().empty()) << "gif-visual-suite lists no case";
}
