// Frames coded side by side.
#include "SideBySide.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

// Indices are handed out through one shared atomic counter, so each index runs exactly once, on
// whichever thread claims it first; the calling thread works as one of the workers.
void ForEachFrame(int count, bool parallel, const std::function<void(int)>& job)
{
    // One slot per index, so the rethrow below picks the lowest failing index whatever the thread
    // timing; a negative count gives no slots.
    std::vector<std::exception_ptr> errors(size_t(std::max(count, 0)));
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i = next++; i < count; i = next++) {
            try {
                job(i);
            } catch (...) {
                errors[size_t(i)] = std::current_exception();
            }
        }
    };
    // hardware_concurrency may report 0, so the count is clamped to between 1 and 8.
    const int workers = parallel ? std::clamp(int(std::thread::hardware_concurrency()), 1, 8) : 1;
    std::vector<std::thread> threads;
    // The calling thread is the first worker, so at most count - 1 more are started; for example,
    // 3 frames and 8 workers start 2 threads.
    for (int t = 1; t < std::min(workers, count); ++t)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
    // Checked only after every thread has joined, so no job is still running when the error
    // escapes.
    for (const std::exception_ptr& e : errors)
        if (e)
            std::rethrow_exception(e);
}

// Each frame's bytes depend only on that frame and the finished document, so the file is the
// same as the document's own SaveToStream gives.
void SaveFramesSideBySide(TGIFImage& doc, TGIFStream& stream, bool parallel,
                          const std::vector<std::vector<uint8_t>>& encoded)
{
    if (doc.GetVersion() == gvUnknown)
        throw GIFException(GIFMsg::UnsupportedVersion);
    doc.Header().SaveToStream(stream);
    const int n = doc.Images().Count();
    auto saved = [&](int i) {
        // A frame is taken from Encoded only when bytes are there for its index and its own pixels
        // are gone.
        return size_t(i) < encoded.size() && !encoded[size_t(i)].empty() && doc.Images().SubImages(i)->GetEmpty();
    };
    // Each frame writes into its own stream, so the threads share no output.
    std::vector<TGIFMemoryStream> parts(static_cast<size_t>(n));
    ForEachFrame(n, parallel, [&](int i) {
        if (!saved(i))
            doc.Images().SubImages(i)->SaveToStream(parts[size_t(i)]);
    });
    // The parts are written serially in index order, so the file does not depend on which thread
    // coded what.
    for (int i = 0; i < n; ++i) {
        const std::vector<uint8_t>& bytes = saved(i) ? encoded[size_t(i)] : parts[size_t(i)].Data();
        stream.WriteBuffer(bytes.data(), bytes.size());
    }
    TGIFTrailer trailer(&doc);
    trailer.SaveToStream(stream);
}

