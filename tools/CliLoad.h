#pragma once
// Reading a GIF for the commands that show what the reader makes of a file.
#include "GIFImage.h"

#include <string>

// The commands' one rule for damaged files: what the reader can recover from (pixel data cut
// short, a frame outside the screen) is a warning, printed as "warning: FILE: ..." while the
// command carries on with what was read, as a viewer shows it; what ends the reading is an
// error, "error: FILE: ...", and exit status 1.

// A reader warning handler printing "warning: PATH: message", counting into `count` if given.
TGIFWarning WarningPrinter(const std::string& path, int* count = nullptr);

// Loads `path` into `image`, printing each reader warning. Returns the error that ended the
// load (empty when none): the frames read before it stay in `image`.
std::string LoadReportingWarnings(TGIFImage& image, const std::string& path);

// Lowers the reader's frame limit to the largest frame the commands compose or write
// (kMaxComposedPixels), so that a larger frame is refused before its pixels are decoded.
void LimitFramesToComposable();

// "FILE: error", with the limit named when the error is the reader's size refusal.
std::string DescribeLoadError(const std::string& path, const std::string& error);
