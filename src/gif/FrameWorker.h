#pragma once
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

// One job at a time on a thread of its own: Start hands a job over, Wait waits for it to end
// and passes on what it threw. Destroying the worker waits for a running job.
class TFrameWorker {
public:
    TFrameWorker()
        : FThread([this] { Run(); })
    {
    }
    TFrameWorker(const TFrameWorker&) = delete;
    TFrameWorker& operator=(const TFrameWorker&) = delete;
    ~TFrameWorker()
    {
        {
            std::lock_guard<std::mutex> lock(FLock);
            FQuit = true;
        }
        FChanged.notify_all();
        FThread.join();
    }
    void Start(std::function<void()> job)
    {
        {
            std::lock_guard<std::mutex> lock(FLock);
            FJob = std::move(job);
            FBusy = true;
        }
        FChanged.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(FLock);
        FChanged.wait(lock, [&] { return !FBusy; });
        if (FError)
            std::rethrow_exception(std::exchange(FError, nullptr));
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(FLock);
        for (;;) {
            FChanged.wait(lock, [&] { return FQuit || FJob; });
            if (FQuit)
                return;
            std::function<void()> job = std::move(FJob);
            FJob = nullptr;
            lock.unlock();
            std::exception_ptr error;
            try {
                job();
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            FError = error;
            FBusy = false;
            FChanged.notify_all();
        }
    }

    std::mutex FLock;
    std::condition_variable FChanged;
    std::function<void()> FJob;
    bool FBusy = false, FQuit = false;
    std::exception_ptr FError;
    std::thread FThread;  // last: started once the rest is ready
};
