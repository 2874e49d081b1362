#pragma once
// The capture sources the user can choose from: the cameras GStreamer's device monitor finds
// (class "Video/Source": Video4Linux devices and PipeWire cameras, one entry per physical
// camera, ordered by device path so positions stay stable between runs), followed by the
// extra sources named in the configuration as GStreamer source descriptions.
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

typedef struct _GstDevice GstDevice;
typedef struct _GstElement GstElement;
typedef struct _GstCaps GstCaps;

struct TCaptureDevice {
    QString Name;         // friendly name as the monitor or the configuration gives it
    QString Path;         // device node for cameras, empty for extra sources
    QString Description;  // GStreamer description for extra sources, empty for cameras
    QString Error;        // why an extra source cannot be used (empty when it is fine)
    bool IsExtra = false;
    QString Id;  // how the device monitor tells this camera apart ("v4l2:/dev/video0", "pipewire:42")
};

// A camera as a device monitor reports it, before duplicates are dropped.
struct TFoundCamera {
    QString Name;
    QString Path;
    QString Id;
    bool ThroughPipeWire = false;
    // What names the physical camera: its Video4Linux node and its bus position, as far as the
    // provider tells them. Two entries sharing one are the same camera.
    QStringList PhysicalKeys;
};

// PipeWire offers the Video4Linux cameras again (and sometimes once more through libcamera):
// keeps one entry per physical camera, the direct Video4Linux one where there is one (it has
// the device's own picture controls), else the first; order otherwise kept.
std::vector<TFoundCamera> OnePerCamera(std::vector<TFoundCamera> cameras);

// What the monitor tells of one device (any thread; for the device watcher and the list).
TFoundCamera DescribeDevice(GstDevice* device);

using TExtraSources = std::vector<std::pair<QString, QString>>;  // (name, description)

class TDeviceList {
public:
    TDeviceList();
    ~TDeviceList();
    TDeviceList(const TDeviceList&) = delete;
    TDeviceList& operator=(const TDeviceList&) = delete;

    // Lists the cameras present now, then the extra sources in the order given. A faulty extra
    // source keeps its position (the configuration stores positions) but carries an Error.
    void Enumerate(const TExtraSources& extraSources = {});
    void Clear();

    int Count() const { return static_cast<int>(FItems.size()); }
    int CameraCount() const { return static_cast<int>(FDevices.size()); }
    const TCaptureDevice& At(int index) const { return FItems.at(index); }
    QStringList Names() const;
    QStringList Errors() const;  // "name: reason" for every faulty extra source

    // A new, floating-free (owned) source element for the position: the camera's own element or
    // a bin built from the description with its output ghosted. Throws TCameraError for a
    // faulty extra source; out-of-range positions are the caller's business (returns nullptr).
    GstElement* CreateSource(int index) const;

    // What the camera at the position says it can give (its modes), or nullptr for an extra
    // source or a camera that does not say. The caller owns the result.
    GstCaps* CameraCaps(int index) const;

    // Builds a bin from a source description and checks that it produces video and does not
    // consume it (the program adds conversion and sink itself). Throws TCameraError.
    static GstElement* ParseSourceDescription(const QString& name, const QString& description);

private:
    std::vector<TCaptureDevice> FItems;
    std::vector<GstDevice*> FDevices;  // owned references, same order as the first FItems
};
