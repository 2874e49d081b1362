#pragma once
// Reading a GIF for the commands that show what the reader makes of a file.
#include "GIFImage.h"

#include <string>

// Loads `path` into `image`, printing each reader warning to stderr as
// "warning: ...". Returns the error that ended the load (empty when none): the
// frames read before it stay in `image`.
std::string LoadReportingWarnings(TGIFImage& image, const std::string& path);
