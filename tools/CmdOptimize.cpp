// pictova-cli optimize: rewrites a GIF small, keeping its frames, delays and loop count.
//
//   pictova-cli optimize IN.gif OUT.gif [--tolerance N]
//
// Every frame is composed as a viewer shows it and written again as the rectangle that changed, with
// unchanged pixels transparent (see FrameOptimizer.h), unless its own coding is not larger; comments and
// application blocks stay where they were. OUT is never larger than IN: a file that
// does not shrink is copied. A file the reader cannot load completely is refused: optimising half a file
// would lose the rest. OUT is written whole or not at all.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CliCommand.h"
#include "CliLoad.h"
#include "CliOptions.h"
#include "FrameOptimizer.h"
#include "GIFImage.h"
#include "GIFWriter.h"

namespace {

int CmdOptimize(const std::vector<std::string>& args)
{
    int tolerance = 0;
    const TCliFlag flags[] = {CliInt("--tolerance", tolerance, 0, kMaxOptimizeTolerance)};
    const std::vector<std::string> files = ParseCliArgs(args, flags);
    if (files.size() != 2)
        throw TCliUsageError("need IN.gif and OUT.gif");
    LimitFramesToComposable();  // a larger frame could not be composed: refused unread
    TGIFImage target;
    int frames = 0;
    int warnings = 0;
    try {
        frames = OptimizeFile(files[0], target, tolerance, WarningPrinter(files[0], &warnings));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pictova-cli optimize: error: %s\n",
                     DescribeLoadError(files[0], e.what()).c_str());
        return 1;
    }
    try {
        if (frames == 0)
            throw std::runtime_error(files[0] + ": no frames to write");
        TGIFMemoryStream optimized;
        std::vector<std::vector<uint8_t>> none;
        SaveFramesInParallel(target, optimized, true, none);
        // Never larger: a file that does not shrink is copied as it is (it shows the same).
        const std::uintmax_t inputSize = std::filesystem::file_size(files[0]);
        std::vector<uint8_t> bytes = std::move(optimized.Data());
        if (bytes.size() > inputSize) {
            std::ifstream in(files[0], std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (bytes.size() != inputSize)
                throw std::runtime_error(files[0] + ": could not be read again");
        }
        TGIFFileStream stream(files[1], TFileMode::CreateSafe);
        stream.WriteBuffer(bytes.data(), bytes.size());
        stream.Commit();
        std::printf("%s: %d frames, %ju -> %ju bytes\n", files[1].c_str(), frames, inputSize,
                    std::uintmax_t(std::filesystem::file_size(files[1])));
        // The output looks whole; say that it holds only what could be read.
        if (warnings > 0)
            std::fprintf(stderr, "warning: %s is damaged (%d warning%s): %s holds what could be read of it\n",
                         files[0].c_str(), warnings, warnings == 1 ? "" : "s", files[1].c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pictova-cli optimize: error: %s\n", e.what());
        return 1;
    }
}

}  // namespace

static TCliCommand optimizeCmd("optimize", "IN.gif OUT.gif [--tolerance N]", &CmdOptimize);
