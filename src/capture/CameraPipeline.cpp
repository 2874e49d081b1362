#include "CameraPipeline.h"

#include "DeviceList.h"
#include "PictureControls.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <cstring>
#include <string>

namespace {

constexpr int DefaultPreviewRate = 50;
// How long Play waits for an asynchronous state change before calling it a failure.
constexpr GstClockTime StateChangeLimit = 10 * GST_SECOND;

GstCaps* RequestCaps(const char* mediaType, const TCaptureFormat& f, bool size, bool rate)
{
    GstCaps* caps = gst_caps_new_empty_simple(mediaType);
    if (size)
        gst_caps_set_simple(caps, "width", G_TYPE_INT, f.Width, "height", G_TYPE_INT, f.Height, nullptr);
    if (rate)
        gst_caps_set_simple(caps, "framerate", GST_TYPE_FRACTION, f.Rate, 1, nullptr);
    return caps;
}

GstElement* MakeElement(const char* factory, const char* name)
{
    GstElement* element = gst_element_factory_make(factory, name);
    if (!element)
        throw TCameraError(std::string("The GStreamer element \"") + factory + "\" is missing",
                           GST_CORE_ERROR_MISSING_PLUGIN, g_quark_to_string(GST_CORE_ERROR));
    return element;
}

}  // namespace

int EffectivePreviewRate(int rate)
{
    return rate > 0 ? rate : DefaultPreviewRate;
}

TCameraPipeline::TCameraPipeline(const TDeviceList& devices)
    : FDevices(devices)
{
    EnsureGstInitialised();
}

TCameraPipeline::~TCameraPipeline()
{
    ReleaseCamera();
}

void TCameraPipeline::SetRequestedFormat(const TCaptureFormat& format)
{
    FFormat = format;
    FFormat.Rate = EffectivePreviewRate(format.Rate);
}

void TCameraPipeline::SetCameraIndex(int index)
{
    Teardown();
    Build(index);
    if (FPipeline)
        Play();
}

QSize TCameraPipeline::OpenCamera(bool reopen, int camIndex, const TCaptureFormat& format)
{
    SetRequestedFormat(format);
    if (reopen) {
        SetCameraIndex(camIndex);
    } else if (FBoundIndex >= 0) {
        // The format is part of the graph's negotiation: build it again for the bound source.
        const bool wasPlaying = FPlaying;
        const int index = FBoundIndex;
        Teardown();
        Build(index);
        if (wasPlaying)
            Play();
    }
    return QSize(FFormat.Width, FFormat.Height);
}

void TCameraPipeline::CloseCamera()
{
    Teardown();
}

void TCameraPipeline::ReleaseCamera()
{
    Teardown();
    std::lock_guard lock(FListenerLock);
    FPictureListener = nullptr;
    FErrorListener = nullptr;
}

