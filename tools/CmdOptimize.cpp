// pictova-cli optimize: rewrites a GIF small, keeping its frames, delays and loop count.
//
//   pictova-cli optimize [--tolerance N] [--max-size SIZE] IN.gif OUT.gif
//
// With --max-size, a file the optimisation leaves over SIZE is brought to 90 % to 100 % of it
// as encode's --max-size does (see SizeTarget.h): the frames as a viewer shows them, with a
// larger tolerance, then fewer colours, then a smaller picture; delays and loop count stay.
// When not even the smallest choice fits, nothing is written and the exit code is 1.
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
#include "GIFExtensions.h"
#include "GIFImage.h"
#include "GIFWriter.h"
#ifndef PICTOVA_CLI_HANDS_OVER
// The size search is held by the executable with every command; the file commands' one hands
// a command line with --max-size over to it.
#include "AnimationBuilder.h"
#include "CliSizeLimit.h"
#include "SizeTarget.h"
#endif

namespace {
#ifndef PICTOVA_CLI_HANDS_OVER

// The pictures a viewer shows of a file, each whole and opaque (what no frame covers takes the
// background colour), with the delay after each and the loop count (-1: no loop block).
struct TShownTake {
    std::vector<TBitmap> Frames;
    std::vector<int> Delays;  // hundredths of a second
    int Loops = -1;
};

TShownTake ShownTake(const std::string& path)
{
    TGIFImage doc;
    doc.OnWarning = [](const void*, int, const std::string&) {};  // told once already
    doc.LoadFromFile(path);
    TShownTake take;
    const int width = doc.GetWidth(), height = doc.GetHeight();
    TColor background = 0;  // black when the file names no background colour
    try {
        background = doc.GetBackgroundColor();
    } catch (const GIFException&) {
    }
    ComposeScreens(doc, [&](int index, std::vector<TColor>& pixels) {
        TBitmap picture(width, height, TPixelFormat::Bits24);
        for (int y = 0; y < height; ++y) {
            uint8_t* row = picture.ScanLine(y);
            for (int x = 0; x < width; ++x) {
                TColor c = pixels[size_t(y) * size_t(width) + size_t(x)];
                if (c == kNoColor)
                    c = background;
                row[3 * x] = uint8_t(c >> 16);  // blue, green, red
                row[3 * x + 1] = uint8_t(c >> 8);
                row[3 * x + 2] = uint8_t(c);
            }
        }
        take.Frames.push_back(std::move(picture));
        // The delay a viewer waits after the frame (and the plain optimisation keeps): its
        // first control block's.
        const TGIFSubImage& frame = *doc.Images().SubImages(index);
        const TGIFGraphicControlExtension* control = frame.GraphicControlExtension();
        take.Delays.push_back(control ? control->GetDelay() : 0);
        for (int e = 0; e < frame.Extensions().Count() && take.Loops < 0; ++e)
            if (const auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(frame.Extensions().Extensions(e)))
                take.Loops = loop->LoopCount();
    });
    return take;
}

// Gives the frames of gif (one this program wrote) the delays of take and its loop count:
// both are fixed-size fields, so the file's size stays as it is.
void SetTiming(std::vector<uint8_t>& gif, const TShownTake& take)
{
    size_t frame = 0;
    const bool whole = WalkGifBlocks(gif, [&](const TGifBlock& block) {
        const size_t pos = block.Start;
        if (block.Introducer == 0x2C) {
            ++frame;
        } else if (pos + 8 <= block.End && gif[pos + 1] == 0xF9 && frame < take.Delays.size()) {
            gif[pos + 4] = uint8_t(take.Delays[frame] & 0xFF);
            gif[pos + 5] = uint8_t(take.Delays[frame] >> 8);
        } else if (pos + 19 <= block.End && gif[pos + 1] == 0xFF
                   && std::equal(gif.begin() + long(pos) + 3, gif.begin() + long(pos) + 14, "NETSCAPE2.0")
                   && take.Loops >= 0) {
            gif[pos + 16] = uint8_t(take.Loops & 0xFF);
            gif[pos + 17] = uint8_t(take.Loops >> 8);
        }
    });
    if (!whole)
        throw std::runtime_error("the size search wrote a file it cannot read");
}

// The file of Path brought under MaxBytes, or nothing (with the smallest size reached).
TSizedAnimation WithinSize(const std::string& path, int tolerance, int64_t maxBytes)
{
    TShownTake take = ShownTake(path);
    if (take.Frames.empty())
        throw std::runtime_error(path + ": no frames to write");
    TAnimationOptions options;
    options.OptimizeForSize = true;
    options.OptimizeTolerance = tolerance;
    options.Loop = take.Loops >= 0;
    const int width = take.Frames.front().Width(), height = take.Frames.front().Height();
    TSizedAnimation sized = BuildWithinSize(take.Frames, width, height, options, maxBytes);
    if (sized.Fits)
        SetTiming(sized.Bytes, take);
    return sized;
}
#endif

int CmdOptimize(const std::vector<std::string>& args)
{
    int tolerance = 0;
    int64_t maxBytes = 0;
    const TCliFlag flags[] = {CliInt("--tolerance", tolerance, 0, kMaxOptimizeTolerance),
                              CliByteSize("--max-size", maxBytes)};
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
#ifndef PICTOVA_CLI_HANDS_OVER
        if (maxBytes > 0 && int64_t(bytes.size()) > maxBytes) {
            // Over the limit as optimised: the size search on the frames it shows.
            const TSizedAnimation sized = WithinSize(files[0], tolerance, maxBytes);
            if (!sized.Fits) {
                PrintNotKeptUnder("optimize", files[1], maxBytes, sized);
                return 1;
            }
            bytes = sized.Bytes;
            std::printf("%s\n", KeptUnderText(files[1], maxBytes, sized, sized.Choice.Colors).c_str());
        }
#endif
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

static TCliCommand optimizeCmd("optimize", "IN.gif OUT.gif [--tolerance N] [--max-size SIZE]", &CmdOptimize,
                               2, "--max-size");
