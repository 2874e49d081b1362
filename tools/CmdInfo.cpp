// pictova-cli info FILE: a readable summary of a GIF file as the reader sees it.
#include <cstdio>
#include <exception>
#include <string>
#include <unistd.h>

#include "CliCommand.h"
#include "CliLoad.h"
#include "CliOptions.h"
#include "FileReading.h"
#include "GIFImage.h"

namespace {

// The version as written in the file (the document itself does not keep it).
std::string FileVersion(const std::string& fileName)
{
    // Never waits on a FIFO or reads a device: loading has refused those already.
    int fd = -1;
    // Any failure to open the file gives "?" instead of an error, so the summary is still printed.
    try {
        fd = OpenRegularFile(fileName, kGifFileLimit);
    } catch (const EFileReadError&) {
        return "?";
    }
    // If fdopen fails, no FILE owns the descriptor, so it is closed here; on success, fclose below
    // closes it too.
    std::FILE* f = fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        return "?";
    }
    // Zero-filled, so bytes past a short read are not stale; ten bytes cover a six-byte signature
    // at offset 0 or at offset 4.
    char head[10] = {};
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // got >= at + 6 makes sure all six signature bytes were really read: a 5-byte file gives "?".
    // Masking with 0xDF clears the lower-case bit, so "gif89a" matches as well as "GIF89a", and
    // the text is returned as written.
    for (size_t at : {size_t(0), size_t(4)}) {
        if (got >= at + 6 && (head[at] & 0xDF) == 'G' && (head[at + 1] & 0xDF) == 'I'
            && (head[at + 2] & 0xDF) == 'F')
            return std::string(head + at, 6);
    }
    return "?";
}

// Returns the first Netscape loop block in frame order, scanning each frame's extension list, or
// null when no frame has one; the pointer belongs to image.
const TGIFAppExtNSLoop* FindLoop(const TGIFImage& image)
{
    for (int i = 0; i < image.Images().Count(); ++i) {
        const TGIFExtensionList& exts = image.Images().SubImages(i)->Extensions();
        for (int j = 0; j < exts.Count(); ++j)
            if (auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(exts.Extensions(j)))
                return loop;
    }
    return nullptr;
}

void PrintSummary(const std::string& fileName, TGIFImage& image)
{
    const TGIFHeader& header = image.Header();
    std::printf("file: %s\n", fileName.c_str());
    std::printf("version: %s\n", FileVersion(fileName).c_str());
    std::printf("logical screen: %d x %d, background index %d, aspect ratio %d\n", header.Width(),
                header.Height(), header.BackgroundColorIndex(), header.AspectRatio());
    std::printf("global color table: %d entries\n", header.ColorMap().Count());
    if (const TGIFAppExtNSLoop* loop = FindLoop(image)) {
        if (loop->LoopCount() == 0)
            std::printf("loop count: 0 (forever)\n");
        else
            std::printf("loop count: %d\n", loop->LoopCount());
    } else {
        std::printf("loop count: none (plays once)\n");
    }
    const int count = image.Images().Count();
    std::printf("frames: %d\n", count);
    for (int i = 0; i < count; ++i) {
        TGIFSubImage* frame = image.Images().SubImages(i);
        std::printf("frame %d:", i);
        // Zero width or height is how a frame without pixels shows here, so only its extension
        // count is printed.
        if (frame->Width() == 0 || frame->Height() == 0) {  // read without pixels: the descriptor tells
            std::printf(" no image (%d extensions)\n", frame->Extensions().Count());
            continue;
        }
        std::printf(" at %d,%d size %dx%d interlaced %s local table %d", frame->Left(), frame->Top(),
                    frame->Width(), frame->Height(), frame->GetInterlaced() ? "yes" : "no",
                    frame->ColorMap().Count());
        if (const TGIFGraphicControlExtension* gce = frame->GraphicControlExtension()) {
            std::printf(" delay %d disposal %d transparent ", gce->GetDelay(), gce->GetDisposalBits());
            if (gce->GetTransparent())
                std::printf("%d", gce->GetTransparentColorIndex());
            else
                std::printf("none");
        } else {
            // With no control block, the values printed are the ones a frame without one gets.
            std::printf(" delay 0 disposal 0 transparent none");
        }
        std::printf("\n");
    }
}

int CmdInfo(const std::vector<std::string>& arguments)
{
    const std::vector<std::string> args = ParseCliArgs(arguments, {});
    if (args.size() != 1)
        throw TCliUsageError("want one FILE");
    TGIFImage image;
    image.DecodePixels = false;  // a summary needs no pixels
    // Partial loads still keep what was read: the summary is printed first, then the error is
    // reported with exit code 1.
    const std::string error = LoadReportingWarnings(image, args[0]);
    PrintSummary(args[0], image);
    if (!error.empty()) {
        std::fprintf(stderr, "error: %s\n", DescribeLoadError(args[0], error).c_str());
        return 1;
    }
    return 0;
}

}  // namespace

static TCliCommand infoCmd("info", "FILE", &CmdInfo);
