#pragma once
// What the configuration dialog needs of the window that owns the camera: the names to
// offer as capture devices, and the steps that put stored settings into effect. The main
// window implements it; tests use a fake.
#include <QStringList>

class IConfigHost {
public:
    virtual ~IConfigHost() = default;

    // Capture device names in device order (a device's position is its stored index).
    virtual QStringList CaptureDeviceNames() const = 0;
    // Stops the camera (and whatever shows with it) before the settings change under it.
    virtual void CloseCamera() = 0;
    // Reads the configuration file again.
    virtual void ReloadSettings() = 0;
    // Hides and shows the window again: it takes the current language's texts, names the
    // next output file, and chooses and opens the camera by the stored index.
    virtual void ShowAgain() = 0;
    // Binds the chosen camera anew with the stored capture size and preview rate.
    virtual void ReopenCamera() = 0;
};
