// pictova-cli decode FILE OUTDIR|--null: every frame that has an image as a
// binary PPM (OUTDIR/frame-000.ppm, ...), its own rectangle, indices mapped
// through the frame's active colour table (an index beyond the table is black). A frame beyond
// kMaxComposedPixels is refused before it is decoded.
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
#include "GIFReader.h"

namespace {

// Written to a temporary file first, so a PPM is there whole or not at all.
void WritePPM(const std::filesystem::path& path, TGIFSubImage& frame)
{
    const int width = frame.Width(), height = frame.Height();
    const TGIFColorMap* map = frame.GetActiveColorMap();
    const int entries = map ? map->Count() : 0;
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    const uint8_t* index = frame.Data();
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) {
        if (index[i] < entries) {
            const TGIFColor& c = map->Data()[index[i]];
            rgb[3 * i] = c.Red;
            rgb[3 * i + 1] = c.Green;
            rgb[3 * i + 2] = c.Blue;
        }
    }
    WritePpm(path, width, height, rgb);
}

int CmdDecode(const std::vector<std::string>& arguments)
{
    bool write = true;
    const TCliFlag flags[] = {CliSwitch("--null", write, false)};
    const std::vector<std::string> args = ParseCliArgs(arguments, flags);
    if (args.size() != (write ? 2u : 1u))
        throw TCliUsageError("want FILE and OUTDIR, or FILE and --null");
    LimitFramesToComposable();
    TGIFImage image;
    // Each frame is written as soon as it is read and its pixels let go: memory holds one frame.
    // OUTDIR is made for the first frame, so a file that cannot be read leaves nothing behind.
    // A write failure ends the load and is reported as its error.
    int n = 0;
    image.OnFrameRead = [&](TGIFSubImage& frame) {
        if (write && !frame.GetEmpty()) {
            const std::filesystem::path dir(args[1]);
            if (n == 0)
                std::filesystem::create_directories(dir);
            char name[32];
            std::snprintf(name, sizeof name, "frame-%03d.ppm", n++);
            WritePPM(dir / name, frame);
        }
        frame.FreeImage();
    };
    const std::string error = LoadReportingWarnings(image, args[0]);
    if (!error.empty()) {
        std::fprintf(stderr, "error: %s\n", DescribeLoadError(args[0], error).c_str());
        return 1;
    }
    return 0;
}

}  // namespace

static TCliCommand decodeCmd("decode", "FILE OUTDIR|--null", &CmdDecode);
