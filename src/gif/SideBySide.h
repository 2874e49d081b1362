#pragma once
// Work on a document's frames side by side: each frame's bytes depend only on that frame and
// the finished document, so frames can be coded on several threads and written in order.
#include <cstdint>
#include <functional>
#include <vector>

#include "GIFImage.h"

// Runs Job(i) for i in [0, Count) on a few threads (one when not Parallel); the first error
// (in index order) is rethrown once all are done.
void ForEachFrame(int Count, bool Parallel, const std::function<void(int)>& Job);

// The document's own SaveToStream (same bytes), with the frames coded on a few threads when
// Parallel. "Unsupported GIF version" for a document without frames. A frame whose pixels
// were released after it was coded is written from Encoded (its bytes at its index).
void SaveFramesSideBySide(TGIFImage& Doc, TGIFStream& Stream, bool Parallel,
                          const std::vector<std::vector<uint8_t>>& Encoded = {});
