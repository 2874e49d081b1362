#pragma once
// Work on a document's frames in parallel: each frame's bytes depend only on that frame and the
// finished document, so frames can be coded on several threads and written in order.
#include <functional>

// Runs Job(i) for i in [0, count) on a few threads (one when not parallel); the first error
// (in index order) is rethrown once all are done.
void ForEachFrame(int count, bool parallel, const std::function<void(int)>& job);
