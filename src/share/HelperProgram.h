#pragma once
// Starting a desktop helper program (xdg-email, xdg-open) with an argument
// list: no shell ever sees the arguments, so no text the user typed can turn
// into a command. The helper is looked up on PATH.

#include <QString>
#include <QStringList>

struct THelperRun {
    enum class TState {
        Finished,       // ended on its own; ExitCode holds its code
        Crashed,        // ended by a signal
        FailedToStart,  // not found or not executable
        StillRunning    // not done within the wait; it goes on in the background
    };
    TState State = TState::FailedToStart;
    int ExitCode = -1;
    // The first non-empty line the helper wrote to its error output (when it ended within
    // the wait), or why it could not be started: what the user is told of a failure.
    QString FirstErrorLine;
};

// Runs `program` with `arguments` and waits at most `waitMs` milliseconds for
// it to end. Helpers of this kind usually return as soon as the other program
// is up, but some wait until it is closed: such a helper is left running
// (owned by the application object, removed when it ends) instead of being
// killed, and the run counts as StillRunning. Its input is the null device,
// so it never waits for us; its output goes where ours goes, its error output
// is read for FirstErrorLine. Call it on the main thread of a QCoreApplication.
THelperRun RunHelperProgram(const QString& program, const QStringList& arguments, int waitMs);
