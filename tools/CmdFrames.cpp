// pictova-cli frames FILE OUTDIR [--background RRGGBB]: the first pass of the animation as the
// painter composes it with the default draw flags, unstretched, over a solid background (default
// black): OUTDIR/frame-000.ppm, ... (one logical screen per frame painted) and OUTDIR/delays.txt
// (per frame, the milliseconds the painter waits after it, before its overrun correction).
// A logical screen beyond kMaxComposedPixels is refused before OUTDIR is made.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "CliCommand.h"
#include "CliFiles.h"
#include "CliLoad.h"
#include "CliOptions.h"
#include "ComposeLimits.h"
#include "GIFImage.h"
#include "GIFPainter.h"

namespace {

// "RRGGBB" in hex digits, as a colour with red in the lowest byte.
TColor ParseBackground(const std::string& text)
{
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw TCliUsageError("--background wants RRGGBB in hex digits, not '" + text + "'");
    const unsigned long rgb = std::stoul(text, nullptr, 16);
    return RGB2Color(TGIFColor{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
}

// rgb is the caller's, so that one buffer serves every frame.
void WriteScreenPPM(const std::filesystem::path& path, const TBitmap& screen, std::vector<uint8_t>& rgb)
{
    const size_t width = size_t(screen.Width());
    rgb.resize(width * size_t(screen.Height()) * 3);
    uint8_t* out = rgb.data();
    for (int y = 0; y < screen.Height(); ++y) {
        const uint8_t* row = screen.ScanLine(y);  // blue, green, red
        for (size_t x = 0; x < width; ++x, out += 3) {
            out[0] = row[3 * x + 2];
            out[1] = row[3 * x + 1];
            out[2] = row[3 * x];
        }
    }
    WritePpm(path, screen.Width(), screen.Height(), rgb);
}

int CmdFrames(const std::vector<std::string>& arguments)
{
    TColor background = 0;
    const TCliFlag flags[] = {
        CliValue("--background", [&](const std::string& v) { background = ParseBackground(v); })};
    const std::vector<std::string> args = ParseCliArgs(arguments, flags);
    if (args.size() != 2)
        throw TCliUsageError("want FILE and OUTDIR");
    const std::string& file = args[0];
    LimitFramesToComposable();
    TGIFImage image;
    // Loaded before OUTDIR is made: a file that cannot be read leaves nothing behind.
    const std::string loadError = LoadReportingWarnings(image, file);
    if (!loadError.empty() && image.GetEmpty()) {
        std::fprintf(stderr, "error: %s\n", DescribeLoadError(file, loadError).c_str());
        return 1;
    }
    std::string playError;
    try {
        CheckComposedScreen(image.GetWidth(), image.GetHeight());
        const std::filesystem::path dir(args[1]);
        std::filesystem::create_directories(dir);
        // Each screen is written as soon as it is composed: memory holds one screen, not one per frame.
        std::string delays;
        std::vector<uint8_t> rgb;
        size_t count = 0;
        playError = PlayFirstPass(image, background, kGIFImageDefaults.DrawFlags,
                                  [&](int, const TBitmap& picture, int delayMs) {
                                      char name[32];
                                      std::snprintf(name, sizeof name, "frame-%03zu.ppm", count++);
                                      WriteScreenPPM(dir / name, picture, rgb);
                                      delays += std::to_string(delayMs) + "\n";
                                  });
        if (playError.empty())  // a frame that could not be written ends the list here
            WriteFileWhole(dir / "delays.txt", delays);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "error: %s: %s\n", file.c_str(), kNotEnoughMemoryToCompose);
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s: %s\n", file.c_str(), e.what());
        return 1;
    }
    const std::string& error = loadError.empty() ? playError : loadError;
    if (!error.empty()) {
        std::fprintf(stderr, "error: %s\n", DescribeLoadError(file, error).c_str());
        return 1;
    }
    return 0;
}

}  // namespace

static TCliCommand framesCmd("frames", "FILE OUTDIR [--background RRGGBB]", &CmdFrames);
