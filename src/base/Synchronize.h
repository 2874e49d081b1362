#pragma once
// Calls from worker threads into the main thread, as the windows and the
// camera may only be touched there.
//
// Synchronize(fn): on the main thread runs fn at once; on any other thread
// queues fn for the main thread, wakes its event loop and waits until fn has
// run. An exception thrown by fn is re-thrown in the calling thread.
//
// CheckSynchronize(timeoutMs): on the main thread, runs every queued call;
// waits up to timeoutMs for one to arrive when none is queued. Returns true
// when at least one call ran. The main thread uses it while it waits for a
// thread that may itself be waiting in Synchronize (stopping a painter,
// closing), so neither blocks the other. Elsewhere it does nothing.

#include <functional>

void Synchronize(const std::function<void()>& fn);
bool CheckSynchronize(int timeoutMs = 0);

// True on the program's main thread (the one that started the program, or
// that runs the Qt application object).
bool IsMainThread();