void TCameraPipeline::Build(int index)
{
    GstElement* source = FDevices.CreateSource(index);  // throws for a faulty description
    if (!source)
        return;  // nothing at that position

    GstElement* pipeline = gst_pipeline_new("pictova-capture");
    gst_bin_add(GST_BIN(pipeline), source);
    gst_object_unref(source);  // the bin holds it now
    GstElement* capsfilter = nullptr;
    GstElement* convert = nullptr;
    // A source without a device node has no picture controls of its own: the picture
    // passes a balance element instead, which leaves it untouched at its neutral settings.
    GstElement* balance = nullptr;
    try {
        capsfilter = MakeElement("capsfilter", "format");
        gst_bin_add(GST_BIN(pipeline), capsfilter);
        convert = MakeElement("videoconvert", "convert");
        gst_bin_add(GST_BIN(pipeline), convert);
        GstElement* sink = MakeElement("appsink", "grabber");
        gst_bin_add(GST_BIN(pipeline), sink);
        if (!IsDeviceNode(FDevices.At(index).Path)) {
            balance = MakeElement("videobalance", "balance");
            gst_bin_add(GST_BIN(pipeline), balance);
            if (auto kept = FBalanceSettings.find(SourceKey(index)); kept != FBalanceSettings.end())
                ApplyBalanceSettings(balance, kept->second);
        }

        // sync: a source that is not live (a file, a test pattern) plays at its own rate
        // instead of as fast as the machine can convert.
        GstCaps* rgb = gst_caps_from_string("video/x-raw,format=RGB");
        g_object_set(sink, "caps", rgb, "max-buffers", 1u, "drop", TRUE, "sync", TRUE, "emit-signals", FALSE,
                     "enable-last-sample", FALSE, nullptr);
        gst_caps_unref(rgb);
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = [](GstAppSink* s, gpointer self) -> GstFlowReturn {
            return static_cast<GstFlowReturn>(NewSample(s, self));
        };
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);

        // Link without caps checks: what the source offers is judged once it is open, and a
        // capsfilter would hand the source's template caps through to the converter before that.
        const auto link = [](GstElement* from, GstElement* to) {
            return gst_element_link_pads_full(from, "src", to, "sink", GST_PAD_LINK_CHECK_NOTHING);
        };
        const bool linked =
            link(source, capsfilter) && link(capsfilter, convert)
            && (balance ? link(convert, balance) && link(balance, sink) : link(convert, sink));
        if (!linked)
            throw TCameraError("The source's output cannot be linked to the converter",
                               GST_CORE_ERROR_NEGOTIATION, g_quark_to_string(GST_CORE_ERROR));
    } catch (...) {
        gst_object_unref(pipeline);
        throw;
    }

    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(
        bus,
        [](GstBus* b, GstMessage* m, gpointer self) -> GstBusSyncReply {
            return static_cast<GstBusSyncReply>(BusSyncHandler(b, m, self));
        },
        this, nullptr);
    gst_object_unref(bus);

    {
        std::lock_guard lock(FPictureLock);
        FLatest = TCapturedPicture{};
        FPendingError.reset();
    }
    FPipeline = pipeline;
    // Our own element, not one of that name inside a configured source description.
    FBalance = balance ? GST_ELEMENT(gst_object_ref(balance)) : nullptr;  // nullptr for a camera
    FBoundIndex = index;

    // READY opens the device, so the formats it offers can be asked before choosing ours.
    if (gst_element_set_state(FPipeline, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        try {
            ThrowPending("The source cannot be opened");
        } catch (...) {
            Teardown();
            throw;
        }
    }
    try {
        ChooseRequest(source, capsfilter, convert);
    } catch (...) {
        Teardown();
        throw;
    }
}

