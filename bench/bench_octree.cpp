// Octree reduction + LZW encoding of camera-like 640x480 frames, side by side
// with giflib (median-cut GifQuantizeBuffer + EGif LZW), and a 100-frame
// animation built sequentially and on the worker pool.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "AnimationBuilder.h"
#include "ColorReduction.h"
#include "GIFBitmap.h"
#include "GIFImage.h"
#include "Giflib.h"

namespace {

// Every benchmark here uses this frame size, and EncodeGiflib sizes its planes from it.
constexpr int kW = 640, kH = 480;

// Deterministic camera-like picture: lit gradient background, sensor noise,
// and a few shapes that move with the frame number.
TBitmap CameraFrame(int t)
{
    TBitmap bmp(kW, kH, TPixelFormat::Bits24);
    // The seed depends on t, so each frame's noise differs yet repeats from run to run.
    uint32_t seed = 0x9E3779B9u ^ uint32_t(t * 7919);
    auto noise = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 24) % 13) - 6;
    };
    // 15 * t % 240 binds as (15 * t) % 240, so the disc centre sweeps x over 200..425 and wraps: t
    // 20 gives 300 % 240 = 60, so cx is 260. cy swings between 200 and 280.
    const double cx = 200 + 15 * t % 240, cy = 240 + 40 * std::sin(t * 0.3);
    for (int y = 0; y < kH; ++y) {
        uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < kW; ++x) {
            // Base gradient: red runs 60..209 across, green 40..209 down, and blue 120..209 along
            // the diagonal.
            int r = 60 + x * 150 / kW, g = 40 + y * 170 / kH, b = 120 + (x + y) * 90 / (kW + kH);
            const double dx = x - cx, dy = y - cy;
            if (dx * dx + dy * dy < 90 * 90) {  // a face-coloured disc with shading
                // Shade runs from 60 at the centre to 0 at the 90-pixel rim.
                const int shade = int(60 * (1 - std::sqrt(dx * dx + dy * dy) / 90));
                r = 190 + shade / 2, g = 140 + shade / 2, b = 110 + shade / 3;
            }
            // The box spans x 421..559, and its top edge slides down with t % 50.
            if (x > 420 && x < 560 && y > 60 + t % 50 && y < 200 + t % 50)
                r = 30, g = 90, b = 200;  // a blue box
            // Applied after the disc and the box, so the desk also darkens any part of them below
            // row 400.
            if (y > 400)
                r = r / 2, g = g / 2 + 20, b = b / 3;  // a darker desk
            // One draw per pixel, added to all three channels alike.
            const int n = noise();
            // Bytes go blue, green, red, the order EncodeGiflib reads them back in.
            row[3 * x] = uint8_t(std::clamp(b + n, 0, 255));
            row[3 * x + 1] = uint8_t(std::clamp(g + n, 0, 255));
            row[3 * x + 2] = uint8_t(std::clamp(r + n, 0, 255));
        }
    }
    return bmp;
}

// One frame through our pipeline: octree palette, fast lookup, LZW.
size_t EncodeOurs(const TBitmap& frame)
{
    TGIFImage doc;
    doc.SetDrawFlags(0x0015);
    doc.ReductionMethod = TReductionMethod::Octree;
    doc.Add(frame);
    TGIFMemoryStream out;
    doc.SaveToStream(out);
    // The size of the whole saved file, reported as the bytes counter.
    return out.Data().size();
}

// The same job with giflib: median-cut quantizer, then its LZW encoder.
size_t EncodeGiflib(const TBitmap& frame)
{
    const size_t n = size_t(kW) * kH;
    // GifQuantizeBuffer takes separate planes, so the interleaved blue, green, red rows are split
    // first, and this split is part of the timed work.
    std::vector<GifByteType> r(n), g(n), b(n), idx(n);
    for (int y = 0; y < kH; ++y) {
        const uint8_t* row = frame.ScanLine(y);
        for (int x = 0; x < kW; ++x) {
            const size_t i = size_t(y) * kW + size_t(x);
            b[i] = row[3 * x];
            g[i] = row[3 * x + 1];
            r[i] = row[3 * x + 2];
        }
    }
    int colors = 256;
    GifColorType map[256];
    GifQuantizeBuffer(kW, kH, &colors, r.data(), g.data(), b.data(), idx.data(), map);
    std::vector<uint8_t> out;
    int err = 0;
    GifFileType* gif = GiflibOpenWriter(out, &err);
    // The 256-entry map is attached to the image as a local map, since the screen descriptor gets
    // none.
    ColorMapObject* cmap = GifMakeMapObject(256, map);
    EGifPutScreenDesc(gif, kW, kH, 8, 0, nullptr);
    EGifPutImageDesc(gif, 0, 0, kW, kH, false, cmap);
    // Rows go to EGifPutLine one at a time, kW indices each.
    for (int y = 0; y < kH; ++y)
        EGifPutLine(gif, idx.data() + size_t(y) * kW, kW);
    EGifCloseFile(gif, &err);
    GifFreeMapObject(cmap);
    return out.size();
}

