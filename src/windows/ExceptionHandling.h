#pragma once
// Where errors that escaped end up: the report dialog for the first, a plain message box for
// any that arrive while a report is on screen (also for errors inside the dialog itself, so a
// failing report never loops). The application object (src/app) passes every error that
// escapes an event handler; threads hand theirs over through ThreadErrors.h.
#include <QString>

#include <exception>
#include <functional>

class TExceptionDialog;
struct TThreadError;

// Routes thread errors here and records crashes in the day's log (FatalSignals.h). Call once,
// on the main thread, when the program starts; UnInitializeHandler undoes the first part.
void InitializeHandler();
void UnInitializeHandler();

// An error of the main thread (taken up in a catch block or from anywhere as an
// exception_ptr), and one handed over from a thread. Never throw.
void ExceptionHandler(std::exception_ptr error);
void ExceptionThreadHandler(const TThreadError& error);

// True while a report dialog is shown.
bool ReportShowing();

// Tests: called with each report dialog once its report is complete and logged, while it is
// still open modally; the hook closes it (accept()). Returns the previous hook.
using TExceptionDialogHook = std::function<void(TExceptionDialog& dialog)>;
TExceptionDialogHook SetExceptionDialogHook(TExceptionDialogHook hook);
