#include "Synchronize.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// Static initialisation runs on the thread that starts the program.
const std::thread::id kStartThread = std::this_thread::get_id();

struct TSyncCall {
    const std::function<void()>* Fn = nullptr;
    std::exception_ptr Error;
    bool Done = false;
};

struct TSyncQueue {
    std::mutex Lock;
    std::condition_variable Arrived;   // a call was queued (for CheckSynchronize)
    std::condition_variable Finished;  // a call has run (for its caller)
    std::deque<TSyncCall*> Calls;
};

TSyncQueue& Queue()
{
    static TSyncQueue queue;
    return queue;
}

}  // namespace

bool IsMainThread()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return std::this_thread::get_id() == kStartThread;
}

void Synchronize(const std::function<void()>& fn)
{
    if (IsMainThread()) {
        fn();
        return;
    }
    TSyncQueue& q = Queue();
    TSyncCall call;
    call.Fn = &fn;
    {
        std::lock_guard<std::mutex> guard(q.Lock);
        q.Calls.push_back(&call);
    }
    q.Arrived.notify_all();
    // Wake the main event loop; if the main thread is busy waiting for a
    // thread instead, it runs the call from CheckSynchronize.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { CheckSynchronize(); }, Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(q.Lock);
    q.Finished.wait(lock, [&call] { return call.Done; });
    if (call.Error)
        std::rethrow_exception(call.Error);
}

bool CheckSynchronize(int timeoutMs)
{
    if (!IsMainThread())
        return false;
    TSyncQueue& q = Queue();
    std::unique_lock<std::mutex> lock(q.Lock);
    if (q.Calls.empty() && timeoutMs > 0)
        q.Arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&q] { return !q.Calls.empty(); });
    bool ran = false;
    while (!q.Calls.empty()) {
        TSyncCall* call = q.Calls.front();
        q.Calls.pop_front();
        lock.unlock();
        try {
            (*call->Fn)();
        } catch (...) {
            call->Error = std::current_exception();
        }
        ran = true;
        lock.lock();
        call->Done = true;
        q.Finished.notify_all();
    }
    return ran;
}