void BM_Frame_OctreeLZW_Pictova(benchmark::State& state)
{
    // The frame is built once outside the loop, so only encoding is timed; every iteration gives
    // the same size, and the counter reports the last one.
    const TBitmap frame = CameraFrame(1);
    size_t bytes = 0;
    for (auto _ : state)
        bytes = EncodeOurs(frame);
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_Frame_OctreeLZW_Pictova)->Unit(benchmark::kMillisecond);

void BM_Frame_MedianCutLZW_Giflib(benchmark::State& state)
{
    const TBitmap frame = CameraFrame(1);
    size_t bytes = 0;
    for (auto _ : state)
        bytes = EncodeGiflib(frame);
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_Frame_MedianCutLZW_Giflib)->Unit(benchmark::kMillisecond);

// The reduction alone, without LZW: octree palette + fast lookup vs median cut.
void BM_Frame_OctreeOnly_Pictova(benchmark::State& state)
{
    const TBitmap frame = CameraFrame(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ReduceColorsOf(frame, TReductionMethod::Octree, TDitherMethod::Nearest, nullptr, 8));
}
BENCHMARK(BM_Frame_OctreeOnly_Pictova)->Unit(benchmark::kMillisecond);

// "High quality": octree plus system colours, nearest-colour lookup.
void BM_Frame_OctreeSystemOnly_Pictova(benchmark::State& state)
{
    const TBitmap frame = CameraFrame(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ReduceColorsOf(frame, TReductionMethod::OctreeSystem, TDitherMethod::Nearest, nullptr, 8));
}
BENCHMARK(BM_Frame_OctreeSystemOnly_Pictova)->Unit(benchmark::kMillisecond);

void BM_Frame_MedianCutOnly_Giflib(benchmark::State& state)
{
    const TBitmap frame = CameraFrame(1);
    // The planes are filled before the loop, so unlike EncodeGiflib only the quantizer is timed.
    const size_t n = size_t(kW) * kH;
    std::vector<GifByteType> r(n), g(n), b(n), idx(n);
    for (int y = 0; y < kH; ++y) {
        const uint8_t* row = frame.ScanLine(y);
        for (int x = 0; x < kW; ++x) {
            const size_t i = size_t(y) * kW + size_t(x);
            b[i] = row[3 * x], g[i] = row[3 * x + 1], r[i] = row[3 * x + 2];
        }
    }
    GifColorType map[256];
    for (auto _ : state) {
        // Set inside the loop because GifQuantizeBuffer takes the count by pointer, so a value
        // left from the previous call is not reused.
        int colors = 256;
        GifQuantizeBuffer(kW, kH, &colors, r.data(), g.data(), b.data(), idx.data(), map);
        benchmark::DoNotOptimize(idx.data());
    }
}
BENCHMARK(BM_Frame_MedianCutOnly_Giflib)->Unit(benchmark::kMillisecond);

const std::vector<TBitmap>& HundredFrames()
{
    static const std::vector<TBitmap> frames = [] {
        std::vector<TBitmap> v;
        for (int t = 0; t < 100; ++t)
            v.push_back(CameraFrame(t));
        return v;
    }();
    return frames;
}

// 100 frames with looping, as a recording of 20 s at 5 fps.
void BM_Animation100(benchmark::State& state)
{
    TAnimationOptions options;
    // Argument 0 clears Parallel and 1 sets it.
    options.Parallel = state.range(0) != 0;
    options.Loop = true;
    size_t bytes = 0;
    for (auto _ : state) {
        // Copying the 100 frames each iteration is kept out of the timing.
        state.PauseTiming();
        std::vector<TBitmap> frames = HundredFrames();
        state.ResumeTiming();
        TGIFMemoryStream out;
        BuildAnimation(frames, kW, kH, options, out);
        bytes = out.Data().size();
    }
    state.counters["bytes"] = double(bytes);
    state.SetLabel(options.Parallel ? "parallel" : "sequential");
}
// Real time is measured because work on other threads would escape the main thread's CPU time; the
// run is fixed at two iterations.
BENCHMARK(BM_Animation100)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_Animation100_Giflib(benchmark::State& state)
{
    const std::vector<TBitmap>& frames = HundredFrames();
    size_t bytes = 0;
    for (auto _ : state) {
        // Reset each pass so the counter holds one pass's total, not a running sum.
        bytes = 0;
        for (const TBitmap& f : frames)
            bytes += EncodeGiflib(f);
    }
    state.counters["bytes"] = double(bytes);
    // The giflib side sums separate single-frame files, with no animation structure around them.
    state.SetLabel("sequential, frames only");
}
BENCHMARK(BM_Animation100_Giflib)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
