#include "DeviceWatcher.h"

#include "CameraError.h"
#include "DeviceList.h"
#include "GstHandle.h"

#include <gst/gst.h>

#include <mutex>
#include <vector>

namespace {

// One device monitor for the process, started with the first watcher and never stopped:
// providers are shared by the process anyway, and stopping PipeWire's provider after its
// cameras came and went has been seen to corrupt the heap. Watchers come and go as listeners.
struct TSharedMonitor {
    std::mutex Lock;  // held while a listener runs, so a watcher that goes waits for it
    GstDeviceMonitor* Monitor = nullptr;
    bool Started = false;
    std::vector<TDeviceWatcher*> Watchers;
};

TSharedMonitor& Shared()
{
    static TSharedMonitor* shared = new TSharedMonitor;  // lives as long as the process
    return *shared;
}

}  // namespace

GstDeviceMonitor* TDeviceWatcher::RunningMonitor()
{
    TSharedMonitor& shared = Shared();
    std::lock_guard lock(shared.Lock);
    return shared.Started ? GST_DEVICE_MONITOR(gst_object_ref(shared.Monitor)) : nullptr;
}

TDeviceWatcher::TDeviceWatcher(TListener listener)
    : FListener(std::move(listener))
{
    EnsureGstInitialised();
    TSharedMonitor& shared = Shared();
    std::unique_lock lock(shared.Lock);
    if (!shared.Monitor) {
        shared.Monitor = GST_DEVICE_MONITOR(gst_object_ref_sink(gst_device_monitor_new()));
        gst_device_monitor_add_filter(shared.Monitor, "Video/Source", nullptr);
        // A synchronous handler: the providers post from their own threads and no GLib main
        // loop needs to run (pictova-cli has none).
        gst_bus_set_sync_handler(
            AdoptGst(gst_device_monitor_get_bus(shared.Monitor)).get(),
            [](GstBus* bus, GstMessage* message, gpointer) -> GstBusSyncReply {
                return static_cast<GstBusSyncReply>(OnMessage(bus, message, nullptr));
            },
            nullptr, nullptr);
    }
    shared.Watchers.push_back(this);
    if (!shared.Started) {
        // Unlocked: a provider may report the cameras it has while it starts.
        GstDeviceMonitor* monitor = shared.Monitor;
        lock.unlock();
        const bool started = gst_device_monitor_start(monitor);
        lock.lock();
        shared.Started = shared.Started || started;
    }
    FWatching = shared.Started;
}

TDeviceWatcher::~TDeviceWatcher()
{
    TSharedMonitor& shared = Shared();
    std::lock_guard lock(shared.Lock);
    std::erase(shared.Watchers, this);
}

int TDeviceWatcher::OnMessage(GstBus*, GstMessage* message, void*)
{
    GstDevice* device = nullptr;
    TDeviceEvent event;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_DEVICE_ADDED:
        gst_message_parse_device_added(message, &device);
        event.Change = TDeviceChange::Added;
        break;
    case GST_MESSAGE_DEVICE_REMOVED:
        gst_message_parse_device_removed(message, &device);
        event.Change = TDeviceChange::Removed;
        break;
    default:
        return GST_BUS_DROP;
    }
    TGstPtr<GstDevice> owned = AdoptGst(device);
    const TFoundCamera found = DescribeDevice(device);
    event.Id = found.Id;
    event.Name = found.Name;
    TSharedMonitor& shared = Shared();
    std::lock_guard lock(shared.Lock);
    for (TDeviceWatcher* watcher : shared.Watchers)
        watcher->FListener(event);
    return GST_BUS_DROP;
}
