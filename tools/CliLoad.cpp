/*
 * Sends reader warnings to stderr, loads a GIF while keeping the frames read before a failure, and
 * caps the reader's frame size and describes it.
 */
#include "CliLoad.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "ComposeLimits.h"
#include "GIFReader.h"

TGIFWarning WarningPrinter(const std::string& path, int* count)
{
    // The path is copied into the handler; count is kept as a pointer, so it must outlive the
    // handler.
    return [path, count](const void*, int, const std::string& message) {
        if (count)
            ++*count;
        std::fprintf(stderr, "warning: %s: %s\n", path.c_str(), message.c_str());
    };
}

std::string LoadReportingWarnings(TGIFImage& image, const std::string& path)
{
    image.OnWarning = WarningPrinter(path);
    try {
        image.LoadFromFile(path);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

void LimitFramesToComposable()
{
    GIFReaderLimits.MaxFramePixels = std::min(GIFReaderLimits.MaxFramePixels, kMaxComposedPixels);
}

std::string DescribeLoadError(const std::string& path, const std::string& error)
{
    std::string text = path + ": " + error;
    // The limit is named only when MaxFramePixels equals kMaxComposedPixels, so a refusal under a
    // lower cap is not given this figure.
    if (error == GIFMsg::kFrameTooLarge && GIFReaderLimits.MaxFramePixels == kMaxComposedPixels)
        text += " (at most 16777216 pixels, e.g. 4096 x 4096)";
    return text;
}
