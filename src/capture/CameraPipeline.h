#pragma once
// The live capture graph: source (camera or configured description) ! capsfilter asking the
// chosen camera mode ! [jpegdec for MJPEG, decodebin for other compressed video] ! videoconvert
// ! videoscale ! [videobalance for a source without a device node] ! appsink keeping the latest
// RGB24 picture (in the capture size when the mode had to be scaled).
//
// The object belongs to one thread (the main thread in the program, the main thread of
// pictova-cli). It needs no GLib main loop: pictures arrive through appsink callbacks and bus
// messages through a synchronous bus handler, both on GStreamer's streaming threads, which
// only fill the latest-picture buffer under a mutex and call the listeners.
#include "CameraError.h"
#include "CameraMode.h"
#include "CapturedPicture.h"
#include "PictureControls.h"

#include <QSize>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class TDeviceList;
typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;
typedef struct _GstAppSink GstAppSink;

// What is asked of the source. A source that cannot give it keeps its own format (partly:
// a size it can give is kept even when the rate is refused, and the other way round).
struct TCaptureFormat {
    int Width = 640;
    int Height = 480;
    int Rate = 50;  // pictures per second; 0 or less means the default 50
};

// The preview rate actually asked: values of 0 or less become 50.
int EffectivePreviewRate(int rate);

class TCameraPipeline {
public:
    using TListener = std::function<void()>;

    // The device list must outlive the pipeline.
    explicit TCameraPipeline(const TDeviceList& devices);
    ~TCameraPipeline();
    TCameraPipeline(const TCameraPipeline&) = delete;
    TCameraPipeline& operator=(const TCameraPipeline&) = delete;

    // Empties the graph, binds the source at that position and runs the preview. A position
    // outside the device list binds nothing: the graph stays empty and no picture comes.
    // Throws TCameraError when the source cannot be built or run (the graph is then empty).
    void SetCameraIndex(int index);

    // Asks the bound source for the format (rebuilding the running graph); with reopen the
    // source at camIndex is bound again first. Returns the size asked, which is the size the
    // caller lays its window out for; pictures may come in the source's own size.
    QSize OpenCamera(bool reopen, int camIndex, const TCaptureFormat& format);

    // Stops and empties the graph; the latest picture is forgotten.
    void CloseCamera();
    // Releases everything; the object may then only be destroyed or bound again.
    void ReleaseCamera();

    // Run and stop the bound graph. Stop keeps the latest picture (the preview freezes).
    // Both throw TCameraError with the framework's message and code on failure.
    void Play();
    void Stop();

    void SetRequestedFormat(const TCaptureFormat& format);  // used by the next build
    TCaptureFormat RequestedFormat() const { return FFormat; }
    // The caps the capsfilter asks of the source in the current graph (for diagnostics).
    QString NegotiationRequest() const { return FRequest; }
    // The camera mode chosen for the current graph (nothing while no graph is built).
    std::optional<TCameraMode> Mode() const { return FMode; }

    // True once the bound source has stopped for good: it ended its stream, failed, or its
    // device went away (NoteDeviceRemoved). The reason waits in TakeError. Any thread.
    bool SourceStopped() const;
    // The device monitor saw a camera go (any thread): when it is the bound one, the source
    // counts as stopped and the error listener hears of it. Pipewire's source only stalls when
    // its camera goes, so this is how that case is known at all.
    void NoteDeviceRemoved(const QString& deviceId);

    bool IsActive() const { return FPipeline != nullptr; }
    bool IsPlaying() const { return FPlaying; }
    int BoundIndex() const { return FBoundIndex; }

    // The picture controls of the bound source, taken anew at each call: the camera's own
    // controls when it has a device node, else the graph's balance element. nullptr when
    // nothing is bound or the device node cannot be opened. The object stays usable after
    // the graph is closed (it then adjusts nothing that is shown).
    std::unique_ptr<IPictureControls> PictureControls() const;

    // Copies the latest picture; false (out unchanged) before the first picture.
    bool CopyLatestPicture(TCapturedPicture& out) const;
    QSize LatestSize() const;            // 0 x 0 before the first picture
    std::uint64_t PictureCount() const;  // sequence number of the latest picture, 0 = none

    // Waits until a picture newer than `afterSequence` arrived or an error is pending.
    // Meant for pictova-cli and tests; the program's preview reacts to the listener instead.
    bool WaitForPicture(std::uint64_t afterSequence, std::chrono::milliseconds timeout) const;

    // The first error a streaming thread reported since the last call (a camera unplugged,
    // a format nobody could convert, ...).
    std::optional<TCameraError> TakeError();

    // Called on a streaming thread after every new picture / error; keep them short (post an
    // event). After the setter returns the previous listener is no longer called.
    void SetPictureListener(TListener listener);
    void SetErrorListener(TListener listener);

    // Expires when the pipeline is destroyed, so widgets that outlive it can tell.
    std::weak_ptr<void> AliveToken() const { return FAlive; }

private:
    struct TGraph;
    void Build(int index);
    TGraph MakeGraph(int index);
    void WatchBus(GstElement* pipeline);
    void Adopt(TGraph& graph, int index);
    void OpenSource();
    void ChooseMode(GstElement* source, GstElement* capsfilter, GstElement* convert, GstElement* sink);
    void InsertDecoder(TModeKind kind, GstElement* capsfilter, GstElement* convert);
    void Teardown();
    QString SourceKey(int index) const;
    void MarkStopped(const TCameraError& reason, bool failure);
    [[noreturn]] void ThrowPending(const char* fallback);
    void OnSample(GstAppSink* sink);
    void OnBusMessage(GstMessage* message);
    static int BusSyncHandler(GstBus* bus, GstMessage* message, void* self);
    static int NewSample(GstAppSink* sink, void* self);

    const TDeviceList& FDevices;
    TCaptureFormat FFormat;
    QString FRequest;
    std::optional<TCameraMode> FMode;
    QString FBoundDeviceId;  // under FPictureLock: the device monitor's id of the bound camera
    GstElement* FPipeline = nullptr;
    GstElement* FBalance = nullptr;  // our reference to the balance element, when the graph has one
    std::map<QString, TBalanceSettings> FBalanceSettings;  // by source, see SourceKey
    int FBoundIndex = -1;
    bool FPlaying = false;

    mutable std::mutex FPictureLock;
    mutable std::condition_variable FPictureCond;
    TCapturedPicture FLatest;
    std::vector<std::uint8_t> FScratch;  // streaming thread only: the next picture's bytes
    std::uint64_t FSequence = 0;
    std::optional<TCameraError> FPendingError;
    bool FStopped = false;           // the source ended, failed or went away; see SourceStopped
    bool FPendingIsFailure = false;  // FPendingError is an error, not the end of the stream

    std::mutex FListenerLock;
    TListener FPictureListener;
    TListener FErrorListener;
    std::shared_ptr<void> FAlive = std::make_shared<int>(0);
};
