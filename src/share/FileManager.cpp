/*
 * Shows a file through the FileManager1 ShowItems call on the session bus, and falls back to
 * xdg-open on its folder. The helpers build the URI, the message and the arguments that the two
 * routes need.
 */
#include "FileManager.h"

#include "HelperProgram.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QUrl>

QString FileUri(const QString& path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

QDBusMessage ShowItemsCall(const QString& path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{FileUri(path)} << QString();
    return call;
}

QStringList OpenFolderArguments(const QString& path)
{
    return {QFileInfo(path).absolutePath()};
}

TShowOutcome ShowInFileManager(const QString& path, int waitMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // A blocking call that waits up to waitMs. An error reply, a timeout or a missing service
        // falls through to xdg-open.
        const QDBusMessage reply = bus.call(ShowItemsCall(path), QDBus::Block, waitMs);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return TShowOutcome::ShownByFileManager;
    }
    const THelperRun run = RunHelperProgram(QStringLiteral("xdg-open"), OpenFolderArguments(path), waitMs);
    // An xdg-open still running after the wait counts as opened. A crash, a failed start or a
    // nonzero exit counts as Failed.
    const bool opened = (run.State == THelperRun::TState::Finished && run.ExitCode == 0)
                        || run.State == THelperRun::TState::StillRunning;
    return opened ? TShowOutcome::FolderOpened : TShowOutcome::Failed;
}
