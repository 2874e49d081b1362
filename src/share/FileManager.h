#pragma once
// Showing a file selected in the user's file manager: the freedesktop
// org.freedesktop.FileManager1.ShowItems call on the session bus, and when
// there is no bus or no file manager answering it, the file's folder opened
// with the desktop's handler for folders (xdg-open).
//
// The fallback is xdg-open started with an argument list rather than
// QDesktopServices::openUrl: that is Qt GUI, and this library stays on Qt
// Core and Qt D-Bus so that the command-line tool can use it. xdg-open is
// what QDesktopServices runs on a desktop without a GUI platform service anyway.

#include <QDBusMessage>
#include <QString>
#include <QStringList>

// The file:// URI of `path`, made absolute, every character that needs it
// percent-encoded ("/tmp/a b#1.gif" -> "file:///tmp/a%20b%231.gif").
QString FileUri(const QString& path);

// The ShowItems method call for `path`: service, object and interface
// org.freedesktop.FileManager1 (object /org/freedesktop/FileManager1),
// arguments (["<file URI>"], "") -- the URIs and an empty start-up id.
QDBusMessage ShowItemsCall(const QString& path);

// The arguments for xdg-open: the absolute path of the folder that holds
// `path`. It starts with "/", so it can never be taken for an option.
QStringList OpenFolderArguments(const QString& path);

enum class TShowOutcome {
    ShownByFileManager,  // the file manager took the ShowItems call
    FolderOpened,        // no file manager on the bus; xdg-open opened the folder
    Failed               // neither worked
};

// Shows `path` selected, or its folder. Nothing is reported to the user when
// it fails; the outcome is returned. Waits at most `waitMs` for the bus and
// again for xdg-open (which is left running when it takes longer).
TShowOutcome ShowInFileManager(const QString& path, int waitMs = 10000);
