#include "CliLoad.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "ComposeLimits.h"
#include "GIFReader.h"

std::string LoadReportingWarnings(TGIFImage& image, const std::string& path)
{
    image.OnWarning = [](const void*, int, const std::string& message) {
        std::fprintf(stderr, "warning: %s\n", message.c_str());
    };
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
    if (error == GIFMsg::FrameTooLarge && GIFReaderLimits.MaxFramePixels == kMaxComposedPixels)
        text += " (at most 16777216 pixels, e.g. 4096 x 4096)";
    return text;
}
