// LZW encoding of one 640x480 frame of 256 indices: our encoder and giflib's EGifPutLine on the
// same index buffers. Counters: throughput (bytes = pixels) and the image-data size, so the
// ratio to giflib's can be read off side by side.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "GIFEncoder.h"
#include "Giflib.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

// Camera-like: smooth lit gradients with sensor noise, reduced to a 3-3-2 colour cube.
std::vector<uint8_t> CameraIndices()
{
    std::vector<uint8_t> P(size_t(kWidth) * kHeight);
    uint32_t Seed = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Seed = Seed * 1664525u + 1013904223u;
            const int Noise = int((Seed >> 24) % 13) - 6;
            const int R = std::clamp(x * 255 / kWidth + Noise, 0, 255);
            const int G = std::clamp(y * 255 / kHeight + Noise, 0, 255);
            const int B = std::clamp((x + y) * 255 / (kWidth + kHeight) - Noise, 0, 255);
            P[size_t(y) * kWidth + size_t(x)] = uint8_t((R >> 5) << 5 | (G >> 5) << 2 | (B >> 6));
        }
    return P;
}

// Synthetic: flat background with a few solid rectangles and stripes.
std::vector<uint8_t> FlatIndices()
{
    std::vector<uint8_t> P(size_t(kWidth) * kHeight, 17);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (x > 100 && x < 300 && y > 50 && y < 200)
                P[size_t(y) * kWidth + size_t(x)] = 200;
            if ((y / 16) % 5 == 0 && x > 400)
                P[size_t(y) * kWidth + size_t(x)] = uint8_t(x / 8);
        }
    return P;
}

const std::vector<uint8_t>& Frame(int Kind)
{
    static const std::vector<uint8_t> Camera = CameraIndices(), Flat = FlatIndices();
    return Kind == 0 ? Camera : Flat;
}

void OursLZW(benchmark::State& State)
{
    const auto& Pixels = Frame(int(State.range(0)));
    TGIFMemoryStream Out;
    Out.Data().reserve(1 << 20);
    for (auto _ : State) {
        Out.Clear();
        TLZWEncoder Encoder;
        Encoder.Compress(Out, 8, 256, Pixels.data(), false, kWidth, kHeight);
        benchmark::DoNotOptimize(Out.Data().data());
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Pixels.size()));
    State.counters["data_bytes"] = double(Out.Data().size());
}

// giflib writes a whole file; only EGifPutLine's image data is counted as its output size.
void GiflibLZW(benchmark::State& State)
{
    const auto& Pixels = Frame(int(State.range(0)));
    static GifColorType Colors[256];
    ColorMapObject* Map = GifMakeMapObject(256, Colors);
    TGiflibBytes File;
    File.reserve(1 << 20);
    size_t DataBytes = 0;
    for (auto _ : State) {
        File.clear();
        int Error = 0;
        GifFileType* Gif = GiflibOpenWriter(File, &Error);
        EGifPutScreenDesc(Gif, kWidth, kHeight, 8, 0, nullptr);
        EGifPutImageDesc(Gif, 0, 0, kWidth, kHeight, false, Map);
        const size_t DataStart = File.size();
        if (EGifPutLine(Gif, const_cast<GifPixelType*>(Pixels.data()), int(Pixels.size())) != GIF_OK)
            State.SkipWithError("EGifPutLine failed");
        EGifCloseFile(Gif, &Error);
        DataBytes = File.size() - DataStart - 1;  // without the trailer
        benchmark::DoNotOptimize(File.data());
    }
    GifFreeMapObject(Map);
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Pixels.size()));
    State.counters["data_bytes"] = double(DataBytes);
}

}  // namespace

// Argument 0: camera-like frame; 1: flat synthetic frame.
BENCHMARK(OursLZW)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(GiflibLZW)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