// Asks for size and rate together when the source offers them, else for whichever of the two
// it offers, else for nothing: a source that refuses keeps its own format.
// Asks for size and rate together when the source offers them, else for whichever of the two
// it offers, else for nothing: a source that refuses keeps its own format. Raw video is taken
// as it is; JPEG (what many cameras give at their larger sizes) through a decoder.
void TCameraPipeline::ChooseRequest(GstElement* source, GstElement* capsfilter, GstElement* convert)
{
    GstPad* pad = gst_element_get_static_pad(source, "src");
    GstCaps* offered = pad ? gst_pad_query_caps(pad, nullptr) : gst_caps_new_any();
    if (pad)
        gst_object_unref(pad);

    GstCaps* chosen = nullptr;
    const char* chosenType = nullptr;
    const bool tries[][2] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto& t : tries) {
        for (const char* type : {"video/x-raw", "image/jpeg"}) {
            GstCaps* candidate = RequestCaps(type, FFormat, t[0], t[1]);
            if (gst_caps_can_intersect(offered, candidate)) {
                chosen = candidate;
                chosenType = type;
                break;
            }
            gst_caps_unref(candidate);
        }
        if (chosen)
            break;
    }
    if (!chosen) {
        gchar* text = gst_caps_to_string(offered);
        std::string message = std::string("The source gives no video the program can show: ") + text;
        g_free(text);
        gst_caps_unref(offered);
        throw TCameraError(message, GST_STREAM_ERROR_WRONG_TYPE, g_quark_to_string(GST_STREAM_ERROR));
    }
    gst_caps_unref(offered);

    gchar* text = gst_caps_to_string(chosen);
    FRequest = QString::fromUtf8(text);
    g_free(text);
    g_object_set(capsfilter, "caps", chosen, nullptr);
    gst_caps_unref(chosen);

    if (std::strcmp(chosenType, "image/jpeg") == 0) {
        GstElement* decoder = MakeElement("jpegdec", "decoder");
        gst_bin_add(GST_BIN(FPipeline), decoder);
        gst_element_unlink(capsfilter, convert);
        if (!gst_element_link_pads_full(capsfilter, "src", decoder, "sink", GST_PAD_LINK_CHECK_NOTHING)
            || !gst_element_link_pads_full(decoder, "src", convert, "sink", GST_PAD_LINK_CHECK_NOTHING))
            throw TCameraError("The JPEG decoder cannot be linked", GST_CORE_ERROR_NEGOTIATION,
                               g_quark_to_string(GST_CORE_ERROR));
        gst_element_sync_state_with_parent(decoder);
    }
}

void TCameraPipeline::Teardown()
{
    if (FPipeline) {
        gst_element_set_state(FPipeline, GST_STATE_NULL);  // joins the streaming threads
        GstBus* bus = gst_element_get_bus(FPipeline);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        if (FBalance) {
            if (FBoundIndex < FDevices.Count())  // the list may have been made again meanwhile
                FBalanceSettings[SourceKey(FBoundIndex)] = ReadBalanceSettings(FBalance);
            gst_object_unref(FBalance);
        }
        FBalance = nullptr;
        gst_object_unref(FPipeline);
        FPipeline = nullptr;
    }
    FBoundIndex = -1;
    FPlaying = false;
    FRequest.clear();
    std::lock_guard lock(FPictureLock);
    FLatest = TCapturedPicture{};
    FSequence = 0;
    FPendingError.reset();
}

void TCameraPipeline::Play()
{
    if (!FPipeline)
        return;  // nothing bound: nothing to run
    GstStateChangeReturn result = gst_element_set_state(FPipeline, GST_STATE_PLAYING);
    if (result == GST_STATE_CHANGE_ASYNC)
        result = gst_element_get_state(FPipeline, nullptr, nullptr, StateChangeLimit);
    if (result == GST_STATE_CHANGE_FAILURE || result == GST_STATE_CHANGE_ASYNC) {
        gst_element_set_state(FPipeline, GST_STATE_READY);
        FPlaying = false;
        ThrowPending(result == GST_STATE_CHANGE_ASYNC ? "The source did not start in time"
                                                      : "The graph cannot run");
    }
    FPlaying = true;
    if (auto error = TakeError())
        throw *error;
}

