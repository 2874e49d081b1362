// pictova-cli frames FILE OUTDIR [--background RRGGBB]: the first pass of the animation as the
// painter composes it with the default draw flags, unstretched, over a solid background (default
// black): OUTDIR/frame-000.ppm, ... (one logical screen per frame painted) and OUTDIR/delays.txt
// (per frame, the milliseconds the painter waits after it, before its overrun correction).
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "CliCommand.h"
#include "CliFiles.h"
#include "CliLoad.h"
#include "CliOptions.h"
#include "GIFImage.h"
#include "GIFPainter.h"

namespace {

// "RRGGBB" in hex digits, as a colour with red in the lowest byte.
TColor ParseBackground(const std::string& Text)
{
    if (Text.size() != 6 || Text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw TCliUsageError("--background wants RRGGBB in hex digits, not '" + Text + "'");
    const unsigned long rgb = std::stoul(Text, nullptr, 16);
    return RGB2Color(TGIFColor{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
}

void WriteScreenPPM(const std::filesystem::path& Path, const TBitmap& Screen)
{
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(Screen.Width()) * size_t(Screen.Height()) * 3);
    for (int y = 0; y < Screen.Height(); ++y) {
        const uint8_t* row = Screen.ScanLine(y);  // blue, green, red
        for (int x = 0; x < Screen.Width(); ++x) {
            rgb.push_back(row[3 * x + 2]);
            rgb.push_back(row[3 * x + 1]);
            rgb.push_back(row[3 * x]);
        }
    }
    WritePpm(Path, Screen.Width(), Screen.Height(), rgb);
}

int CmdFrames(const std::vector<std::string>& Arguments)
{
    TColor background = 0;
    const TCliFlag flags[] = {
        CliValue("--background", [&](const std::string& v) { background = ParseBackground(v); })};
    const std::vector<std::string> Args = ParseCliArgs(Arguments, flags);
    if (Args.size() != 2)
        throw TCliUsageError("want FILE and OUTDIR");
    TGIFImage image;
    const std::string loadError = LoadReportingWarnings(image, Args[0]);
    std::string playError;
    try {
        const TFirstPass pass = ComposeFirstPass(image, background, GIFImageDefaults.DrawFlags);
        playError = pass.Error;
        const std::filesystem::path dir(Args[1]);
        std::filesystem::create_directories(dir);
        std::string delays;
        for (size_t i = 0; i < pass.Frames.size(); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%03zu.ppm", i);
            WriteScreenPPM(dir / name, pass.Frames[i].Picture);
            delays += std::to_string(pass.Frames[i].DelayMs) + "\n";
        }
        WriteFileWhole(dir / "delays.txt", delays);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    const std::string& error = loadError.empty() ? playError : loadError;
    if (!error.empty()) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

static TCliCommand framesCmd("frames", "FILE OUTDIR [--background RRGGBB]", &CmdFrames);
