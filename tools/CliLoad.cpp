#include "CliLoad.h"

#include <cstdio>
#include <exception>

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
