// Frames coded in parallel.
#include "ParallelFrames.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

void ForEachFrame(int count, bool parallel, const std::function<void(int)>& job)
{
    // There is one slot per frame, so errors are kept by index and rethrown lowest index first.
    std::vector<std::exception_ptr> errors(size_t(std::max(count, 0)));
    std::atomic<int> next{0};
    auto work = [&] {
        // The atomic counter hands each index to exactly one worker.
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
    // The calling thread also runs work, so only min(workers, count) - 1 extra threads are
    // started, and none for zero or one frame.
    for (int t = 1; t < std::min(workers, count); ++t)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
    for (const std::exception_ptr& e : errors)
        if (e)
            std::rethrow_exception(e);
}
