/*
 * Reaches cameras from inside a Flatpak sandbox by asking the desktop's camera portal over the
 * session D-Bus. OpenCameraPortal subscribes to the Response signal at the expected request path,
 * calls AccessCamera, and runs a local event loop until the answer comes or the wait runs out. It
 * then calls OpenPipeWireRemote and keeps a duplicate of the descriptor it returns.
 * UsePipeWireRemote gives that descriptor to GStreamer's PipeWire device provider and records it
 * in GRemote, which PipeWireRemote later reports. ReachSandboxedCameras runs the whole sequence
 * once per process and caches the error text.
 */
#include "CameraPortal.h"

#include "CameraError.h"

#include <gst/gst.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTimer>
#include <QVariantMap>

#include <unistd.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kCamera = QStringLiteral("org.freedesktop.portal.Camera");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
// Set only by UsePipeWireRemote once the provider accepts the descriptor; nothing here resets it.
int GRemote = -1;  // the portal's PipeWire connection, once handed over

// Receives the portal's Response signal for one request.
class TPortalAnswer : public QObject {
    Q_OBJECT
public:
    // Read only when Arrived is true; a timed-out wait leaves Arrived false, and the caller
    // reports that case separately.
    uint Response = 2;  // 0 granted, 1 cancelled by the user, 2 other end
    bool Arrived = false;
    QEventLoop Loop;

public slots:
    // Stores the portal's code and ends the wait in OpenCameraPortal; the results map is ignored
    // because only the grant decides.
    void OnResponse(uint response, const QVariantMap&)
    {
        Response = response;
        Arrived = true;
        Loop.quit();
    }
};

}  // namespace

bool InsideSandbox(const QString& marker)
{
    return QFile::exists(marker);
}

// Example: ":1.42" loses its leading colon to become "1.42", its dots become underscores to give
// "1_42", and the result is kPath + "/request/1_42/" + token. A name without a colon only has its
// dots replaced.
QString PortalRequestPath(const QString& uniqueName, const QString& token)
{
    QString sender = uniqueName;
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

TPortalResult OpenCameraPortal(std::chrono::milliseconds answerWait)
{
    TPortalResult result;
    // Signal delivery and the QEventLoop wait below need an application object, so without one
    // this fails at once instead of waiting.
    if (!QCoreApplication::instance()) {
        result.Error = QStringLiteral("The camera portal needs the program's event loop");
        return result;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        result.Error =
            QStringLiteral("No session bus to reach the camera portal: ") + bus.lastError().message();
        return result;
    }
    QDBusInterface portal(kService, kPath, kCamera, bus);
    if (!portal.isValid()) {
        result.Error = QStringLiteral("The camera portal is not there: ") + portal.lastError().message();
        return result;
    }
    // Only an explicit false stops here; a property that cannot be read gives an invalid QVariant
    // and the request goes ahead.
    if (const QVariant present = portal.property("IsCameraPresent"); present.isValid() && !present.toBool()) {
        result.Error = QStringLiteral("The camera portal reports no camera");
        return result;
    }

    // Listen before asking: the answer may come before the call returns.
    const QString token = QStringLiteral("pictova%1").arg(QRandomGenerator::global()->generate());
    // Lives on this stack frame; the signal connections made below point at it, and the loop runs
    // and ends within this call.
    TPortalAnswer answer;
    bus.connect(kService, PortalRequestPath(bus.baseService(), token), kRequest, QStringLiteral("Response"),
                &answer, SLOT(OnResponse(uint, QVariantMap)));
    QDBusReply<QDBusObjectPath> asked =
        portal.call(QStringLiteral("AccessCamera"), QVariantMap{{QStringLiteral("handle_token"), token}});
    if (!asked.isValid()) {
        result.Error = QStringLiteral("The camera portal refused the request: ") + asked.error().message();
        return result;
    }
    if (asked.value().path() != PortalRequestPath(bus.baseService(), token))  // an older portal's own path
        bus.connect(kService, asked.value().path(), kRequest, QStringLiteral("Response"), &answer,
                    SLOT(OnResponse(uint, QVariantMap)));
    // When the signal was already delivered during the call, the loop is skipped; otherwise it
    // runs until OnResponse or the single-shot timer quits it.
    if (!answer.Arrived) {
        QTimer::singleShot(answerWait, &answer.Loop, &QEventLoop::quit);
        answer.Loop.exec();
    }
    // There are three outcomes: no signal (timeout), a non-zero code (cancelled or ended
    // otherwise), or 0, which goes on to ask for the remote.
    if (!answer.Arrived || answer.Response != 0) {
        result.Error = answer.Arrived ? QStringLiteral("Access to the camera was not granted")
                                      : QStringLiteral("The camera portal did not answer");
        return result;
    }

    QDBusReply<QDBusUnixFileDescriptor> remote =
        portal.call(QStringLiteral("OpenPipeWireRemote"), QVariantMap{});
    if (!remote.isValid() || !remote.value().isValid()) {
        result.Error =
            QStringLiteral("The camera portal gave no PipeWire connection: ") + remote.error().message();
        return result;
    }
    result.Fd = ::dup(remote.value().fileDescriptor());  // the reply's copy closes with it
    // A failed dup leaves Fd at -1, so callers that test Fd < 0 treat this like a refusal.
    if (result.Fd < 0)
        result.Error = QStringLiteral("The PipeWire connection cannot be kept");
    return result;
}

bool UsePipeWireRemote(int fd)
{
    // Finding the provider factory needs GStreamer initialised first.
    EnsureGstInitialised();
    GstDeviceProviderFactory* factory = gst_device_provider_factory_find("pipewiredeviceprovider");
    if (!factory)
        return false;
    GstDeviceProvider* provider = gst_device_provider_factory_get(factory);
    gst_object_unref(factory);
    if (!provider)
        return false;
    // Only a provider with an "fd" property can take the remote; otherwise this returns false,
    // GRemote stays -1, and the caller keeps ownership of fd.
    const bool hasFd = g_object_class_find_property(G_OBJECT_GET_CLASS(provider), "fd") != nullptr;
    if (hasFd) {
        g_object_set(provider, "fd", fd, nullptr);
        GRemote = fd;
    }
    gst_object_unref(provider);
    return hasFd;
}

int PipeWireRemote()
{
    return GRemote;
}

QString ReachSandboxedCameras()
{
    // These statics make later calls return the first outcome without asking again; outside a
    // sandbox `asked` stays false and the empty error is returned.
    static bool asked = false;
    static QString error;
    if (asked || !InsideSandbox())
        return error;
    asked = true;
    const TPortalResult portal = OpenCameraPortal();
    // A refusal leaves nothing to close. When the provider rejects the descriptor, nothing else
    // holds it, so it is closed here.
    if (portal.Fd < 0) {
        error = portal.Error;
    } else if (!UsePipeWireRemote(portal.Fd)) {
        ::close(portal.Fd);
        error = QStringLiteral("GStreamer's PipeWire elements are missing");
    }
    return error;
}

#include "CameraPortal.moc"
