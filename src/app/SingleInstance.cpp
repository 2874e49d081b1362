/*
 * Keeps one running copy per user and title with a QLockFile in the runtime folder and a
 * QLocalServer beside it. TakeFirstInstanceLock derives both paths, tries the lock once without
 * waiting, and only the process that wins it starts the server. All of this sits in one
 * function-local TInstanceState shared by every function here. A later copy uses
 * ActivateFirstInstance to connect, send one line (activate or record) and wait for an
 * acknowledgement line. The server acknowledges first, then runs the activation handler or the
 * default raise, then the record handler for a record line. ReleaseFirstInstanceLock tears down
 * the server and the lock and resets the state so the lock can be taken again.
 */
#include "SingleInstance.h"

#include "LangStr.h"
#include "MessageService.h"
#include "TextAndFileHelpers.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMainWindow>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>
#include <memory>
#include <unistd.h>

namespace {

// Requests and the reply are whole lines ending in a newline; the server compares complete lines,
// so any other text gets a disconnect and no acknowledgement.
const QByteArray kActivate = "ACTIVATE\n";
const QByteArray kRecord = "RECORD\n";
const QByteArray kAck = "OK\n";

struct TInstanceState {
    // Taken records that TakeFirstInstanceLock has run; First is its outcome, which later calls
    // return without trying again.
    bool Taken = false;
    bool First = false;
    QString Path;    // runtime folder + "/PREVINST:" + title (+ ".lock": the lock)
    QString Socket;  // where the first instance listens (SocketPathFor)
    std::unique_ptr<QLockFile> Lock;
    // The QPointer turns null if the server is destroyed with its parent, so
    // ReleaseFirstInstanceLock deletes it at most once.
    QPointer<QLocalServer> Server;
    std::function<void()> Handler;
    std::function<void()> RecordHandler;
    QPointer<QWidget> Window;
};

// A function-local static is built on first use, so the state exists before any caller needs it,
// whatever the static initialisation order.
TInstanceState& State()
{
    static TInstanceState state;
    return state;
}

QString RuntimeDir()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    return dir;
}

// Local socket paths are limited to about 108 bytes. A deep runtime folder
// gets a short private folder of this user instead, named by a hash.
QString SocketPathFor(const QString& path)
{
    // Example: a 100-byte path is used as it is; a 101-byte path becomes the per-uid temp folder
    // plus "PREVINST-" and the first 20 hex digits of its SHA-1, which every copy computes
    // identically from the same path.
    if (QFile::encodeName(path).size() <= 100)
        return path;
    const QString dir = QDir::tempPath() + QStringLiteral("/pictova-%1").arg(getuid());
    QDir().mkpath(dir);
    // The owner-only permissions are set on each call, also when the folder already existed.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray hash =
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(20);
    return dir + QStringLiteral("/PREVINST-") + QString::fromLatin1(hash);
}

// Picks the window set by SetActivationWindow, else the active window, else the first visible
// QMainWindow among the top-levels, else the first visible top-level of any kind; returns null
// when none is visible.
QWidget* ActivationTarget()
{
    TInstanceState& s = State();
    if (s.Window)
        return s.Window;
    if (QWidget* w = QApplication::activeWindow())
        return w;
    QWidget* firstVisible = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isWindow() || w->isHidden())
            continue;
        if (qobject_cast<QMainWindow*>(w))
            return w;
        if (!firstVisible)
            firstVisible = w;
    }
    return firstVisible;
}

void DefaultActivation()
{
    QWidget* w = ActivationTarget();
    if (!w)
        return;
    // A minimised window is only restored and shown; it is not raised or activated in this call.
    if (w->windowState() & Qt::WindowMinimized) {
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        w->show();
        return;
    }
    // A modal dialog of the first instance comes to the top rather than the
    // window beneath it.
    QWidget* top = QApplication::activeModalWidget();
    if (!top || top == w || !top->isVisible() || !top->isEnabled())
        top = w;
    top->raise();
    top->activateWindow();
}

// The activation step (custom or default) always runs first; record is true only for a record
// line, and then the record handler runs if one is set.
void OnActivationRequest(bool record)
{
    TInstanceState& s = State();
    if (s.Handler)
        s.Handler();
    else
        DefaultActivation();
    if (record && s.RecordHandler)
        s.RecordHandler();
}

