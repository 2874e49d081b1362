// Errors that escape reach the report: a slot's error through the application object, a
// thread's error handed over to the main thread, a second error while a report is on screen
// in a plain message box, and an error inside the report's own handlers without a loop.
#include "ApplicationSetup.h"
#include "ExceptionDialog.h"
#include "ExceptionHandling.h"
#include "ExceptionLog.h"
#include "MessageService.h"
#include "ReportingApplication.h"
#include "TextAndFileHelpers.h"
#include "ThreadErrors.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QtTest>

#include <stdexcept>
#include <thread>

// A receiver whose slot fails, as an event handler of the program might.
class TFailingReceiver : public QObject {
    Q_OBJECT
public:
    QByteArray Message = "Slot failed!";

public slots:
    void Fail() { throw std::runtime_error(Message.toStdString()); }
};

namespace {

// Runs `receiver`'s failing slot from the event loop, as a signal or a timer would.
void FailInEventLoop(TFailingReceiver& receiver)
{
    QMetaObject::invokeMethod(&receiver, &TFailingReceiver::Fail, Qt::QueuedConnection);
    QCoreApplication::sendPostedEvents(&receiver, QEvent::MetaCall);
}

// What a test reads from each report dialog before the hook closes it.
struct TShownReport {
    QString ShortText;
    QString Details;
};

// The value after `label` on its own line of `text`, e.g. "Main thread ID = ".
QString LineValue(const QString& text, const QString& label)
{
    const QRegularExpression line("^" + QRegularExpression::escape(label) + "(.*)$",
                                  QRegularExpression::MultilineOption);
    return line.match(text).captured(1);
}

}  // namespace

class TestErrorCatch : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    std::vector<TShownReport> FShown;
    std::function<void(TExceptionDialog&)> FInside;  // runs inside the open dialog

private slots:
    void initTestCase()
    {
        QVERIFY(qobject_cast<TReportingApplication*>(QCoreApplication::instance()));
        SetUpApplication();
        QVERIFY(FDir.isValid());
        SetExeFileName(FDir.filePath("pictova"));
        QDir(FDir.path()).mkdir("Lang");  // a portable program folder: the log lies beside it
        InitializeHandler();
        SetExceptionDialogHook([this](TExceptionDialog& dialog) {
            FShown.push_back({dialog.TextMemo->toPlainText(), dialog.DetailsMemo->toPlainText()});
            dialog.accept();
            if (FInside)
                FInside(dialog);
        });
    }
    void cleanupTestCase()
    {
        SetExceptionDialogHook({});
        UnInitializeHandler();
    }
    void init()
    {
        FShown.clear();
        FInside = nullptr;
    }

    void slotErrorReachesTheDialog()
    {
        TFailingReceiver receiver;
        FailInEventLoop(receiver);
        QCOMPARE(FShown.size(), size_t(1));
        QVERIFY(FShown[0].ShortText.endsWith("\n\nSlot failed!."));
        const QString& details = FShown[0].Details;
        QCOMPARE(LineValue(details, "Exception class: "), QString("std::runtime_error"));
        QVERIFY(!LineValue(details, "Exception address: ").isEmpty());
        QVERIFY(!details.contains("Thread: "));
        QCOMPARE(LineValue(details, "Exception thread ID = "), LineValue(details, "Main thread ID = "));
        QVERIFY(details.contains("\nException stack\n"));
        QVERIFY(!ReportShowing());
        // The complete report went to the day's log beside the executable.
        QFile log(ExceptionLogFile(QDate::currentDate()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("Exception message: Slot failed!.\r\n"));
    }

    void threadErrorShowsTheThread()
    {
        std::thread worker([] {
            pthread_setname_np(pthread_self(), "catch-worker");
            RunCatchingThreadErrors([] { throw std::runtime_error("Worker failed"); });
        });
        worker.join();
        QCOMPARE(FShown.size(), size_t(0));  // shown by the main thread, from its event loop
        QCoreApplication::sendPostedEvents();
        QCOMPARE(FShown.size(), size_t(1));
        const QString& details = FShown[0].Details;
        const QString threadId = LineValue(details, "Exception thread ID = ");
        QCOMPARE(LineValue(details, "Thread: "), "catch-worker (ID " + threadId + ")");
        QVERIFY(threadId != LineValue(details, "Main thread ID = "));
        QVERIFY(!details.contains("Exception address: "));
        QVERIFY(FShown[0].ShortText.endsWith("Worker failed."));
    }

    // While a report is on screen, further errors (also one in the report's own handlers) get
    // the plain message box; none opens a second report.
    void errorsWhileAReportShowsGoToAMessageBox()
    {
        TDialogAnswerer answers;
        TFailingReceiver second;
        second.Message = "Second failure";
        FInside = [&second](TExceptionDialog&) {
            QVERIFY(ReportShowing());
            FailInEventLoop(second);
            throw std::logic_error("The hook failed");
        };
        TFailingReceiver first;
        FailInEventLoop(first);
        QCOMPARE(FShown.size(), size_t(1));
        const std::vector<TDialogRequest> boxes = answers.Requests();
        QCOMPARE(boxes.size(), size_t(2));
        QCOMPARE(boxes[0].Text, QString("Second failure."));
        QCOMPARE(boxes[1].Text, QString("The hook failed."));
        for (const TDialogRequest& box : boxes) {
            QCOMPARE(box.Caption, QString("Orvantek Pictova"));
            QCOMPARE(box.Icon, TMsgIcon::Error);
        }
        QVERIFY(!ReportShowing());

        // Afterwards the next error gets its report again.
        FInside = nullptr;
        FailInEventLoop(first);
        QCOMPARE(FShown.size(), size_t(2));
    }
};

int main(int argc, char** argv)
{
    TReportingApplication app(argc, argv);
    TestErrorCatch test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_error_catch.moc"
