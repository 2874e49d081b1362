#pragma once
// The picture controls of the open capture source (brightness, contrast, ... gain), as the
// video settings window sees them: ten properties, each with a range, a value and control
// flags that say whether the source adjusts the property by itself or takes the program's value.
//
// Two kinds of source stand behind it: a camera with a device node (V4L2 controls on
// /dev/videoN) and every other source (test pattern, network cameras, configured sources),
// whose picture passes a `videobalance` element in the capture graph. README.md has the table
// of what each property maps to.
#include <QString>

#include <cstdint>
#include <memory>

typedef struct _GstElement GstElement;

// Numbered top to bottom as the video settings window shows them; the numbers are the rows.
enum class TVideoProperty : int {
    Brightness = 0,
    Contrast = 1,
    Hue = 2,
    Saturation = 3,
    Sharpness = 4,
    Gamma = 5,
    ColorEnable = 6,
    WhiteBalance = 7,
    BacklightCompensation = 8,
    Gain = 9,
};
constexpr int kVideoPropertyCount = 10;

// Control flags.
constexpr std::int32_t kVideoPropFlagsAuto = 1;    // the source adjusts the property by itself
constexpr std::int32_t kVideoPropFlagsManual = 2;  // the source uses the value the program sets

struct TVideoPropRange {
    std::int32_t Min = 0;
    std::int32_t Max = 0;
    std::int32_t Step = 1;
    std::int32_t Default = 0;
    std::int32_t Caps = 0;  // the flags the property accepts (Auto, Manual or both)
};

class IPictureControls {
public:
    virtual ~IPictureControls() = default;
    // False when the source does not have the property (or has it switched off).
    virtual bool GetRange(TVideoProperty property, TVideoPropRange& range) = 0;
    // The current value and flags; false (outputs unchanged) when they cannot be read.
    virtual bool Get(TVideoProperty property, std::int32_t& value, std::int32_t& flags) = 0;
    // Applies the value with the flags; true only when the source took them. With the Auto
    // flag the source is switched to automatic control and the value is not written.
    virtual bool Set(TVideoProperty property, std::int32_t value, std::int32_t flags) = 0;
};

// V4L2 controls of the device node `devicePath`; nullptr when the node cannot be opened.
std::unique_ptr<IPictureControls> CreateV4l2PictureControls(const QString& devicePath);

// Brightness, contrast, hue and saturation of a `videobalance` element (it takes its own
// reference); the other six properties are not there.
std::unique_ptr<IPictureControls> CreateBalancePictureControls(GstElement* balance);

// The settings of a balance element, kept while its graph is rebuilt or closed so that a source
// keeps its adjustments for the whole run, as a camera keeps its own controls.
struct TBalanceSettings {
    double Brightness = 0.0;
    double Contrast = 1.0;
    double Hue = 0.0;
    double Saturation = 1.0;
};
TBalanceSettings ReadBalanceSettings(GstElement* balance);
void ApplyBalanceSettings(GstElement* balance, const TBalanceSettings& settings);

// True for a path that names a character device such as /dev/video0: a source that has its
// own controls.
bool IsDeviceNode(const QString& path);