void StartServer()
{
    TInstanceState& s = State();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;                            // nothing to activate without an application object
    QLocalServer::removeServer(s.Socket);  // a socket left by a process that died
    auto* server = new QLocalServer(app);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // On failure the process still holds the lock but has no server, so later copies time out in
    // ActivateFirstInstance and get false.
    if (!server->listen(s.Socket)) {
        delete server;
        return;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket* sock = server->nextPendingConnection()) {
            QObject::connect(sock, &QLocalSocket::disconnected, sock, &QObject::deleteLater);
            QObject::connect(sock, &QLocalSocket::readyRead, sock, [sock] {
                // A partial line waits for the next readyRead; once a whole line arrives the
                // socket is disconnected whatever it said, so each connection carries one request.
                if (!sock->canReadLine())
                    return;
                const QByteArray line = sock->readLine();
                if (line == kActivate || line == kRecord) {
                    // The reply is flushed before the handler runs, so it leaves before a possibly
                    // long handler blocks the event loop.
                    sock->write(kAck);
                    sock->flush();
                    OnActivationRequest(line == kRecord);
                }
                sock->disconnectFromServer();
            });
        }
    });
    s.Server = server;
}

}  // namespace

// Example: "/opt/x/SNAP.tar.gz" gives "SNAP", cut at the first dot, then "Snap"; a one-letter or
// empty name is returned unchanged.
QString DefaultAppTitle(const QString& exePath)
{
    QString name = ExtractFileName(exePath);
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

bool TakeFirstInstanceLock(const QString& title)
{
    TInstanceState& s = State();
    // A repeat call returns the first outcome, even when it passes a different title.
    if (s.Taken)
        return s.First;
    s.Taken = true;
    QString t = title.isEmpty() ? DefaultAppTitle(ParamStr(0)) : title;
    // A '/' in the title would add a folder level to the lock path, so it becomes '_'.
    t.replace(u'/', u'_');
    s.Path = RuntimeDir() + QStringLiteral("/PREVINST:") + t;
    s.Socket = SocketPathFor(s.Path);
    s.Lock = std::make_unique<QLockFile>(s.Path + QStringLiteral(".lock"));
    // Never stale by age: only a lock whose process is gone is taken over.
    s.Lock->setStaleLockTime(0);
    // tryLock(0) does not wait; it fails both when another live process holds the lock and when
    // the lock file cannot be created.
    s.First = s.Lock->tryLock(0);
    if (s.First)
        StartServer();
    return s.First;
}

bool IsFirstInstance()
{
    return State().First;
}

bool ActivateFirstInstance(TInstanceRequest request)
{
    TInstanceState& s = State();
    // Only a process that took part and lost asks; the first copy, or one that never called
    // TakeFirstInstanceLock, gets false at once.
    if (!s.Taken || s.First)
        return false;
    // The first copy may have the lock a moment before it listens.
    QElapsedTimer timer;
    timer.start();
    QLocalSocket sock;
    // Each attempt waits up to 1 s and then pauses 50 ms; the first failed attempt that ends past
    // 3 s gives up, so the wait lasts at most about 4 s.
    for (;;) {
        sock.connectToServer(s.Socket);
        if (sock.waitForConnected(1000))
            break;
        if (timer.elapsed() > 3000)
            return false;
        QThread::msleep(50);
    }
    sock.write(request == TInstanceRequest::Record ? kRecord : kActivate);
    if (!sock.waitForBytesWritten(3000))
        return false;
    // Reads until a whole line has arrived; each wait allows 5 s without new data.
    while (!sock.canReadLine()) {
        if (!sock.waitForReadyRead(5000))
            return false;
    }
    // Only an exact acknowledgement line counts as taken.
    const bool ok = sock.readLine() == kAck;
    sock.disconnectFromServer();
    return ok;
}

void SetActivationHandler(std::function<void()> handler)
{
    State().Handler = std::move(handler);
}

void SetRecordHandler(std::function<void()> handler)
{
    State().RecordHandler = std::move(handler);
}

void SetActivationWindow(QWidget* window)
{
    State().Window = window;
}

// Deletes the server at once rather than leaving it to the application, then clears Taken and
// First so TakeFirstInstanceLock can run again; the handlers and the window stay set.
void ReleaseFirstInstanceLock()
{
    TInstanceState& s = State();
    if (s.Server) {
        s.Server->close();
        delete s.Server.data();
    }
    if (s.Lock)
        s.Lock->unlock();
    s.Lock.reset();
    s.Taken = false;
    s.First = false;
}

bool EnsureFirstInstance(const QString& title, TInstanceRequest request)
{
    if (TakeFirstInstanceLock(title))
        return true;
    // The menu's "Record" while the program runs: the running copy records, nothing to warn of.
    if (request == TInstanceRequest::Record && ActivateFirstInstance(request))
        return false;
    // In the language the caller has loaded (the English defaults when none is).
    ShowMessageBox(nullptr, Str(TStrId::WarnCap), Str(TStrId::ErrAnotherInstance), TMsgIcon::Warning,
                   TMsgButtons::Ok);
    // A failed record request also ends here, so the user is warned and the first copy is only
    // asked to come forward; false is returned whether or not it answers.
    ActivateFirstInstance();
    return false;
}
