#include "DeviceWatcher.h"

#include "CameraError.h"
#include "DeviceList.h"
#include "GstHandle.h"

#include <gst/gst.h>

#include <mutex>

namespace {
std::mutex GRunningLock;
GstDeviceMonitor* GRunning = nullptr;  // under GRunningLock; the watcher's own reference
}  // namespace

GstDeviceMonitor* TDeviceWatcher::RunningMonitor()
{
    std::lock_guard lock(GRunningLock);
    return GRunning ? GST_DEVICE_MONITOR(gst_object_ref(GRunning)) : nullptr;
}

TDeviceWatcher::TDeviceWatcher(TListener listener)
    : FListener(std::move(listener))
{
    EnsureGstInitialised();
    FMonitor = GST_DEVICE_MONITOR(gst_object_ref_sink(gst_device_monitor_new()));
    gst_device_monitor_add_filter(FMonitor, "Video/Source", nullptr);
    // A synchronous handler: the providers post from their own threads and no GLib main loop
    // needs to run (pictova-cli has none).
    gst_bus_set_sync_handler(
        AdoptGst(gst_device_monitor_get_bus(FMonitor)).get(),
        [](GstBus* bus, GstMessage* message, gpointer self) -> GstBusSyncReply {
            return static_cast<GstBusSyncReply>(OnMessage(bus, message, self));
        },
        this, nullptr);
    FWatching = gst_device_monitor_start(FMonitor);
    std::lock_guard lock(GRunningLock);
    if (FWatching && !GRunning)
        GRunning = FMonitor;
}

TDeviceWatcher::~TDeviceWatcher()
{
    {
        std::lock_guard lock(GRunningLock);
        if (GRunning == FMonitor)
            GRunning = nullptr;
    }
    if (FWatching)
        gst_device_monitor_stop(FMonitor);  // joins nothing of ours, but ends the providers' posting
    gst_bus_set_sync_handler(AdoptGst(gst_device_monitor_get_bus(FMonitor)).get(), nullptr, nullptr, nullptr);
    gst_object_unref(FMonitor);
}

int TDeviceWatcher::OnMessage(GstBus*, GstMessage* message, void* self)
{
    auto* watcher = static_cast<TDeviceWatcher*>(self);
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
    watcher->FListener(event);
    return GST_BUS_DROP;
}
