#pragma once
// Writing a document with its frames coded in parallel. The rest of the writing code lives in
// GIFWriter.cpp as the SaveToStream members of the document classes.
#include <cstdint>
#include <vector>

#include "GIFTypes.h"

class TGIFImage;

// The document's own SaveToStream (same bytes), with the frames coded on a few threads when
// parallel. "Unsupported GIF version" for a document without frames. A frame whose pixels
// were released after it was coded is written from Encoded (its bytes at its index).
void SaveFramesInParallel(TGIFImage& doc, TGIFStream& stream, bool parallel,
                          const std::vector<std::vector<uint8_t>>& encoded = {});
