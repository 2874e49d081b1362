#pragma once
// Cameras inside a Flatpak sandbox: /dev/video* is not there, and PipeWire's cameras are
// reached only through the desktop's camera portal (org.freedesktop.portal.Camera): AccessCamera
// asks the user, OpenPipeWireRemote then gives a file descriptor of a PipeWire connection that
// shows the cameras only. The PipeWire device provider (and so the device list, the device
// watcher and every pipewiresrc made from a listed camera) is handed that descriptor.
#include <QString>

#include <chrono>

// True inside a Flatpak sandbox (its runtime puts /.flatpak-info there). The file to look for
// can be given for tests.
bool InsideSandbox(const QString& marker = QStringLiteral("/.flatpak-info"));

// The object path of the portal's answer to a request made with `token` by the connection
// named `uniqueName` (":1.42" gives ".../request/1_42/<token>").
QString PortalRequestPath(const QString& uniqueName, const QString& token);

struct TPortalResult {
    int Fd = -1;    // the PipeWire remote (ours to close), -1 when refused or failed
    QString Error;  // why not, for the user
};

// Asks the portal on the session bus for the cameras: AccessCamera, waiting up to `answerWait`
// for the user's answer, then OpenPipeWireRemote. Needs a Qt application object (the answer
// comes as a D-Bus signal).
TPortalResult OpenCameraPortal(std::chrono::milliseconds answerWait = std::chrono::minutes(2));

// Hands the remote to GStreamer's PipeWire device provider (shared by the process), so that the
// cameras it lists, watches and opens are the portal's. False when the provider is missing.
bool UsePipeWireRemote(int fd);
// The remote handed over (for PipeWire sources made from a listed camera), or -1.
int PipeWireRemote();

// Inside a sandbox: asks the portal and hands its remote over, once per process. Returns the
// error to show (empty when the cameras are reachable, or when not sandboxed).
QString ReachSandboxedCameras();
