#pragma once
// What encode and optimize say of a file kept under a size (see SizeTarget.h).
#include <cstdint>
#include <cstdio>
#include <string>

#include "ByteSize.h"
#include "SizeTarget.h"

// On stderr, as COMMAND's error: why nothing was written.
inline void PrintNotKeptUnder(const char* command, const std::string& file, int64_t maxBytes,
                              const TSizedAnimation& sized)
{
    std::fprintf(stderr,
                 "pictova-cli %s: error: %s cannot be kept under %s: the smallest file reached is %s "
                 "(tolerance %d, %d colours, %d x %d); nothing written\n",
                 command, file.c_str(), ByteSizeText(maxBytes).c_str(),
                 ByteSizeText(sized.SmallestBytes).c_str(), sized.Choice.Tolerance, sized.Choice.Colors,
                 sized.Width, sized.Height);
}

// "OUT.gif: 3.80 MB (95.1 % of 4.00 MB): tolerance 4, 256 colours, 602 x 451": the file written
// and what was chosen (Colors: the colours the file has at most).
inline std::string KeptUnderText(const std::string& file, int64_t maxBytes, const TSizedAnimation& sized,
                                 int colors)
{
    const int64_t bytes = int64_t(sized.Bytes.size());
    const std::string choice =
        sized.Choice.Optimize ? "tolerance " + std::to_string(sized.Choice.Tolerance) : "not optimised";
    char share[32];
    std::snprintf(share, sizeof share, "%.1f", 100.0 * double(bytes) / double(maxBytes));
    return file + ": " + ByteSizeText(bytes) + " (" + share + " % of " + ByteSizeText(maxBytes)
           + "): " + choice + ", " + std::to_string(colors) + " colours, " + std::to_string(sized.Width)
           + " x " + std::to_string(sized.Height);
}
