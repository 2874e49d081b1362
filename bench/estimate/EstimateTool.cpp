// pictova-estimate: how near the size a recording shows while it runs comes to the file it
// writes, on a clip of pictures from pictova-clip (scripts/bench-estimate.sh).
//
//   pictova-estimate DIR
//
// DIR holds f000.ppm, f001.ppm, ... For each set of options: the file all the pictures make,
// and the estimate a recording built at Stop shows from the first K pictures, for every K from
// 10 to the last but one (which K a recording shows depends on the machine), as shares of the
// file: the lowest and the highest.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AnimationBuilder.h"
#include "EstimateSweep.h"
#include "GIFBitmap.h"
#include "GIFTypes.h"
#include "SizeTarget.h"

namespace {

// A picture as pictova-clip writes it: "P6\nW H\n255\n" and red, green, blue per pixel.
bool ReadClipPicture(const std::string& path, TBitmap& picture)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    if (!(in >> magic >> w >> h >> maxval) || magic != "P6" || maxval != 255 || w <= 0 || h <= 0)
        return false;
    in.get();
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    if (!in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size())))
        return false;
    picture = TBitmap(w, h, TPixelFormat::Bits24);
    for (int y = 0; y < h; ++y) {
        const uint8_t* from = &rgb[size_t(y) * size_t(w) * 3];
        uint8_t* to = picture.ScanLine(y);
        for (int x = 0; x < w; ++x) {  // bitmaps hold blue, green, red
            to[3 * x] = from[3 * x + 2];
            to[3 * x + 1] = from[3 * x + 1];
            to[3 * x + 2] = from[3 * x];
        }
    }
    return true;
}

int64_t FileBytes(std::vector<TBitmap> pictures, const TAnimationOptions& options)
{
    const int w = pictures.front().Width(), h = pictures.front().Height();
    TGIFMemoryStream stream;
    BuildAnimation(pictures, w, h, options, stream);
    return int64_t(stream.Data().size());
}

struct TOptionSet {
    const char* Name;
    bool Optimize;
    int Tolerance;
    bool Reversal;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pictova-estimate DIR\n");
        return 2;
    }
    std::vector<TBitmap> clip;
    for (;;) {
        char name[32];
        std::snprintf(name, sizeof name, "/f%03zu.ppm", clip.size());
        TBitmap picture;
        if (!ReadClipPicture(argv[1] + std::string(name), picture))
            break;
        clip.push_back(std::move(picture));
    }
    if (int(clip.size()) < kEstimateWholePictures + 2) {
        std::fprintf(stderr, "pictova-estimate: %s: fewer than %d pictures\n", argv[1],
                     kEstimateWholePictures + 2);
        return 1;
    }
    const TOptionSet sets[] = {
        {"plain", false, 0, false},
        {"optimised, lossless", true, 0, false},
        {"tolerance 4", true, 4, false},
        {"tolerance 8", true, 8, false},
        {"tolerance 8, reversal", true, 8, true},
        {"tolerance 16", true, 16, false},
        {"tolerance 16, reversal", true, 16, true},
        {"tolerance 24", true, 24, false},
        {"tolerance 32", true, 32, false},
    };
    for (const TOptionSet& set : sets) {
        TAnimationOptions options;
        options.OptimizeForSize = set.Optimize;
        options.OptimizeTolerance = set.Tolerance;
        options.Reversal = set.Reversal;
        const double file = double(FileBytes(clip, options));
        const std::vector<int64_t> estimates = EstimatesFromEveryCount(clip, options);
        const auto [lowest, highest] = std::minmax_element(estimates.begin(), estimates.end());
        std::printf("%-24s %10.0f %7.1f %% %7.1f %%\n", set.Name, file, 100 * double(*lowest) / file,
                    100 * double(*highest) / file);
    }
    return 0;
}
