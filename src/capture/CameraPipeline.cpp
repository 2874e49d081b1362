#include "CameraPipeline.h"

#include "DeviceList.h"
#include "GstHandle.h"
#include "PictureControls.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <cstring>
#include <string>

namespace {

constexpr int kDefaultPreviewRate = 50;
// How long Play waits for an asynchronous state change before calling it a failure.
constexpr GstClockTime kStateChangeLimit = 10 * GST_SECOND;

// Links without caps checks (see MakeGraph).
bool LinkUnchecked(GstElement* from, GstElement* to)
{
    return gst_element_link_pads_full(from, "src", to, "sink", GST_PAD_LINK_CHECK_NOTHING);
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
    return rate > 0 ? rate : kDefaultPreviewRate;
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

// The elements of a graph being built, owned until Adopt hands them to the pipeline object.
struct TCameraPipeline::TGraph {
    TGstPtr<GstElement> Pipeline;
    GstElement* Source = nullptr;  // the elements below belong to the pipeline's bin
    GstElement* Capsfilter = nullptr;
    GstElement* Convert = nullptr;
    GstElement* Sink = nullptr;
    TGstPtr<GstElement> Balance;  // our own reference, when the graph has a balance element
};

void TCameraPipeline::Build(int index)
{
    TGraph graph = MakeGraph(index);
    if (!graph.Pipeline)
        return;  // nothing at that position
    WatchBus(graph.Pipeline.get());
    Adopt(graph, index);
    // From here the object owns the graph: a failure empties it again.
    try {
        OpenSource();
        ChooseMode(graph.Source, graph.Capsfilter, graph.Convert, graph.Sink);
    } catch (...) {
        Teardown();
        throw;
    }
}

// source ! capsfilter ! videoconvert ! videoscale ! [videobalance] ! appsink, linked without
// caps checks: what the source offers is judged once it is open (ChooseMode), and a
// capsfilter would hand the source's template caps through to the converter before that.
TCameraPipeline::TGraph TCameraPipeline::MakeGraph(int index)
{
    TGraph g;
    TGstPtr<GstElement> source = AdoptGst(FDevices.CreateSource(index));  // throws for a faulty description
    if (!source)
        return g;
    g.Pipeline = TGstPtr<GstElement>(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("pictova-capture"))));
    const auto add = [&g](GstElement* element) {
        gst_bin_add(GST_BIN(g.Pipeline.get()), element);
        return element;
    };
    g.Source = add(source.get());  // the bin takes a reference of its own
    g.Capsfilter = add(MakeElement("capsfilter", "format"));
    g.Convert = add(MakeElement("videoconvert", "convert"));
    GstElement* scale = add(MakeElement("videoscale", "scale"));
    g.Sink = add(MakeElement("appsink", "grabber"));
    // A source without a device node has no picture controls of its own: the picture
    // passes a balance element instead, which leaves it untouched at its neutral settings.
    if (!IsDeviceNode(FDevices.At(index).Path)) {
        g.Balance = ShareGst(add(MakeElement("videobalance", "balance")));
        if (auto kept = FBalanceSettings.find(SourceKey(index)); kept != FBalanceSettings.end())
            ApplyBalanceSettings(g.Balance.get(), kept->second);
    }

