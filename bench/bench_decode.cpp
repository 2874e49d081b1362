// Decoding speed side by side: our reader (TGIFImage::LoadFromStream) against
// giflib's DGifSlurp, on the same bytes in memory. Throughput is in pixels per
// second (items/s); compare the Pictova and Giflib lines of one file.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "GIFImage.h"
#include "Giflib.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Camera-like frames: a soft moving gradient with sensor noise, 256 colours.
Bytes CameraLikeGif(int Width, int Height, int Frames)
{
    // The writer fills file, which holds the whole GIF after EGifCloseFile and is returned.
    Bytes file;
    int err = 0;
    GifFileType* g = GiflibOpenWriter(file, &err);
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    // Index bits are rrrgggbb: red and green step by 36 up to 252, and blue by 85 up to 255, so
    // index 255 is (252, 252, 255).
    for (int i = 0; i < 256; ++i)  // 8 x 8 x 4 colour cube
        map->Colors[i] =
            GifColorType{uint8_t((i >> 5) * 36), uint8_t(((i >> 2) & 7) * 36), uint8_t((i & 3) * 85)};
    EGifSetGifVersion(g, true);
    EGifPutScreenDesc(g, Width, Height, 8, 0, map);
    std::mt19937 rng(7);
    std::vector<GifPixelType> row(static_cast<size_t>(Width));
    for (int f = 0; f < Frames; ++f) {
        // No disposal, no user input, a delay of 10 hundredths of a second and no transparent
        // colour.
        GraphicsControlBlock gcb{0, false, 10, NO_TRANSPARENT_COLOR};
        GifByteType ext[4];
        EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, int(EGifGCBToExtension(&gcb, ext)), ext);
        EGifPutImageDesc(g, 0, 0, Width, Height, false, nullptr);
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                // Only the extremes of noise (-2..2) count: +2 adds one red level and -2 one green
                // level.
                const int noise = int(rng() % 5) - 2;
                // Red shifts 6 pixels per frame and needs the clamp: at Width 640, x 639 and f 9,
                // (639 + 54) * 8 / 640 is 8.
                const int r = std::clamp((x + f * 6) * 8 / Width + (noise > 1 ? 1 : 0), 0, 7);
                const int gr = std::clamp(y * 8 / Height + (noise < -1 ? 1 : 0), 0, 7);
                const int b = ((x / 40 + y / 40 + f) & 3);
                // Same bit layout as the palette, so each index names the intended cube colour.
                row[size_t(x)] = GifPixelType((r << 5) | (gr << 2) | b);
            }
            EGifPutLine(g, row.data(), Width);
        }
    }
    EGifCloseFile(g, &err);
    GifFreeMapObject(map);
    return file;
}

Bytes ReadFile(const fs::path& P)
{
    std::ifstream in(P, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

fs::path SharedDir()
{
    const char* env = std::getenv("PICTOVA_SHARED_DIR");
    // A non-empty PICTOVA_SHARED_DIR wins; otherwise the path is relative to this source file.
    return env && *env ? fs::path(env) : fs::path(__FILE__).parent_path() / "../../shared";
}

int64_t PixelCount(const Bytes& Data)
{
    // Sums DataSize() over the sub-images of one decode; both benchmarks use this count, so their
    // items/s compare directly.
    TGIFImage image;
    TGIFMemoryStream s(Data);
    image.LoadFromStream(s);
    int64_t n = 0;
    for (int i = 0; i < image.Images().Count(); ++i)
        n += int64_t(image.Images().SubImages(i)->DataSize());
    return n;
}

void BM_Pictova(benchmark::State& State, const Bytes* Data)
{
    TGIFMemoryStream stream(*Data);
    TGIFImage image;
    for (auto _ : State) {
        // Stream and image are reused, so the position returns to 0 before each load.
        stream.SetPosition(0);
        image.LoadFromStream(stream);
        benchmark::DoNotOptimize(image.Images().Count());
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * PixelCount(*Data));
}

void BM_Giflib(benchmark::State& State, const Bytes* Data)
{
    for (auto _ : State) {
        std::string error;
        const TGiflibHandle g = GiflibSlurpBytes(*Data, error);
        // A failed decode marks the run as errored, and the null handle is never dereferenced.
        if (!g)
            State.SkipWithError("giflib failed");
        benchmark::DoNotOptimize(g ? g->ImageCount : 0);
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * PixelCount(*Data));
}

// The files, registered once at start-up.
const bool kRegistered = [] {
    // Static so the bytes outlive the lambda; the benchmarks keep pointers into it, which stay
    // stable because nothing is added once registration begins.
    static std::vector<std::pair<std::string, Bytes>> files;
    files.emplace_back("camera_640x480x10", CameraLikeGif(640, 480, 10));
    files.emplace_back("camera_320x240x10", CameraLikeGif(320, 240, 10));
    const fs::path shared = SharedDir();
    for (const char* rel : {"gif-visual-suite/animated_loop_interlaced.gif",
                            "gif-visual-suite/static_nontransparent.gif", "gif-test-suite/4095-codes.gif",
                            "gif-test-suite/large-codes.gif", "gif-test-suite/high-color.gif"}) {
        Bytes b = ReadFile(shared / rel);
        // Files that cannot be read come back empty and are skipped; the rest are named by stem,
        // such as 4095-codes.
        if (!b.empty())
            files.emplace_back(fs::path(rel).stem().string(), std::move(b));
    }
    Bytes demo = ReadFile(fs::path(__FILE__).parent_path() / "../tests/data/demo.gif");
    if (!demo.empty())
        files.emplace_back("demo", std::move(demo));
    for (auto& [name, data] : files) {
        benchmark::RegisterBenchmark(("Decode/Pictova/" + name).c_str(), BM_Pictova, &data);
        benchmark::RegisterBenchmark(("Decode/Giflib/" + name).c_str(), BM_Giflib, &data);
    }
    // The bool only makes the lambda run once during static initialisation.
    return true;
}();

}  // namespace
