// One running copy per executable name: a second process finds the first
// and asks it to come forward.
#include "LangStr.h"
#include "Language.h"
#include "MessageService.h"
#include "SingleInstance.h"
#include "TextAndFileHelpers.h"

#include "TestPrint.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A lock name of its own for every test, so parallel runs never meet.
QString UniqueTitle(const char* tag)
{
    return QStringLiteral("PictovaTest_%1_%2").arg(tag).arg(getpid());
}

// Starts this test binary as a second process in its child mode.
QProcess* StartChild(const QString& title, bool hold, bool record = false)
{
    auto* p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PICTOVA_INSTANCE_CHILD", title);
    if (hold)
        env.insert("PICTOVA_INSTANCE_HOLD", "1");
    if (record)
        env.insert("PICTOVA_INSTANCE_RECORD", "1");
    p->setProcessEnvironment(env);
    p->setProgram(QCoreApplication::applicationFilePath());
    p->start();
    return p;
}

// A child that has not answered within this time hangs: it is killed and its
// missing answer fails the test.
constexpr int kChildDeadlineMs = 20000;

// Runs the event loop (so the first instance can answer) until the child ends.
QString FinishChild(QProcess* p)
{
    QElapsedTimer clock;
    clock.start();
    while (p->state() != QProcess::NotRunning && clock.elapsed() < kChildDeadlineMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        p->waitForFinished(20);
    }
    if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(1000);
    }
    const QString out = QString::fromUtf8(p->readAllStandardOutput()).trimmed();
    delete p;
    return out;
}

QString FirstLine(QProcess* p)
{
    QElapsedTimer clock;
    clock.start();
    while (!p->canReadLine() && p->state() != QProcess::NotRunning && clock.elapsed() < kChildDeadlineMs)
        p->waitForReadyRead(1000);
    return QString::fromUtf8(p->readLine()).trimmed();
}

}  // namespace

