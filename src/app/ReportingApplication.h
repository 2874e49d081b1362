#pragma once
// The program's application object: every error that escapes an event handler, a slot or a
// queued call ends here instead of in Qt (which cannot pass exceptions on) and is reported
// (ExceptionHandling.h).
#include <QApplication>

class TReportingApplication : public QApplication {
    Q_OBJECT
public:
    TReportingApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
