/*
 * Wraps each event delivery in a try block; any exception escaping a handler goes to
 * ExceptionHandler and the event counts as unhandled.
 */
#include "ReportingApplication.h"

#include "ExceptionHandling.h"

TReportingApplication::TReportingApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool TReportingApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ExceptionHandler(std::current_exception());
        return false;
    }
}
