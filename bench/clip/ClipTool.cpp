// pictova-clip: the benchmark's clips and measurements, beside the peers.
//
//   pictova-clip camera DIR N [WxH]   N camera-like PPM pictures DIR/f000.ppm...: a still,
//                                     lit scene with sensor noise of +-4 levels and one moving
//                                     object
//   pictova-clip still DIR N [WxH]    N pictures of a still room (shelves, a plant, a window)
//                                     whose only change is the sensor's noise, stronger in the
//                                     dark, as a camera on a tripod films it
//   pictova-clip webcam DIR N [WxH]   N pictures as a webcam shows a person at a desk: the
//                                     head and shoulders sway, a hand waves, the exposure
//                                     drifts, the corners are darker, the colour is sampled at
//                                     half the width (as YUYV) and the noise grows in the dark
//   pictova-clip psnr GIF PPM...      PSNR (dB) of the GIF's composed frames (giflib) against
//                                     the pictures, over all frames
//   pictova-clip psnr-ppm N A.ppm... B.ppm...
//                                     PSNR (dB) of the N pictures B against the N pictures A
//                                     (a peer's pictures, converted to PPM, against the source)
//   pictova-clip same A.gif B.gif     exit 0 when both show the same frames (giflib), else
//                                     print the first difference and exit 1
//   pictova-clip maxerr A.gif B.gif   largest channel difference between their frames
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Giflib.h"
#include "GiflibCompose.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: pictova-clip camera|still|webcam DIR N [WxH] | psnr GIF PPM... | "
                         "psnr-ppm N A.ppm... B.ppm... | same A B | maxerr A B\n");
    return 2;
}

bool WritePpm(const std::string& dir, int t, int w, int h, const std::vector<uint8_t>& rgb)
{
    char name[32];
    std::snprintf(name, sizeof name, "/f%03d.ppm", t);
    std::ofstream out(dir + name, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
    return bool(out);
}

// A repeatable noise source: uniform in [0, 1) and roughly normal (sum of four uniforms).
struct TNoise {
    uint32_t Seed;
    double Uniform()
    {
        Seed = Seed * 1664525u + 1013904223u;
        return double(Seed >> 8) / double(1u << 24);
    }
    double Normal() { return (Uniform() + Uniform() + Uniform() + Uniform() - 2.0) * 1.732; }
};

using TRgb = std::array<double, 3>;

// Sensor noise whose strength grows in the dark (shot noise plus a floor), added to Scene's
// colour at each pixel, then clamped to bytes.
std::vector<uint8_t> Expose(int w, int h, TNoise& noise, double floorSigma,
                            const std::function<TRgb(int, int)>& scene)
{
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const TRgb c = scene(x, y);
            uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
            for (int k = 0; k < 3; ++k) {
                const double sigma = floorSigma + 2.5 * (1.0 - std::clamp(c[size_t(k)], 0.0, 255.0) / 255.0);
                p[k] = uint8_t(std::clamp(std::lround(c[size_t(k)] + sigma * noise.Normal()), 0L, 255L));
            }
        }
    return rgb;
}

// A room: a warm wall with a soft light fall-off, a bookshelf of coloured spines, a green
// plant, a bright window with a blue sky and a wooden floor.
TRgb Room(int x, int y, int w, int h)
{
    const double u = double(x) / w, v = double(y) / h;
    const double light = 1.0 - 0.35 * std::hypot(u - 0.3, v - 0.25);
    TRgb c{205 * light, 180 * light, 150 * light};
    if (u > 0.62 && u < 0.92 && v > 0.1 && v < 0.45) {  // window: sky and a distant roof line
        c = v < 0.32 ? TRgb{150 + 60 * v, 190 + 50 * v, 245} : TRgb{120 - 40 * u, 80, 70};
    }
    if (u > 0.05 && u < 0.4 && v > 0.15 && v < 0.75) {  // shelf: spines in a few hues
        const int spine = int((u - 0.05) * 60);
        static const TRgb kSpines[] = {{150, 30, 35}, {30, 60, 120},   {200, 170, 60}, {40, 110, 60},
                                       {90, 50, 110}, {220, 220, 210}, {20, 20, 25}};
        const double shade = 0.75 + 0.25 * std::sin(u * 180);
        const TRgb& s = kSpines[size_t(spine * 3 + int(v * 4)) % 7];
        c = {s[0] * shade, s[1] * shade, s[2] * shade};
        if (std::fmod(v - 0.15, 0.15) < 0.012)
            c = {95, 65, 40};  // a board
    }
    const double px = u - 0.5, py = v - 0.55;  // plant: leaves of varied green
    if (px * px / 0.006 + py * py / 0.02 < 1) {
        const double leaf = 0.5 + 0.5 * std::sin(x * 0.21) * std::cos(y * 0.17);
        c = {30 + 40 * leaf, 80 + 90 * leaf, 25 + 30 * leaf};
    }
    if (v > 0.8)  // floor: planks
        c = {130 + 25 * std::sin(x * 0.05 + int(v * 30)), 85 + 10 * std::sin(x * 0.05), 50};
    return c;
}

int Still(const std::string& dir, int n, int w, int h)
{
    TNoise noise{2024};
    for (int t = 0; t < n; ++t)
        if (!WritePpm(dir, t, w, h, Expose(w, h, noise, 1.5, [&](int x, int y) { return Room(x, y, w, h); })))
            return 1;
    return 0;
}