    // sync: a source that is not live (a file, a test pattern) plays at its own rate
    // instead of as fast as the machine can convert.
    TCapsPtr rgb(gst_caps_from_string("video/x-raw,format=RGB"));
    g_object_set(g.Sink, "caps", rgb.get(), "max-buffers", 1u, "drop", TRUE, "sync", TRUE, "emit-signals",
                 FALSE, "enable-last-sample", FALSE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = [](GstAppSink* s, gpointer self) -> GstFlowReturn {
        return static_cast<GstFlowReturn>(NewSample(s, self));
    };
    callbacks.eos = [](GstAppSink*, gpointer self) {
        static_cast<TCameraPipeline*>(self)->MarkStopped(TCameraError("The camera stopped sending pictures",
                                                                      GST_STREAM_ERROR_FAILED,
                                                                      g_quark_to_string(GST_STREAM_ERROR)),
                                                         false);
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(g.Sink), &callbacks, this, nullptr);

    GstElement* chain[] = {g.Source, g.Capsfilter, g.Convert, scale, g.Balance.get(), g.Sink};
    GstElement* previous = nullptr;
    for (GstElement* element : chain) {
        if (!element)
            continue;
        if (previous && !LinkUnchecked(previous, element))
            throw TCameraError("The source's output cannot be linked to the converter",
                               GST_CORE_ERROR_NEGOTIATION, g_quark_to_string(GST_CORE_ERROR));
        previous = element;
    }
    return g;
}

void TCameraPipeline::WatchBus(GstElement* pipeline)
{
    TGstPtr<GstBus> bus = AdoptGst(gst_element_get_bus(pipeline));
    gst_bus_set_sync_handler(
        bus.get(),
        [](GstBus* b, GstMessage* m, gpointer self) -> GstBusSyncReply {
            return static_cast<GstBusSyncReply>(BusSyncHandler(b, m, self));
        },
        this, nullptr);
}

void TCameraPipeline::Adopt(TGraph& graph, int index)
{
    {
        std::lock_guard lock(FPictureLock);
        FLatest = TCapturedPicture{};
        FPendingError.reset();
        FStopped = false;
        FBoundDeviceId = FDevices.At(index).Id;
    }
    FPipeline = graph.Pipeline.release();
    // Our own element, not one of that name inside a configured source description.
    FBalance = graph.Balance.release();  // nullptr for a camera
    FBoundIndex = index;
}

// READY opens the device, so the formats it offers can be asked before choosing ours.
void TCameraPipeline::OpenSource()
{
    if (gst_element_set_state(FPipeline, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE)
        ThrowPending("The source cannot be opened");
}

// Asks the source for the mode ChooseCameraMode picks from what it offers, puts the decoder the
// mode needs in front of the converter, and has the pictures scaled to the capture size when
// no mode has it.
void TCameraPipeline::ChooseMode(GstElement* source, GstElement* capsfilter, GstElement* convert,
                                 GstElement* sink)
{
    // A camera's own list of modes where the monitor has it: some sources (PipeWire's) answer
    // the query below with everything they could convert to, not what the camera gives.
    TCapsPtr offered(FDevices.CameraCaps(FBoundIndex));
    if (!offered) {
        TGstPtr<GstPad> pad = AdoptGst(gst_element_get_static_pad(source, "src"));
        offered.reset(pad ? gst_pad_query_caps(pad.get(), nullptr) : gst_caps_new_any());
    }
    const std::optional<TCameraMode> mode =
        ChooseCameraMode(offered.get(), QSize(FFormat.Width, FFormat.Height), FFormat.Rate);
    if (!mode) {
        TGCharPtr text(gst_caps_to_string(offered.get()));
        throw TCameraError(std::string("The source gives no video the program can show: ") + text.get(),
                           GST_STREAM_ERROR_WRONG_TYPE, g_quark_to_string(GST_STREAM_ERROR));
    }
    FMode = mode;
    TCapsPtr asked(CameraModeCaps(*mode));
    FRequest = QString::fromUtf8(TGCharPtr(gst_caps_to_string(asked.get())).get());
    g_object_set(capsfilter, "caps", asked.get(), nullptr);
    if (mode->Scaled && !mode->Size.isEmpty()) {
        TCapsPtr rgb(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGB", "width", G_TYPE_INT,
                                         FFormat.Width, "height", G_TYPE_INT, FFormat.Height, nullptr));
        g_object_set(sink, "caps", rgb.get(), nullptr);
    }
    if (mode->Kind != TModeKind::Raw)
        InsertDecoder(mode->Kind, capsfilter, convert);
}

void TCameraPipeline::InsertDecoder(TModeKind kind, GstElement* capsfilter, GstElement* convert)
{
    GstElement* decoder = MakeElement(kind == TModeKind::Jpeg ? "jpegdec" : "decodebin", "decoder");
    gst_bin_add(GST_BIN(FPipeline), decoder);
    gst_element_unlink(capsfilter, convert);
    bool linked = LinkUnchecked(capsfilter, decoder);
    if (kind == TModeKind::Jpeg) {
        linked = linked && LinkUnchecked(decoder, convert);
    } else {
        // decodebin makes its output pad once it knows the stream.
        g_signal_connect(decoder, "pad-added",
                         G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer convertElement) {
                             TGstPtr<GstPad> input =
                                 AdoptGst(gst_element_get_static_pad(GST_ELEMENT(convertElement), "sink"));
                             if (!gst_pad_is_linked(input.get()))
                                 gst_pad_link(pad, input.get());
                         }),
                         convert);
    }
    if (!linked)
        throw TCameraError("The decoder cannot be linked", GST_CORE_ERROR_NEGOTIATION,
                           g_quark_to_string(GST_CORE_ERROR));
    gst_element_sync_state_with_parent(decoder);
}

