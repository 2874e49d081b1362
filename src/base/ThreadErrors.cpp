/*
 * Catches exceptions that escape worker threads and passes each one to a handler on the main
 * thread, tagged with the kernel's thread ID and the thread's name. RunCatchingThreadErrors wraps
 * the work. HandOverThreadError packs the exception and posts a queued call to the application
 * object, and that object's event loop later runs DeliverThreadError. The installed handler is
 * shared state guarded by one mutex: SetThreadErrorHandler swaps it, and delivery copies it under
 * the lock. With no application object or no handler, the error is printed to standard error
 * instead.
 */
#include "ThreadErrors.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>

namespace {

std::mutex& ThreadHandlerLock()
{
    static std::mutex lock;
    return lock;
}

TThreadErrorHandler& ThreadHandler()
{
    static TThreadErrorHandler handler;
    return handler;
}

QString CurrentThreadName()
{
    // If the name cannot be read, the thread name is empty rather than the call failing.
    char name[32] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0)
        return {};
    return QString::fromLocal8Bit(name);
}

// The last resort when nobody can show the error: at least it is not lost.
void PrintThreadError(const TThreadError& error)
{
    QByteArray what = "unknown error";
    try {
        std::rethrow_exception(error.Error);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    std::fprintf(stderr, "Error in thread %s: %s\n", error.Description().toLocal8Bit().constData(),
                 what.constData());
}

// Runs on the main thread.
void DeliverThreadError(const TThreadError& error)
{
    // The handler is copied under the lock and called outside it, so a handler that calls
    // SetThreadErrorHandler does not deadlock on the non-recursive mutex.
    TThreadErrorHandler handler;
    {
        std::lock_guard<std::mutex> guard(ThreadHandlerLock());
        handler = ThreadHandler();
    }
    if (handler)
        handler(error);
    else
        PrintThreadError(error);
}

}  // namespace

QString TThreadError::Description() const
{
    return QStringLiteral("%1 (ID %2)").arg(ThreadName).arg(ThreadId);
}

TThreadErrorHandler SetThreadErrorHandler(TThreadErrorHandler handler)
{
    std::lock_guard<std::mutex> guard(ThreadHandlerLock());
    TThreadErrorHandler previous = std::move(ThreadHandler());
    ThreadHandler() = std::move(handler);
    return previous;
}

void HandOverThreadError(std::exception_ptr error)
{
    if (!error)
        return;
    TThreadError taken{error, CurrentThreadId(), CurrentThreadName()};
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        PrintThreadError(taken);
        return;
    }
    // The lambda holds its own copy of `taken`, and its exception_ptr keeps the exception alive
    // until the main thread runs the call.
    QMetaObject::invokeMethod(
        app, [taken] { DeliverThreadError(taken); }, Qt::QueuedConnection);
}

void RunCatchingThreadErrors(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (...) {
        // Handing over may itself fail (no memory): the thread still ends normally.
        try {
            HandOverThreadError(std::current_exception());
        } catch (...) {
            std::fputs("Error in thread: the error could not be reported\n", stderr);
        }
    }
}

long CurrentThreadId()
{
    return static_cast<long>(gettid());
}

long MainThreadId()
{
    // This relies on the main thread's kernel ID being equal to the process ID.
    return static_cast<long>(getpid());
}
