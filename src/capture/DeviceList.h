#pragma once
// The capture sources the user can choose from: the cameras GStreamer's device monitor finds
// (class "Video/Source", ordered by device path so positions stay stable between runs),
// followed by the extra sources named in the configuration as GStreamer source descriptions.
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

typedef struct _GstDevice GstDevice;
typedef struct _GstElement GstElement;

struct TCaptureDevice {
    QString Name;         // friendly name as the monitor or the configuration gives it
    QString Path;         // device node for cameras, empty for extra sources
    QString Description;  // GStreamer description for extra sources, empty for cameras
    QString Error;        // why an extra source cannot be used (empty when it is fine)
    bool IsExtra = false;
};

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

    // Builds a bin from a source description and checks that it produces video and does not
    // consume it (the program adds conversion and sink itself). Throws TCameraError.
    static GstElement* ParseSourceDescription(const QString& name, const QString& description);

private:
    std::vector<TCaptureDevice> FItems;
    std::vector<GstDevice*> FDevices;  // owned references, same order as the first FItems
};
