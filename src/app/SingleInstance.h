#pragma once
// One running copy per user and per executable name.
//
// The lock is named "PREVINST:" + the title the program has before it sets
// its own: the executable's file name without folder, cut at its first ".",
// every letter after the first in lower case. It is a lock file in the
// user's runtime folder (XDG_RUNTIME_DIR), held for the life of the process;
// a lock left by a process that died no longer blocks. Beside it a local
// socket of the same name lets a second start ask the first to come forward.

#include <QString>
#include <functional>

class QWidget;

// "pictova" for /usr/bin/pictova, "Pictova" for /x/PICTOVA.bin.exe.
QString DefaultAppTitle(const QString& exePath);

// Takes the lock (once; later calls return the first outcome). `title`
// defaults to DefaultAppTitle(ParamStr(0)). Returns IsFirstInstance().
bool TakeFirstInstanceLock(const QString& title = {});

// True when this process holds the lock. False when another process holds
// it, when the lock could not be created, or before TakeFirstInstanceLock.
bool IsFirstInstance();

// What a second start asks of the first: to come forward, or also to record
// (the desktop entry's "Record" action, `pictova --record`).
enum class TInstanceRequest { Activate, Record };

// In a second instance: asks the first to come forward (restore if
// minimised, raise, activate) and, for Record, to start a recording.
// Returns true when the first instance took the request.
bool ActivateFirstInstance(TInstanceRequest request = TInstanceRequest::Activate);

// In the first instance: what to do on a request from a second start. By
// default the window set by SetActivationWindow (else the active or first
// visible top-level window) is restored when minimised, else raised and
// activated. The handler runs on the main thread.
void SetActivationHandler(std::function<void()> handler);
void SetActivationWindow(QWidget* window);
// What the first instance does after coming forward on a Record request.
void SetRecordHandler(std::function<void()> handler);

// Releases the lock and the socket (also done at process end).
void ReleaseFirstInstanceLock();

// The start-up rule: when this is not the first instance, shows
// ErrAnotherInstance ("Another instance is running!", caption WarnCap
// "Warning", warning icon) in the loaded language, asks the first to come
// forward and returns false; otherwise returns true. A Record request that
// the first instance takes shows no warning.
bool EnsureFirstInstance(const QString& title = {}, TInstanceRequest request = TInstanceRequest::Activate);
