// pictova-clip: the benchmark's clips and measurements, beside the peers.
//
//   pictova-clip camera DIR N [WxH]   N camera-like PPM pictures DIR/f000.ppm...: a still,
//                                     lit scene with sensor noise of +-4 levels and one moving
//                                     object
//   pictova-clip psnr GIF PPM...      PSNR (dB) of the GIF's composed frames (giflib) against
//                                     the pictures, over all frames
//   pictova-clip same A.gif B.gif     exit 0 when both show the same frames (giflib), else
//                                     print the first difference and exit 1
//   pictova-clip maxerr A.gif B.gif   largest channel difference between their frames
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Giflib.h"
#include "GiflibCompose.h"

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: pictova-clip camera DIR N [WxH] | psnr GIF PPM... | same A B | maxerr A B\n");
    return 2;
}

// A still scene: gradient wall, a face-coloured disc, a desk; one blue box moves across.
int Camera(const std::string& dir, int n, int w, int h)
{
    uint32_t seed = 12345;
    for (int t = 0; t < n; ++t) {
        std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
        const int boxX = w / 8 + t * (w / 2) / std::max(1, n), boxY = h / 3;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int r = 60 + x * 150 / w, g = 40 + y * 170 / h, b = 120 + (x + y) * 90 / (w + h);
                const double dx = x - w * 0.7, dy = y - h * 0.4, d = std::sqrt(dx * dx + dy * dy);
                if (d < h / 5.0) {
                    const int shade = int(60 * (1 - d / (h / 5.0)));
                    r = 190 + shade / 2, g = 140 + shade / 2, b = 110 + shade / 3;
                }
                if (y > h * 5 / 6)
                    r = r / 2, g = g / 2 + 20, b = b / 3;
                if (x >= boxX && x < boxX + w / 8 && y >= boxY && y < boxY + h / 6)
                    r = 30 + (x - boxX), g = 90, b = 200 - (y - boxY);
                uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
                for (int c = 0; c < 3; ++c) {
                    seed = seed * 1664525u + 1013904223u;
                    const int noise = int((seed >> 24) % 9) - 4;
                    p[c] = uint8_t(std::clamp((c == 0 ? r : c == 1 ? g : b) + noise, 0, 255));
                }
            }
        char name[32];
        std::snprintf(name, sizeof name, "/f%03d.ppm", t);
        std::ofstream out(dir + name, std::ios::binary);
        out << "P6\n" << w << " " << h << "\n255\n";
        out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
        if (!out)
            return 1;
    }
    return 0;
}

std::vector<TGiflibScreen> Frames(const std::string& path)
{
    const TGiflibGif gif = GiflibDecodeFile(path);
    if (!gif.Ok) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), gif.Error.c_str());
        std::exit(1);
    }
    return GiflibComposeFrames(gif);
}

// Reads a P6 written by Camera (no comments).
std::vector<uint8_t> Ppm(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    in >> magic >> w >> h >> maxval;
    in.get();
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    return rgb;
}

int Psnr(const std::string& gif, const std::vector<std::string>& pictures)
{
    const std::vector<TGiflibScreen> frames = Frames(gif);
    if (frames.size() != pictures.size()) {
        std::fprintf(stderr, "%s: %zu frames for %zu pictures\n", gif.c_str(), frames.size(),
                     pictures.size());
        return 1;
    }
    double sum = 0, count = 0;
    for (size_t f = 0; f < frames.size(); ++f) {
        const std::vector<uint8_t> rgb = Ppm(pictures[f]);
        for (size_t i = 0; i < frames[f].size() && 3 * i + 2 < rgb.size(); ++i)
            for (int c = 0; c < 3; ++c) {
                const int shown = frames[f][i] == kGiflibNothing ? 0 : int((frames[f][i] >> (8 * c)) & 0xFF);
                const double d = shown - rgb[3 * i + size_t(c)];
                sum += d * d;
                ++count;
            }
    }
    std::printf("%.2f\n", 10 * std::log10(255.0 * 255.0 / std::max(sum / count, 1e-9)));
    return 0;
}

int Compare(const std::string& a, const std::string& b, bool maxErr)
{
    const std::vector<TGiflibScreen> fa = Frames(a), fb = Frames(b);
    if (fa.size() != fb.size()) {
        std::printf("%zu frames against %zu\n", fa.size(), fb.size());
        return 1;
    }
    int worst = 0;
    for (size_t f = 0; f < fa.size(); ++f)
        for (size_t i = 0; i < fa[f].size() && i < fb[f].size(); ++i) {
            if (fa[f][i] == fb[f][i])
                continue;
            if (!maxErr) {
                std::printf("frame %zu pixel %zu: %08x against %08x\n", f, i, fa[f][i], fb[f][i]);
                return 1;
            }
            for (int c = 0; c < 4; ++c)
                worst = std::max(
                    worst, std::abs(int((fa[f][i] >> (8 * c)) & 0xFF) - int((fb[f][i] >> (8 * c)) & 0xFF)));
        }
    if (maxErr)
        std::printf("%d\n", worst);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 3 && args[0] == "camera") {
        int w = 640, h = 480;
        if (args.size() > 3 && std::sscanf(args[3].c_str(), "%dx%d", &w, &h) != 2)
            return Usage();
        return Camera(args[1], std::atoi(args[2].c_str()), w, h);
    }
    if (args.size() >= 3 && args[0] == "psnr")
        return Psnr(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
    if (args.size() == 3 && (args[0] == "same" || args[0] == "maxerr"))
        return Compare(args[1], args[2], args[0] == "maxerr");
    return Usage();
}
