/*
 * Routes each error that escapes to a single report at a time. TakeUp builds the error's facts and
 * opens a modal TExceptionDialog for the first one. Any error that arrives while that dialog is
 * open only gets a plain message box. gReportShowing is the shared flag between these paths. The
 * optional test hook is attached to a dialog's DetailsComplete signal.
 */
#include "ExceptionHandling.h"

#include "ExceptionDialog.h"
#include "MessageService.h"
#include "ProgramLog.h"
#include "ThreadErrors.h"

#include <QApplication>

#include <cstdio>
#include <memory>

namespace {

bool gReportShowing = false;

// A function-local static, so the hook exists before any caller first needs it.
TExceptionDialogHook& DialogHook()
{
    static TExceptionDialogHook hook;
    return hook;
}

// The message box errors get while a report is on screen: the message (or class name) under
// the program's title.
void ShowPlainError(const TErrorFacts& error)
{
    QString text = ErrorMessageText(error);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ShowMessageBox(QApplication::activeWindow(), QString::fromLatin1(kApplicationTitle), text,
                   TMsgIcon::Error);
}

void ShowException(const TErrorFacts& error)
{
    auto dialog = std::make_unique<TExceptionDialog>();
    dialog->SetError(error, QApplication::focusWidget());
    // The hook is checked when the dialog is made and again when the signal fires, because
    // SetExceptionDialogHook may replace or clear it while the dialog runs.
    if (DialogHook())
        QObject::connect(dialog.get(), &TExceptionDialog::DetailsComplete, dialog.get(), [d = dialog.get()] {
            if (DialogHook())
                DialogHook()(*d);
        });
    // The call is modal, and the unique_ptr destroys the dialog once exec returns.
    dialog->exec();
}

// One report at a time; whatever goes wrong here ends here.
void TakeUp(const std::function<TErrorFacts()>& describe)
{
    try {
        // describe() runs inside the try, so an error raised while describing the error is caught
        // below as well.
        const TErrorFacts error = describe();
        if (gReportShowing) {
            ShowPlainError(error);
            return;
        }
        gReportShowing = true;
        // The destructor clears the flag however ShowException ends, including by throwing.
        struct TReset {
            ~TReset() { gReportShowing = false; }
        } reset;
        ShowException(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "The error report failed: %s\n", e.what());
    } catch (...) {
        std::fputs("The error report failed\n", stderr);
    }
}

}  // namespace

void InitializeHandler()
{
    SetThreadErrorHandler(ExceptionThreadHandler);
    LogFatalSignals();
}

void UnInitializeHandler()
{
    SetThreadErrorHandler({});
}

void ExceptionHandler(std::exception_ptr error)
{
    if (!error)
        return;
    // The lambda captures by reference; that holds because TakeUp calls it before this function
    // returns.
    TakeUp([&error] { return DescribeError(error); });
}

void ExceptionThreadHandler(const TThreadError& error)
{
    if (!error.Error)
        return;
    TakeUp([&error] { return DescribeThreadError(error); });
}

bool ReportShowing()
{
    return gReportShowing;
}

TExceptionDialogHook SetExceptionDialogHook(TExceptionDialogHook hook)
{
    TExceptionDialogHook previous = std::move(DialogHook());
    DialogHook() = std::move(hook);
    return previous;
}
