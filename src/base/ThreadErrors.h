#pragma once
// Errors that escape one of the program's own threads. A thread must not end
// by std::terminate, and the user must learn of the error: the thread hands the
// error over, and the main thread's event loop passes it to the handler the
// program installed (the exception report).
//
//   std::thread([] { RunCatchingThreadErrors([] { ...work... }); });
//
// Without an application object or a handler the error is written to the
// standard error stream instead.

#include <QString>
#include <exception>
#include <functional>

// An error taken over from a thread, with the thread it came from.
struct TThreadError {
    std::exception_ptr Error;
    long ThreadId = 0;   // the kernel's ID of the thread (as `ps -L` shows it)
    QString ThreadName;  // its name (pthread_setname_np), e.g. "pictova-rec"

    // "<name> (ID <id>)": how reports name the thread.
    QString Description() const;
};

using TThreadErrorHandler = std::function<void(const TThreadError& error)>;

// Installs the handler that the main thread calls for each handed-over error;
// an empty handler removes it. Returns the previous one.
TThreadErrorHandler SetThreadErrorHandler(TThreadErrorHandler handler);

// Queues `error`, raised on the calling thread, for the main thread's handler
// and returns at once. Does nothing for an empty error.
void HandOverThreadError(std::exception_ptr error);

// Runs `fn`; whatever escapes it is handed over (HandOverThreadError) instead.
void RunCatchingThreadErrors(const std::function<void()>& fn);

// The kernel's ID of the calling thread, and of the program's main thread
// (which is the process ID).
long CurrentThreadId();
long MainThreadId();
