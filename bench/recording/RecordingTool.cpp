// pictova-recording: a recording of the same pictures every run, through the program's two ways
// of writing it, for side-by-side figures (scripts/measure-recording.sh).
//
//   pictova-recording [--optimize[=T]] [--at-stop] [--reversal] [--frames N] [--size WxH]
//                     [--fps F] OUT.gif
//
// The pictures are a white ball with a soft edge bouncing over black (like the test pattern
// "ball"), one per frame interval, handed over at the recording's pace: encoded while
// recording (the writer the recording thread uses) or kept until Stop and built then. Prints the
// time from the last picture to the written file; peak memory is measured from outside.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "AnimationBuilder.h"
#include "GIFBitmap.h"
#include "StreamingAnimationWriter.h"

namespace {

using TClock = std::chrono::steady_clock;

// Picture t of W x H: the ball's centre runs along a bouncing path; its edge shades off over a
// few pixels, so a frame has a handful of greys.
TBitmap BallPicture(int t, int w, int h)
{
    TBitmap bmp(w, h, TPixelFormat::Bits24);
    const double radius = h / 12.0;
    const double phase = t * 0.11;
    const double cx = radius + (w - 2 * radius) * (0.5 + 0.5 * std::sin(phase));
    const double cy = radius + (h - 2 * radius) * std::abs(std::cos(phase * 1.7));
    for (int y = 0; y < h; ++y) {
        uint8_t* row = bmp.ScanLine(y);
        std::fill(row, row + 3 * w, uint8_t(0));
        if (std::abs(y - cy) > radius + 1)
            continue;
        for (int x = std::max(0, int(cx - radius - 1)); x < std::min(w, int(cx + radius + 2)); ++x) {
            const double d = std::hypot(x - cx, y - cy);
            const double shade = std::clamp((radius - d) / 4.0, 0.0, 1.0);
            const uint8_t v = uint8_t(std::lround(255 * shade));
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
        }
    }
    return bmp;
}

int Usage()
{
    std::fprintf(stderr, "usage: pictova-recording [--optimize[=T]] [--at-stop] [--reversal] [--frames N] "
                         "[--size WxH] [--fps F] OUT.gif\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    TAnimationOptions options;
    options.Fps = 30;
    options.Loop = true;
    bool atStop = false;
    int frames = 300, width = 1280, height = 720;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (arg == "--optimize" || arg.rfind("--optimize=", 0) == 0) {
            options.OptimizeForSize = true;
            options.OptimizeTolerance = arg.size() > 11 ? std::atoi(arg.c_str() + 11) : 0;
        } else if (arg == "--at-stop") {
            atStop = true;
        } else if (arg == "--reversal") {
            options.Reversal = true;
        } else if (arg == "--frames") {
            frames = std::atoi(value().c_str());
        } else if (arg == "--size") {
            if (std::sscanf(value().c_str(), "%dx%d", &width, &height) != 2)
                return Usage();
        } else if (arg == "--fps") {
            options.Fps = std::atof(value().c_str());
        } else if (!arg.empty() && arg[0] != '-' && out.empty()) {
            out = arg;
        } else {
            return Usage();
        }
    }
    if (out.empty() || frames < 1 || !(options.Fps > 0))
        return Usage();
    try {
        const auto interval = std::chrono::microseconds(std::lround(1e6 / options.Fps));
        std::vector<TBitmap> kept;
        std::unique_ptr<TStreamingAnimationWriter> writer;
        if (!atStop)
            writer = std::make_unique<TStreamingAnimationWriter>(QString::fromStdString(out), width, height,
                                                                 options, RecordingLimits(options));
        auto deadline = TClock::now();
        for (int t = 0; t < frames; ++t) {
            TBitmap picture = BallPicture(t, width, height);
            if (writer)
                writer->Add(std::move(picture));
            else
                kept.push_back(std::move(picture));
            // A late picture starts the next one at once, as the recording does.
            deadline = std::max(deadline + interval, TClock::now());
            std::this_thread::sleep_until(deadline);
        }
        const auto stop = TClock::now();
        int written = 0;
        if (writer) {
            written = writer->Finish();
        } else {
            TGIFMemoryStream built;
            BuildAnimation(kept, width, height, options, built);
            std::ofstream file(out, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(built.Data().data()),
                       std::streamsize(built.Data().size()));
            if (!file.flush())
                throw std::runtime_error("cannot write " + out);
            written = frames + (options.Reversal ? std::max(frames - 2, 0) : 0);
        }
        const double seconds = std::chrono::duration<double>(TClock::now() - stop).count();
        std::printf("stop to file %.3f s, %d frames written\n", seconds, written);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pictova-recording: %s\n", e.what());
        return 1;
    }
    return 0;
}
