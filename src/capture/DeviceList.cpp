/*
 * Builds the list of capture sources: cameras seen by a GStreamer device monitor, reduced to one
 * entry per physical camera and sorted, followed by user-given launch descriptions. Each
 * description is parsed once at listing time to record any error. DescribeDevice turns each
 * GstDevice into an id, a path and a set of physical keys, and OnePerCamera drops any later entry
 * that shares a key. FDevices holds one reference per kept device, in step with the first
 * CameraCount entries of FItems. CreateSource builds elements from those references or from the
 * stored description.
 */
#include "DeviceList.h"

#include "CameraError.h"
#include "CameraPortal.h"
#include "DeviceWatcher.h"
#include "PictureControls.h"

#include <gst/gst.h>

#include <QRegularExpression>

#include <algorithm>

namespace {

// A null structure or a missing key gives an empty QString, so callers only test isEmpty.
QString Text(const GstStructure* props, const char* key)
{
    const gchar* value = props ? gst_structure_get_string(props, key) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

// The first non-empty key in this order wins.
QString DevicePath(const GstStructure* props)
{
    // v4l2 names the node "device.path"; PipeWire and libcamera providers use their own keys.
    for (const char* key : {"device.path", "api.v4l2.path", "object.path", "api.libcamera.path"})
        if (QString path = Text(props, key); !path.isEmpty())
            return path;
    return {};
}

QString DeviceName(GstDevice* device)
{
    // The display name is a newly allocated string, freed once copied; null becomes an empty name.
    gchar* name = gst_device_get_display_name(device);
    QString result = QString::fromUtf8(name ? name : "");
    g_free(name);
    return result;
}

bool IsPipeWireDevice(GstDevice* device)
{
    // Decided by a substring of the device's runtime type name, so any device class whose type
    // name contains it counts.
    return QByteArray(G_OBJECT_TYPE_NAME(device)).contains("PipeWire");
}

// The first element inside a bin (searched recursively) that is flagged as a sink.
GstElement* FindSink(GstBin* bin)
{
    // Returns a new reference that the caller must unref, or nullptr when the bin has no sink.
    GstElement* found = nullptr;
    GstIterator* it = gst_bin_iterate_recurse(bin);
    GValue item = G_VALUE_INIT;
    bool done = false;
    while (!done) {
        switch (gst_iterator_next(it, &item)) {
        case GST_ITERATOR_OK: {
            auto* element = GST_ELEMENT(g_value_get_object(&item));
            if (GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SINK)) {
                found = GST_ELEMENT(gst_object_ref(element));
                done = true;
            }
            g_value_reset(&item);
            break;
        }
        // A resync means the bin changed during iteration; iteration restarts, and seeing elements
        // twice is harmless because only the first sink is wanted. Done and error both end the
        // loop.
        case GST_ITERATOR_RESYNC:
            gst_iterator_resync(it);
            break;
        default:
            done = true;
            break;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

// Strict: a missing property or element is an error, not a warning.
GstElement* ParseStrict(const QString& description, GError** error)
{
    // TRUE ghosts unlinked pads onto the bin, which gives the "src" and "sink" pads checked in
    // ParseSourceDescription. A bin returned together with an error is dropped, so a non-null
    // result always means no error; the GError stays set for the caller.
    GstElement* bin = gst_parse_bin_from_description_full(description.toUtf8().constData(), TRUE, nullptr,
                                                          GST_PARSE_FLAG_FATAL_ERRORS, error);
    if (bin && *error) {
        gst_object_unref(bin);
        bin = nullptr;
    }
    return bin;
}

}  // namespace

TFoundCamera DescribeDevice(GstDevice* device)
{
    TFoundCamera found;
    found.Name = DeviceName(device);
    found.ThroughPipeWire = IsPipeWireDevice(device);
    GstStructure* props = gst_device_get_properties(device);
    found.Path = DevicePath(props);
    // A PipeWire id prefers object.serial and falls back to object.id. When api.v4l2.path is
    // present, the node key equals the one a direct V4L2 entry for the same node gets, which lets
    // OnePerCamera match the two.
    if (found.ThroughPipeWire) {
        QString serial = Text(props, "object.serial");
        found.Id = QStringLiteral("pipewire:") + (serial.isEmpty() ? Text(props, "object.id") : serial);
        if (QString node = Text(props, "api.v4l2.path"); !node.isEmpty())
            found.PhysicalKeys << QStringLiteral("node:") + node;
    } else {
        // A direct device's id is "v4l2:" plus its path, or "name:" plus its display name when it
        // has no path.
        found.Id = (found.Path.isEmpty() ? QStringLiteral("name:") + found.Name
                                         : QStringLiteral("v4l2:") + found.Path);
        if (IsDeviceNode(found.Path))
            found.PhysicalKeys << QStringLiteral("node:") + found.Path;
    }
    // udev's name for the port the camera sits in, as either provider spells it.
    for (const char* key : {"device.bus-path", "device.bus_path"})
        if (QString bus = Text(props, key); !bus.isEmpty())
            found.PhysicalKeys << QStringLiteral("bus:") + bus;
    if (props)
        gst_structure_free(props);
    return found;
}

// Example: a V4L2 entry with keys {node:/dev/video0, bus:X} and a PipeWire entry with
// {node:/dev/video0}; after the partition the V4L2 one comes first and the PipeWire one is
// skipped. An entry with no keys never matches, so it is always kept.
std::vector<TFoundCamera> OnePerCamera(std::vector<TFoundCamera> cameras)
{
    // Direct Video4Linux entries first, so that theirs is the one kept.
    std::stable_partition(cameras.begin(), cameras.end(),
                          [](const TFoundCamera& c) { return !c.ThroughPipeWire; });
    std::vector<TFoundCamera> kept;
    QStringList seen;
    for (TFoundCamera& camera : cameras) {
        const bool known = std::any_of(camera.PhysicalKeys.begin(), camera.PhysicalKeys.end(),
                                       [&](const QString& key) { return seen.contains(key); });
        if (known)
            continue;
        // Every key of a kept camera is recorded, so a later entry matching any one of them is
        // dropped.
        seen << camera.PhysicalKeys;
        kept.push_back(std::move(camera));
    }
    return kept;
}

TDeviceList::TDeviceList() = default;

TDeviceList::~TDeviceList()
{
    Clear();
}

void TDeviceList::Clear()
{
    for (GstDevice* device : FDevices)
        gst_object_unref(device);
    FDevices.clear();
    FItems.clear();
}

void TDeviceList::Enumerate(const TExtraSources& extraSources)
{
    EnsureGstInitialised();
    Clear();

    GstDeviceMonitor* monitor = TDeviceWatcher::RunningMonitor();
    if (!monitor) {
        monitor = gst_device_monitor_new();
        gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
    }
    GList* devices = gst_device_monitor_get_devices(monitor);  // probes unless it runs already
    std::vector<TFoundCamera> found;
    std::vector<GstDevice*> owned;
    for (GList* l = devices; l; l = l->next) {
        auto* device = GST_DEVICE(l->data);
        found.push_back(DescribeDevice(device));
        owned.push_back(device);
    }
    g_list_free(devices);  // the references move into `owned`
    gst_object_unref(monitor);

    // Sorted by path, then name; an empty path sorts first, and the stable sort keeps monitor
    // order on full ties.
    std::vector<TFoundCamera> cameras = OnePerCamera(found);
    std::stable_sort(cameras.begin(), cameras.end(), [](const TFoundCamera& a, const TFoundCamera& b) {
        return a.Path != b.Path ? a.Path < b.Path : a.Name < b.Name;
    });
    for (TFoundCamera& camera : cameras) {
        std::size_t at = 0;  // the first device of that id not taken yet
        // `found` and `owned` run in step in monitor order. Clearing each taken slot lets two
        // devices with the same Id map to different references. Every kept Id comes from `found`,
        // so the search ends inside it.
        while (found[at].Id != camera.Id || !owned[at])
            ++at;
        GstDevice*& device = owned[at];
        FDevices.push_back(device);
        device = nullptr;
        TCaptureDevice item{camera.Name, camera.Path, {}, {}, false, camera.Id};
        FItems.push_back(std::move(item));
    }
    // Devices dropped as duplicates still hold their monitor reference; it is released here.
    for (GstDevice* device : owned)
        if (device)
            gst_object_unref(device);

    for (const auto& [name, description] : extraSources) {
        TCaptureDevice item{name, {}, description, {}, true, {}};
        // The bin is built only to test the description and is dropped at once. A failing source
        // still enters the list, carrying its message, which Errors gathers.
        try {
            gst_object_unref(ParseSourceDescription(name, description));
        } catch (const TCameraError& e) {
            item.Error = QString::fromStdString(e.what());
        }
        FItems.push_back(std::move(item));
    }
}

QStringList TDeviceList::Names() const
{
    QStringList names;
    for (const auto& item : FItems)
        names << item.Name;
    return names;
}

QStringList TDeviceList::Errors() const
{
    QStringList errors;
    for (const auto& item : FItems)
        if (!item.Error.isEmpty())
            errors << item.Error;
    return errors;
}

GstElement* TDeviceList::CreateSource(int index) const
{
    // An index out of range gives nullptr; cameras take the indices below CameraCount, and extra
    // sources follow them.
    if (index < 0 || index >= Count())
        return nullptr;
    if (index < CameraCount()) {
        GstElement* element = gst_device_create_element(FDevices[index], nullptr);
        if (!element)
            throw TCameraError("The camera \"" + FItems[index].Name.toStdString() + "\" cannot be opened",
                               GST_CORE_ERROR_FAILED, g_quark_to_string(GST_CORE_ERROR));
        // A sandboxed program reaches PipeWire only through the portal's connection.
        if (PipeWireRemote() >= 0 && g_object_class_find_property(G_OBJECT_GET_CLASS(element), "fd"))
            g_object_set(element, "fd", PipeWireRemote(), nullptr);
        // PipeWire unmaps a stream's buffers when its camera goes away, even while the colour
        // conversion still reads the last one (the program then crashed on a pulled-out camera):
        // each picture is copied out while it is valid.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "always-copy"))
            g_object_set(element, "always-copy", TRUE, nullptr);
        // Takes over the floating reference, so the caller receives an ordinary owned one.
        return GST_ELEMENT(gst_object_ref_sink(element));
    }
    const TCaptureDevice& item = FItems[index];
    return ParseSourceDescription(item.Name, item.Description);
}

// Only cameras have caps; empty or ANY caps tell nothing and give nullptr.
GstCaps* TDeviceList::CameraCaps(int index) const
{
    if (index < 0 || index >= CameraCount())
        return nullptr;
    GstCaps* caps = gst_device_get_caps(FDevices[index]);
    if (caps && (gst_caps_is_empty(caps) || gst_caps_is_any(caps))) {
        gst_caps_unref(caps);
        return nullptr;
    }
    return caps;
}

GstElement* TDeviceList::ParseSourceDescription(const QString& name, const QString& description)
{
    EnsureGstInitialised();
    const std::string context = "Source \"" + name.toStdString() + "\"";
    // The name is checked first, so the empty-name error quotes the description instead.
    if (name.trimmed().isEmpty())
        throw TCameraError("A source without a name (\"" + description.toStdString() + "\")",
                           GST_PARSE_ERROR_SYNTAX, g_quark_to_string(GST_PARSE_ERROR));
    if (description.trimmed().isEmpty())
        throw TCameraError(context + ": the description is empty", GST_PARSE_ERROR_SYNTAX,
                           g_quark_to_string(GST_PARSE_ERROR));

    GError* error = nullptr;
    GstElement* bin = ParseStrict(description, &error);
    // The launch syntax does not allow caps at the very end ("v4l2src ! video/x-raw,width=320"),
    // yet that is the natural way to fix a source's format: give the caps an element to filter into.
    static const QRegularExpression trailingCaps(R"(!\s*[a-z]+/[A-Za-z0-9.+-]+[^!]*$)");
    // Example: "videotestsrc ! video/x-raw,width=320" fails to parse, the pattern matches its
    // trailing "! video/x-raw,width=320", and the retry appends " ! identity". If the retry also
    // fails, the first error is the one reported.
    if (!bin && trailingCaps.match(description).hasMatch()) {
        GError* retryError = nullptr;
        if (GstElement* retry = ParseStrict(description + " ! identity", &retryError)) {
            g_clear_error(&error);
            bin = retry;
        }
        g_clear_error(&retryError);
    }
    if (!bin || error) {
        // The message carries the source's name as context; the GError and any bin are freed
        // before the throw.
        TCameraError failure = TCameraError::FromGError(error, context);
        if (error)
            g_error_free(error);
        if (bin)
            gst_object_unref(bin);
        throw failure;
    }
    // Sinks the floating reference, so the unrefs below and the returned bin work on an ordinary
    // one.
    gst_object_ref_sink(bin);

    if (GstElement* sink = FindSink(GST_BIN(bin))) {
        gchar* sinkName = gst_element_get_name(sink);
        std::string message = context + ": \"" + sinkName
                              + "\" consumes video; name only the source part, the program adds "
                                "conversion and display itself";
        g_free(sinkName);
        gst_object_unref(sink);
        gst_object_unref(bin);
        throw TCameraError(message, GST_PARSE_ERROR_LINK, g_quark_to_string(GST_PARSE_ERROR));
    }
    // A ghosted "sink" pad means some element's input was left unlinked.
    if (GstPad* input = gst_element_get_static_pad(bin, "sink")) {
        gst_object_unref(input);
        gst_object_unref(bin);
        throw TCameraError(context
                               + ": the description waits for video input; it must start "
                                 "with a source element",
                           GST_PARSE_ERROR_LINK, g_quark_to_string(GST_PARSE_ERROR));
    }
    // Without a ghosted "src" pad, nothing downstream could be linked to the source.
    GstPad* src = gst_element_get_static_pad(bin, "src");
    if (!src) {
        gst_object_unref(bin);
        throw TCameraError(context + ": the description gives no video output", GST_PARSE_ERROR_LINK,
                           g_quark_to_string(GST_PARSE_ERROR));
    }
    gst_object_unref(src);
    return bin;
}