void TCameraPipeline::Stop()
{
    if (!FPipeline)
        return;
    FPlaying = false;
    if (gst_element_set_state(FPipeline, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE)
        ThrowPending("The graph cannot stop");
}

void TCameraPipeline::ThrowPending(const char* fallback)
{
    if (auto error = TakeError())
        throw *error;
    throw TCameraError(fallback, GST_CORE_ERROR_STATE_CHANGE, g_quark_to_string(GST_CORE_ERROR));
}

// A source as the user knows it: positions may name other sources after the list is made again.
QString TCameraPipeline::SourceKey(int index) const
{
    const TCaptureDevice& d = FDevices.At(index);
    return d.Name + QLatin1Char('\n') + d.Path + QLatin1Char('\n') + d.Description;
}

std::unique_ptr<IPictureControls> TCameraPipeline::PictureControls() const
{
    if (!FPipeline)
        return nullptr;
    if (FBalance)
        return CreateBalancePictureControls(FBalance);
    if (FBoundIndex < 0 || FBoundIndex >= FDevices.Count())
        return nullptr;
    return CreateV4l2PictureControls(FDevices.At(FBoundIndex).Path);
}

std::optional<TCameraError> TCameraPipeline::TakeError()
{
    std::lock_guard lock(FPictureLock);
    std::optional<TCameraError> error;
    error.swap(FPendingError);
    return error;
}

bool TCameraPipeline::CopyLatestPicture(TCapturedPicture& out) const
{
    std::lock_guard lock(FPictureLock);
    if (FLatest.IsEmpty())
        return false;
    out = FLatest;
    return true;
}

QSize TCameraPipeline::LatestSize() const
{
    std::lock_guard lock(FPictureLock);
    return QSize(FLatest.Width, FLatest.Height);
}

std::uint64_t TCameraPipeline::PictureCount() const
{
    std::lock_guard lock(FPictureLock);
    return FLatest.Sequence;
}

bool TCameraPipeline::WaitForPicture(std::uint64_t afterSequence, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(FPictureLock);
    FPictureCond.wait_for(lock, timeout,
                          [&] { return FLatest.Sequence > afterSequence || FPendingError.has_value(); });
    return FLatest.Sequence > afterSequence;
}

void TCameraPipeline::SetPictureListener(TListener listener)
{
    std::lock_guard lock(FListenerLock);
    FPictureListener = std::move(listener);
}

void TCameraPipeline::SetErrorListener(TListener listener)
{
    std::lock_guard lock(FListenerLock);
    FErrorListener = std::move(listener);
}

int TCameraPipeline::NewSample(GstAppSink* sink, void* self)
{
    static_cast<TCameraPipeline*>(self)->OnSample(sink);
    return GST_FLOW_OK;
}

// Streaming thread: copy the picture into the scratch buffer, then swap it in under the lock.
void TCameraPipeline::OnSample(GstAppSink* sink)
{
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return;
    GstVideoInfo info;
    GstVideoFrame frame;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample))
        || !gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
        gst_sample_unref(sample);
        return;
    }
    const int width = GST_VIDEO_FRAME_WIDTH(&frame);
    const int height = GST_VIDEO_FRAME_HEIGHT(&frame);
    const int srcStride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    const auto* src = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    const int rowBytes = width * 3;
    const int stride = (rowBytes + 3) & ~3;
    FScratch.resize(static_cast<std::size_t>(stride) * height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* dst = FScratch.data() + static_cast<std::size_t>(y) * stride;
        std::memcpy(dst, src + static_cast<std::size_t>(y) * srcStride, rowBytes);
        std::memset(dst + rowBytes, 0, stride - rowBytes);
    }
    gst_video_frame_unmap(&frame);
    gst_sample_unref(sample);

    {
        std::lock_guard lock(FPictureLock);
        FLatest.Width = width;
        FLatest.Height = height;
        FLatest.Stride = stride;
        FLatest.Pixels.swap(FScratch);
        FLatest.Sequence = ++FSequence;
    }
    FPictureCond.notify_all();
    std::lock_guard lock(FListenerLock);
    if (FPictureListener)
        FPictureListener();
}

int TCameraPipeline::BusSyncHandler(GstBus*, GstMessage* message, void* self)
{
    static_cast<TCameraPipeline*>(self)->OnBusMessage(message);
    return GST_BUS_DROP;  // nobody pops this bus: keep it empty
}

void TCameraPipeline::OnBusMessage(GstMessage* message)
{
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR)
        return;
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    {
        std::lock_guard lock(FPictureLock);
        if (!FPendingError)
            FPendingError = TCameraError::FromGError(error);
    }
    g_error_free(error);
    FPictureCond.notify_all();
    std::lock_guard lock(FListenerLock);
    if (FErrorListener)
        FErrorListener();
}