TEST(SingleInstance, DefaultTitleFromExecutableName)
{
    struct Case {
        const char* Path;
        const char* Title;
    };
    const Case cases[] = {
        {"/usr/bin/pictova", "pictova"},
        {"/x/PICTOVA.bin.exe", "Pictova"},
        {"/x/MyCopy", "Mycopy"},
        {"C:\\Apps\\Pictova.exe", "Pictova"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultAppTitle(c.Path), QString(c.Title)) << c.Path;
}

TEST(SingleInstance, SecondStartAsksTheFirstToComeForward)
{
    const QString title = UniqueTitle("second");
    ASSERT_TRUE(TakeFirstInstanceLock(title));
    EXPECT_TRUE(IsFirstInstance());
    EXPECT_TRUE(TakeFirstInstanceLock(title));  // asking again gives the same outcome

    int requests = 0;
    SetActivationHandler([&] { ++requests; });
    const QString out = FinishChild(StartChild(title, false));
    EXPECT_EQ(out, "not first\nactivated");
    EXPECT_EQ(requests, 1);

    // Another executable name is another program: it runs beside us.
    EXPECT_EQ(FinishChild(StartChild(title + "Copy", false)), "first");
    EXPECT_EQ(requests, 1);

    SetActivationHandler({});
    ReleaseFirstInstanceLock();
    EXPECT_FALSE(IsFirstInstance());
}

// The menu's Record action while the program runs: the running copy comes forward and then
// records; a plain second start only brings it forward.
TEST(SingleInstance, SecondStartWithRecordHasTheFirstRecord)
{
    const QString title = UniqueTitle("record");
    ASSERT_TRUE(TakeFirstInstanceLock(title));
    QStringList calls;
    SetActivationHandler([&] { calls << "forward"; });
    SetRecordHandler([&] { calls << "record"; });
    EXPECT_EQ(FinishChild(StartChild(title, false, true)), "not first\nactivated");
    EXPECT_EQ(calls, QStringList({"forward", "record"}));
    EXPECT_EQ(FinishChild(StartChild(title, false)), "not first\nactivated");
    EXPECT_EQ(calls, QStringList({"forward", "record", "forward"}));
    SetActivationHandler({});
    SetRecordHandler({});
    ReleaseFirstInstanceLock();
}

TEST(SingleInstance, MinimisedWindowIsRestoredAndOthersRaised)
{
    const QString title = UniqueTitle("restore");
    ASSERT_TRUE(TakeFirstInstanceLock(title));
    QWidget window;
    window.setWindowTitle("Orvantek Pictova");
    window.showMinimized();
    SetActivationWindow(&window);
    ASSERT_TRUE(window.windowState() & Qt::WindowMinimized);
    EXPECT_EQ(FinishChild(StartChild(title, false)), "not first\nactivated");
    EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(window.isVisible());
    SetActivationWindow(nullptr);
    ReleaseFirstInstanceLock();
}

TEST(SingleInstance, LockOfAProcessThatDiedDoesNotBlock)
{
    const QString title = UniqueTitle("crash");
    QProcess* holder = StartChild(title, true);
    ASSERT_EQ(FirstLine(holder), "first");
    // While it runs we are the second instance...
    EXPECT_EQ(FinishChild(StartChild(title, false)), "not first\nactivated");
    // ...and once it is killed, its lock no longer counts.
    holder->kill();
    holder->waitForFinished(-1);
    delete holder;
    EXPECT_TRUE(TakeFirstInstanceLock(title));
    EXPECT_EQ(FinishChild(StartChild(title, false)), "not first\nactivated");
    ReleaseFirstInstanceLock();
}

// The warning speaks the language loaded before the check: English built in, Indonesian
// from the shipped file.
TEST(SingleInstance, SecondInstanceWarnsInTheLoadedLanguage)
{
    const QString title = UniqueTitle("warn");
    QProcess* holder = StartChild(title, true);
    ASSERT_EQ(FirstLine(holder), "first");
    TDialogAnswerer answers;
    ResetStrings();
    EXPECT_FALSE(EnsureFirstInstance(title));
    SetExeFileName(qEnvironmentVariable("PICTOVA_BIN_DIR") + "/pictova");
    EXPECT_EQ(LoadLanguage("Indonesia").Kind, TLanguageNotice::TKind::None);
    EXPECT_FALSE(EnsureFirstInstance(title));
    ResetStrings();
    SetExeFileName({});
    const auto requests = answers.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Caption, "Warning");
    EXPECT_EQ(requests[0].Text, "Another instance is running!");
    EXPECT_EQ(requests[0].Icon, TMsgIcon::Warning);
    EXPECT_EQ(requests[1].Caption, "Peringatan");
    EXPECT_EQ(requests[1].Text, "Salinan lain program ini sedang berjalan!");
    holder->kill();
    holder->waitForFinished(-1);
    delete holder;
    ReleaseFirstInstanceLock();
}

TEST(SingleInstance, DeepRuntimeFolderStillReachesTheFirst)
{
    // Socket paths have a length limit; a runtime folder this deep exceeds it.
    QTemporaryDir base;
    const QString deep = base.path() + "/" + QString(60, 'r') + "/" + QString(60, 'u');
    ASSERT_TRUE(QDir().mkpath(deep));
    QFile::setPermissions(deep, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(deep));

    const QString title = UniqueTitle("deep");
    ASSERT_TRUE(TakeFirstInstanceLock(title));
    EXPECT_TRUE(QFile::exists(deep + "/PREVINST:" + title + ".lock"));
    int requests = 0;
    SetActivationHandler([&] { ++requests; });
    EXPECT_EQ(FinishChild(StartChild(title, false)), "not first\nactivated");
    EXPECT_EQ(requests, 1);
    SetActivationHandler({});
    ReleaseFirstInstanceLock();
    qputenv("XDG_RUNTIME_DIR", saved);
}
