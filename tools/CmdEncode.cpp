// pictova-cli encode: builds an animation from PPM pictures exactly as a
// recording does from camera pictures.
//
//   pictova-cli encode [--fps F] [--loop] [--reversal] [--hq] [--rle] [--size WxH] [--optimize[=TOLERANCE]]
//   [--best-colors] [--dither] [--max-size SIZE] OUT.gif IN.ppm...
//
// With --max-size the file lands between 90 % and 100 % of SIZE (see SizeTarget.h); when not
// even the smallest choice fits, nothing is written and the exit code is 1.
//
// Each picture is stretched to the output size (default: the first picture's)
// by nearest-neighbour sampling: output pixel (x, y) takes input pixel
// (x * inW / outW, y * inH / outH), aspect ratio not kept, as the recording's
// stretch-draw does. The file is written to a temporary file beside OUT and
// renamed when complete; on any error, the arguments' included, nothing is
// left at OUT and the exit code is 1.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QFile>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "AnimationBuilder.h"
#include "CliCommand.h"
#include "CliOptions.h"
#include "CliSizeLimit.h"
#include "ComposeLimits.h"
#include "FileReading.h"
#include "FrameOptimizer.h"
#include "GIFBitmap.h"
#include "GIFTypes.h"
#include "SizeTarget.h"
#include "StreamingAnimationWriter.h"

namespace {

const char* const kUsage =
    "[--fps F] [--loop] [--reversal] [--hq] [--rle] [--size WxH] "
    "[--optimize[=TOLERANCE]] [--best-colors] [--dither] [--max-size SIZE] OUT.gif IN.ppm...";

// Reads the next header token of a PPM, skipping white space and # comments.
std::string PpmToken(const std::vector<uint8_t>& data, size_t& pos)
{
    while (pos < data.size()) {
        if (data[pos] == '#') {
            while (pos < data.size() && data[pos] != '\n')
                ++pos;
        } else if (std::isspace(data[pos])) {
            ++pos;
        } else {
            break;
        }
    }
    std::string token;
    while (pos < data.size() && !std::isspace(data[pos]) && data[pos] != '#')
        token += char(data[pos++]);
    return token;
}

int PpmNumber(const std::vector<uint8_t>& data, size_t& pos, const std::string& file, const char* what)
{
    const std::string token = PpmToken(data, pos);
    char* end = nullptr;
    errno = 0;
    const long value = token.empty() ? -1 : std::strtol(token.c_str(), &end, 10);
    if (token.empty() || *end != '\0' || errno != 0 || value < 0 || value > 1000000)
        throw std::runtime_error(file + ": bad PPM " + what);
    return int(value);
}

// Bounds the memory one picture may take; far above a camera picture of 16-bit samples.
constexpr int64_t kPpmFileLimit = int64_t(1) << 30;

// A binary PPM (P6) as a 24-bit bitmap. Data holds the file's bytes: kept from one picture to
// the next, pictures of one size reuse its memory.
TBitmap ReadPpm(const std::string& file, std::vector<uint8_t>& data)
{
    // Read once, in one piece, and only a regular file of a sane size: a folder or a device
    // given by mistake is refused with its name instead of being read without end.
    ReadRegularFileInto(file, kPpmFileLimit, data);
    size_t pos = 0;
    if (PpmToken(data, pos) != "P6")
        throw std::runtime_error(file + ": not a binary PPM (P6) picture");
    const int w = PpmNumber(data, pos, file, "width");
    const int h = PpmNumber(data, pos, file, "height");
    const int maxval = PpmNumber(data, pos, file, "maximum value");
    if (w == 0 || h == 0)
        throw std::runtime_error(file + ": picture has zero size");
    if (w > 65535 || h > 65535)
        throw std::runtime_error(file + ": picture wider or taller than 65535 pixels");
    if (maxval < 1 || maxval > 65535)
        throw std::runtime_error(file + ": bad PPM maximum value");
    ++pos;  // the single white-space byte before the samples
    const size_t sampleBytes = maxval > 255 ? 2 : 1;
    const size_t need = size_t(w) * size_t(h) * 3 * sampleBytes;
    if (pos > data.size() || data.size() - pos < need)
        throw std::runtime_error(file + ": PPM data is truncated");

    TBitmap bmp(w, h, TPixelFormat::Bits24);
    const uint8_t* p = data.data() + pos;
    auto sample = [&]() -> uint8_t {
        unsigned v = *p++;
        if (sampleBytes == 2)
            v = (v << 8) | *p++;
        return maxval == 255 ? uint8_t(v) : uint8_t((v * 255 + unsigned(maxval) / 2) / unsigned(maxval));
    };
    if (maxval == 255) {  // the common case, without a call per sample
        for (int y = 0; y < h; ++y, p += 3 * size_t(w)) {
            uint8_t* row = bmp.ScanLine(y);
            for (int x = 0; x < 3 * w; x += 3) {
                row[x] = p[x + 2];
                row[x + 1] = p[x + 1];
                row[x + 2] = p[x];
            }
        }
        return bmp;
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const uint8_t r = sample(), g = sample(), b = sample();
            row[3 * x] = b;
            row[3 * x + 1] = g;
            row[3 * x + 2] = r;
        }
    }
    return bmp;
}