// A person at a desk before a shelf: skin, hair, a red jumper; the body sways, the right hand
// waves, the exposure breathes by a few per cent, the lens darkens the corners.
TRgb Person(int x, int y, int w, int h, int t)
{
    const double u = double(x) / w, v = double(y) / h;
    const double sway = 0.03 * std::sin(t * 0.3);
    TRgb c = Room(x, y, w, h);
    const double hx = u - 0.5 - sway, hy = v - 0.38;
    if (hx * hx / 0.012 + (v - 1.0) * (v - 1.0) / 0.16 < 1 && v > 0.62)  // shoulders: a jumper
        c = {170 - 60 * v + 10 * std::sin(x * 0.4), 35, 45};
    if (hx * hx / 0.0064 + hy * hy / 0.02 < 1) {  // face, lit from the left
        const double lit = 0.8 + 0.4 * (0.08 - hx);
        c = {225 * lit, 170 * lit, 140 * lit};
        if (hy < -0.07)
            c = {60, 40, 30};  // hair
        if (std::abs(hy + 0.01) < 0.012 && std::abs(std::abs(hx) - 0.035) < 0.012)
            c = {40, 35, 35};  // eyes
    }
    const double wave = 0.75 + 0.06 * std::sin(t * 0.9);  // the hand
    const double ax = u - wave - sway, ay = v - 0.45 - 0.05 * std::cos(t * 0.9);
    if (ax * ax / 0.0015 + ay * ay / 0.004 < 1)
        c = {215, 160, 130};
    const double exposure = 1.0 + 0.04 * std::sin(t * 0.13);
    const double vignette = 1.0 - 0.45 * ((u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5));
    for (double& k : c)
        k *= exposure * vignette;
    return c;
}

// Colour at half the width, as a YUYV camera delivers it: each pair of pixels keeps its own
// brightness and shares the pair's mean colour difference.
void HalveChroma(std::vector<uint8_t>& rgb, int w, int h)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x + 1 < w; x += 2) {
            uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
            double luma[2], cb = 0, cr = 0;
            for (int k = 0; k < 2; ++k) {
                const uint8_t* q = p + 3 * k;
                luma[k] = 0.299 * q[0] + 0.587 * q[1] + 0.114 * q[2];
                cb += (q[2] - luma[k]) / 2, cr += (q[0] - luma[k]) / 2;
            }
            for (int k = 0; k < 2; ++k) {
                uint8_t* q = p + 3 * k;
                const double r = luma[k] + cr, b = luma[k] + cb;
                const double g = (luma[k] - 0.299 * r - 0.114 * b) / 0.587;
                q[0] = uint8_t(std::clamp(std::lround(r), 0L, 255L));
                q[1] = uint8_t(std::clamp(std::lround(g), 0L, 255L));
                q[2] = uint8_t(std::clamp(std::lround(b), 0L, 255L));
            }
        }
}

int Webcam(const std::string& dir, int n, int w, int h)
{
    TNoise noise{777};
    for (int t = 0; t < n; ++t) {
        std::vector<uint8_t> rgb =
            Expose(w, h, noise, 2.0, [&](int x, int y) { return Person(x, y, w, h, t); });
        HalveChroma(rgb, w, h);
        if (!WritePpm(dir, t, w, h, rgb))
            return 1;
    }
    return 0;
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
        if (!WritePpm(dir, t, w, h, rgb))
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

double PsnrOf(double squares, double count)
{
    return 10 * std::log10(255.0 * 255.0 / std::max(squares / count, 1e-9));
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
    std::printf("%.2f\n", PsnrOf(sum, count));
    return 0;
}

int PsnrPpm(int n, const std::vector<std::string>& files)
{
    if (n <= 0 || files.size() != 2 * size_t(n))
        return Usage();
    double sum = 0, count = 0;
    for (size_t f = 0; f < size_t(n); ++f) {
        const std::vector<uint8_t> a = Ppm(files[f]), b = Ppm(files[f + size_t(n)]);
        if (a.size() != b.size() || a.empty()) {
            std::fprintf(stderr, "%s and %s differ in size\n", files[f].c_str(),
                         files[f + size_t(n)].c_str());
            return 1;
        }
        for (size_t i = 0; i < a.size(); ++i) {
            const double d = double(a[i]) - double(b[i]);
            sum += d * d;
        }
        count += double(a.size());
    }
    std::printf("%.2f\n", PsnrOf(sum, count));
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
    if (args.size() >= 3 && (args[0] == "camera" || args[0] == "still" || args[0] == "webcam")) {
        int w = 640, h = 480;
        if (args.size() > 3 && std::sscanf(args[3].c_str(), "%dx%d", &w, &h) != 2)
            return Usage();
        const auto scene = args[0] == "camera" ? Camera : args[0] == "still" ? Still : Webcam;
        return scene(args[1], std::atoi(args[2].c_str()), w, h);
    }
    if (args.size() >= 4 && args[0] == "psnr-ppm")
        return PsnrPpm(std::atoi(args[1].c_str()), std::vector<std::string>(args.begin() + 2, args.end()));
    if (args.size() >= 3 && args[0] == "psnr")
        return Psnr(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
    if (args.size() == 3 && (args[0] == "same" || args[0] == "maxerr"))
        return Compare(args[1], args[2], args[0] == "maxerr");
    return Usage();
}
