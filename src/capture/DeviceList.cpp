#include "DeviceList.h"

#include "CameraError.h"

#include <gst/gst.h>

#include <QRegularExpression>

#include <algorithm>

namespace {

QString DevicePath(GstDevice* device)
{
    QString path;
    if (GstStructure* props = gst_device_get_properties(device)) {
        // v4l2 names the node "device.path"; PipeWire and libcamera providers use their own keys.
        for (const char* key : {"device.path", "api.v4l2.path", "object.path", "api.libcamera.path"}) {
            if (const gchar* value = gst_structure_get_string(props, key)) {
                path = QString::fromUtf8(value);
                break;
            }
        }
        gst_structure_free(props);
    }
    return path;
}

QString DeviceName(GstDevice* device)
{
    gchar* name = gst_device_get_display_name(device);
    QString result = QString::fromUtf8(name ? name : "");
    g_free(name);
    return result;
}

// The first element inside a bin (searched recursively) that is flagged as a sink.
GstElement* FindSink(GstBin* bin)
{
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
    GstElement* bin = gst_parse_bin_from_description_full(description.toUtf8().constData(), TRUE, nullptr,
                                                          GST_PARSE_FLAG_FATAL_ERRORS, error);
    if (bin && *error) {
        gst_object_unref(bin);
        bin = nullptr;
    }
    return bin;
}

}  // namespace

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

    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
    GList* devices = gst_device_monitor_get_devices(monitor);  // probes without starting
    struct TFound {
        GstDevice* Device;
        QString Name, Path;
    };
    std::vector<TFound> found;
    for (GList* l = devices; l; l = l->next) {
        auto* device = GST_DEVICE(l->data);
        found.push_back({device, DeviceName(device), DevicePath(device)});
    }
    g_list_free(devices);  // the references move into `found`
    gst_object_unref(monitor);

    std::stable_sort(found.begin(), found.end(), [](const TFound& a, const TFound& b) {
        return a.Path != b.Path ? a.Path < b.Path : a.Name < b.Name;
    });
    for (TFound& f : found) {
        FDevices.push_back(f.Device);
        FItems.push_back({f.Name, f.Path, {}, {}, false});
    }

    for (const auto& [name, description] : extraSources) {
        TCaptureDevice item{name, {}, description, {}, true};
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
    if (index < 0 || index >= Count())
        return nullptr;
    if (index < CameraCount()) {
        GstElement* element = gst_device_create_element(FDevices[index], nullptr);
        if (!element)
            throw TCameraError("The camera \"" + FItems[index].Name.toStdString() + "\" cannot be opened",
                               GST_CORE_ERROR_FAILED, g_quark_to_string(GST_CORE_ERROR));
        return GST_ELEMENT(gst_object_ref_sink(element));
    }
    const TCaptureDevice& item = FItems[index];
    return ParseSourceDescription(item.Name, item.Description);
}

GstElement* TDeviceList::ParseSourceDescription(const QString& name, const QString& description)
{
    EnsureGstInitialised();
    const std::string context = "Source \"" + name.toStdString() + "\"";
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
    if (!bin && trailingCaps.match(description).hasMatch()) {
        GError* retryError = nullptr;
        if (GstElement* retry = ParseStrict(description + " ! identity", &retryError)) {
            g_clear_error(&error);
            bin = retry;
        }
        g_clear_error(&retryError);
    }
    if (!bin || error) {
        TCameraError failure = TCameraError::FromGError(error, context);
        if (error)
            g_error_free(error);
        if (bin)
            gst_object_unref(bin);
        throw failure;
    }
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
    if (GstPad* input = gst_element_get_static_pad(bin, "sink")) {
        gst_object_unref(input);
        gst_object_unref(bin);
        throw TCameraError(context
                               + ": the description waits for video input; it must start "
                                 "with a source element",
                           GST_PARSE_ERROR_LINK, g_quark_to_string(GST_PARSE_ERROR));
    }
    GstPad* src = gst_element_get_static_pad(bin, "src");
    if (!src) {
        gst_object_unref(bin);
        throw TCameraError(context + ": the description gives no video output", GST_PARSE_ERROR_LINK,
                           g_quark_to_string(GST_PARSE_ERROR));
    }
    gst_object_unref(src);
    return bin;
}