TBitmap Stretch(TBitmap&& src, int w, int h)
{
    if (src.Width() == w && src.Height() == h)
        return std::move(src);
    TBitmap dst(w, h, TPixelFormat::Bits24);
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src.ScanLine(int(int64_t(y) * src.Height() / h));
        uint8_t* d = dst.ScanLine(y);
        for (int x = 0; x < w; ++x)
            std::memcpy(d + 3 * x, s + 3 * (int64_t(x) * src.Width() / w), 3);
    }
    return dst;
}

// The picture in File stretched to Size; the first picture gives Size when none was asked for.
TBitmap ReadFrame(const std::string& file, TCliSize& size, std::vector<uint8_t>& buffer)
{
    TBitmap picture = ReadPpm(file, buffer);
    if (size.Width == 0) {
        if (!FrameSizeFits(picture.Width(), picture.Height()))
            throw std::runtime_error(file + ": a picture of " + std::to_string(picture.Width()) + " x "
                                     + std::to_string(picture.Height())
                                     + " pixels is too large for a frame; give a smaller --size: "
                                     + kFrameSizeRule);
        size = {picture.Width(), picture.Height()};
    }
    return Stretch(std::move(picture), size.Width, size.Height);
}

// Writes the animation of Frames under MaxBytes to File, or says why not (exit code 1).
int WriteWithinSize(const char* command, const std::string& file, const std::vector<TBitmap>& frames,
                    const TAnimationOptions& options, int64_t maxBytes)
{
    const TSizedAnimation sized =
        BuildWithinSize(frames, frames.front().Width(), frames.front().Height(), options, maxBytes);
    if (!sized.Fits) {
        PrintNotKeptUnder(command, file, maxBytes, sized);
        return 1;
    }
    TGIFFileStream stream(file, TFileMode::CreateSafe);
    stream.WriteBuffer(sized.Bytes.data(), sized.Bytes.size());
    stream.Commit();
    std::printf("%s (%d whole encodes, %.1f encodes' work in all)\n",
                KeptUnderText(file, maxBytes, sized, std::min(options.Colors, sized.Choice.Colors)).c_str(),
                sized.WholeEncodes, sized.EncodeCost);
    return 0;
}

// Pictures of a megabyte and more come and go one after another: freed ones stay with the
// process for the next instead of going back to the system, whose fresh pages cost a fault
// each (40 pictures of 640 x 480: 6300 page faults instead of 8400).
void KeepFreedPictureMemory()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

int CmdEncode(const std::vector<std::string>& args)
{
    KeepFreedPictureMemory();
    int64_t maxBytes = 0;
    TAnimationOptions options;
    TCliSize size;  // 0 x 0: the first picture's
    const TCliFlag flags[] = {
        CliFps("--fps", options.Fps),
        CliSwitch("--loop", options.Loop),
        CliSwitch("--reversal", options.Reversal),
        CliSwitch("--hq", options.HighQuality),
        CliSwitch("--rle", options.UseLZW, false),
        CliSize("--size", size),
        CliSwitchInt("--optimize", options.OptimizeForSize, options.OptimizeTolerance, 0,
                     kMaxOptimizeTolerance),
        CliSwitch("--best-colors", options.BestColors),
        TCliFlag{"--dither", false,
                 [&](const std::string&) { options.BestColorsDither = TDitherMethod::FloydSteinberg; }},
        CliByteSize("--max-size", maxBytes),
    };
    const std::vector<std::string> files = ParseCliArgs(args, flags);
    if (files.size() < 2)
        throw TCliUsageError("need OUT.gif and at least one IN.ppm");
    // Dithering belongs to the best-colour reduction: without it the flag would do nothing.
    if (options.BestColorsDither != TDitherMethod::Nearest && !options.BestColors)
        throw TCliUsageError("--dither needs --best-colors");
    try {
        std::vector<uint8_t> buffer;  // each picture's file
        if (!options.OptimizeForSize && maxBytes == 0) {
            // Each picture goes to the encoders as soon as it is read, as while recording: the
            // same bytes, without holding every picture at once.
            std::unique_ptr<TStreamingAnimationWriter> writer;
            for (size_t i = 1; i < files.size(); ++i) {
                TBitmap frame = ReadFrame(files[i], size, buffer);
                if (!writer) {
                    // Reading a picture takes a tenth of encoding it: two waiting keep the
                    // workers fed, and fewer pictures in flight take fewer fresh pages.
                    TStreamingLimits limits;
                    limits.QueueBytes = 2 * size_t(size.Width) * size_t(size.Height) * 3;
                    limits.LowerPriority = false;
                    writer = std::make_unique<TStreamingAnimationWriter>(
                        QFile::decodeName(files.front().c_str()), size.Width, size.Height, options, limits);
                }
                writer->Add(std::move(frame));
            }
            writer->Finish();
            return 0;
        }
        // The optimiser compares each frame with the next, and a size is searched on the whole
        // take: every picture is read first.
        std::vector<TBitmap> frames;
        for (size_t i = 1; i < files.size(); ++i)
            frames.push_back(ReadFrame(files[i], size, buffer));
        if (maxBytes > 0)
            return WriteWithinSize("encode", files.front(), frames, options, maxBytes);
        TGIFFileStream stream(files.front(), TFileMode::CreateSafe);
        BuildAnimation(frames, size.Width, size.Height, options, stream);
        stream.Commit();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pictova-cli encode: error: %s\n", e.what());
        return 1;
    }
}

}  // namespace

// Mistakes in the arguments have always ended encode with exit code 1.
static TCliCommand encodeCmd("encode", kUsage, &CmdEncode, 1);