void TCameraPipeline::Teardown()
{
    if (FPipeline) {
        gst_element_set_state(FPipeline, GST_STATE_NULL);  // joins the streaming threads
        gst_bus_set_sync_handler(AdoptGst(gst_element_get_bus(FPipeline)).get(), nullptr, nullptr, nullptr);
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
    FMode.reset();
    std::lock_guard lock(FPictureLock);
    FLatest = TCapturedPicture{};
    FSequence = 0;
    FPendingError.reset();
    FStopped = false;
    FBoundDeviceId.clear();
}

void TCameraPipeline::Play()
{
    if (!FPipeline)
        return;  // nothing bound: nothing to run
    GstStateChangeReturn result = gst_element_set_state(FPipeline, GST_STATE_PLAYING);
    if (result == GST_STATE_CHANGE_ASYNC)
        result = gst_element_get_state(FPipeline, nullptr, nullptr, kStateChangeLimit);
    if (result == GST_STATE_CHANGE_FAILURE || result == GST_STATE_CHANGE_ASYNC) {
        gst_element_set_state(FPipeline, GST_STATE_READY);
        FPlaying = false;
        ThrowPending(result == GST_STATE_CHANGE_ASYNC ? "The source did not start in time"
                                                      : "The graph cannot run");
    }
    FPlaying = true;
    std::unique_lock lock(FPictureLock);
    if (FPendingError && FPendingIsFailure) {
        const TCameraError error = *FPendingError;
        FPendingError.reset();
        throw error;
    }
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
    const TCameraError reason = TCameraError::FromGError(error);
    g_error_free(error);
    MarkStopped(reason, true);
}

// Any thread: keeps the first reason, tells the listener and wakes the waiters. An end (the
// stream ended, the device went) is no failure to run: Play does not throw it.
void TCameraPipeline::MarkStopped(const TCameraError& reason, bool failure)
{
    {
        std::lock_guard lock(FPictureLock);
        FStopped = true;
        if (!FPendingError) {
            FPendingError = reason;
            FPendingIsFailure = failure;
        }
    }
    {
        std::lock_guard lock(FListenerLock);
        if (FErrorListener)
            FErrorListener();
    }
    FPictureCond.notify_all();
}

bool TCameraPipeline::SourceStopped() const
{
    std::lock_guard lock(FPictureLock);
    return FStopped;
}

void TCameraPipeline::NoteDeviceRemoved(const QString& deviceId)
{
    {
        std::lock_guard lock(FPictureLock);
        if (deviceId.isEmpty() || deviceId != FBoundDeviceId || FStopped)
            return;
    }
    MarkStopped(TCameraError("The camera was disconnected", GST_RESOURCE_ERROR_NOT_FOUND,
                             g_quark_to_string(GST_RESOURCE_ERROR)),
                false);
}
