#pragma once
// Hears cameras come and go: GStreamer's device monitor (Video4Linux through udev, PipeWire
// through its daemon), one for the process, started with the first watcher, reports each
// change to every watcher alive. Event-driven: nothing polls while no camera is there.
#include <QString>

#include <functional>

typedef struct _GstDeviceMonitor GstDeviceMonitor;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

enum class TDeviceChange { Added, Removed };

struct TDeviceEvent {
    TDeviceChange Change = TDeviceChange::Added;
    QString Id;  // as TCaptureDevice::Id
    QString Name;
};

class TDeviceWatcher {
public:
    using TListener = std::function<void(const TDeviceEvent&)>;

    // The listener is called on a thread of the device providers: keep it short (post an event).
    explicit TDeviceWatcher(TListener listener);
    ~TDeviceWatcher();  // no call of the listener once this returns (the monitor runs on)
    TDeviceWatcher(const TDeviceWatcher&) = delete;
    TDeviceWatcher& operator=(const TDeviceWatcher&) = delete;

    // False when no provider could start (no camera can be heard of on this machine).
    bool IsWatching() const { return FWatching; }

    // The monitor of a watcher that runs now (a new reference), or nullptr. Device providers
    // are shared by the process, and a second monitor probing them stops the first one's
    // reports: while a watcher runs, the device list asks its monitor instead.
    static GstDeviceMonitor* RunningMonitor();

private:
    static int OnMessage(GstBus* bus, GstMessage* message, void* self);

    TListener FListener;
    bool FWatching = false;
};
