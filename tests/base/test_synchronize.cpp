// Calls from worker threads into the main thread.
#include "Synchronize.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace {
// A worker that does not finish within this time has hung: the test fails instead of waiting forever.
constexpr auto kDeadline = std::chrono::seconds(10);
}  // namespace

TEST(Synchronize, WorkerCallsRunOnTheMainThread)
{
    ASSERT_TRUE(IsMainThread());
    std::atomic<int> ranOnMain{0};
    std::atomic<bool> done{false};
    std::exception_ptr caught;
    std::thread worker([&] {
        EXPECT_FALSE(IsMainThread());
        for (int i = 0; i < 5; ++i)
            Synchronize([&] { ranOnMain += IsMainThread() ? 1 : 0; });
        try {
            Synchronize([] { throw std::runtime_error("from the main thread"); });
        } catch (...) {
            caught = std::current_exception();
        }
        done = true;
    });
    // The main thread waits for the worker the way closing does.
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (!done && std::chrono::steady_clock::now() < deadline)
        CheckSynchronize(100);
    ASSERT_TRUE(done) << "the worker's calls were not run";
    worker.join();
    EXPECT_EQ(ranOnMain, 5);
    ASSERT_TRUE(caught);
    try {
        std::rethrow_exception(caught);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "from the main thread");
    }
    EXPECT_FALSE(CheckSynchronize(0));
}

TEST(Synchronize, EventLoopRunsPendingCalls)
{
    std::atomic<bool> done{false};
    int value = 0;
    std::thread worker([&] {
        Synchronize([&] { value = 42; });
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (!done && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    ASSERT_TRUE(done) << "the event loop did not run the worker's call";
    worker.join();
    EXPECT_EQ(value, 42);
}
