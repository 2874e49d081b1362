// Picture controls of a camera with a device node: V4L2 controls read and written by ioctl on
// the node. The node may be opened while the capture graph streams from it; controls are
// shared by every open handle of a device.
#include "PictureControls.h"

#include <linux/videodev2.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where each property lives on a V4L2 device. `AutoControl` (0 = none) is the boolean control
// that hands the property to the device; `Inverted` turns a 0/1 control the other way round.
struct TV4l2Mapping {
    std::uint32_t Control;
    std::uint32_t AutoControl;
    bool Inverted;
};

TV4l2Mapping V4l2Mapping(TVideoProperty property)
{
    switch (property) {
    case TVideoProperty::Brightness:
        return {V4L2_CID_BRIGHTNESS, V4L2_CID_AUTOBRIGHTNESS, false};
    case TVideoProperty::Contrast:
        return {V4L2_CID_CONTRAST, 0, false};
    case TVideoProperty::Hue:
        return {V4L2_CID_HUE, V4L2_CID_HUE_AUTO, false};
    case TVideoProperty::Saturation:
        return {V4L2_CID_SATURATION, 0, false};
    case TVideoProperty::Sharpness:
        return {V4L2_CID_SHARPNESS, 0, false};
    case TVideoProperty::Gamma:
        return {V4L2_CID_GAMMA, 0, false};
    case TVideoProperty::ColorEnable:
        // Colour on (1) is the colour killer off (0).
        return {V4L2_CID_COLOR_KILLER, 0, true};
    case TVideoProperty::WhiteBalance:
        return {V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE, false};
    case TVideoProperty::BacklightCompensation:
        return {V4L2_CID_BACKLIGHT_COMPENSATION, 0, false};
    case TVideoProperty::Gain:
        return {V4L2_CID_GAIN, V4L2_CID_AUTOGAIN, false};
    }
    return {0, 0, false};
}

int RetryIoctl(int fd, unsigned long request, void* arg)
{
    int result;
    do {
        result = ::ioctl(fd, request, arg);
    } while (result == -1 && errno == EINTR);
    return result;
}

class TV4l2PictureControls final : public IPictureControls {
public:
    explicit TV4l2PictureControls(int fd)
        : FFd(fd)
    {
    }
    ~TV4l2PictureControls() override { ::close(FFd); }
    TV4l2PictureControls(const TV4l2PictureControls&) = delete;
    TV4l2PictureControls& operator=(const TV4l2PictureControls&) = delete;

    bool GetRange(TVideoProperty property, TVideoPropRange& range) override
    {
        const TV4l2Mapping map = V4l2Mapping(property);
        v4l2_queryctrl query{};
        if (!Query(map.Control, query))
            return false;
        if (query.type != V4L2_CTRL_TYPE_INTEGER && query.type != V4L2_CTRL_TYPE_BOOLEAN)
            return false;
        range.Min = query.minimum;
        range.Max = query.maximum;
        range.Step = query.step;
        range.Default = query.default_value;
        if (map.Inverted) {
            range.Min = 0;
            range.Max = 1;
            range.Default = query.default_value ? 0 : 1;
        }
        range.Caps = kVideoPropFlagsManual | (HasAutoControl(map) ? kVideoPropFlagsAuto : 0);
        return true;
    }

    bool Get(TVideoProperty property, std::int32_t& value, std::int32_t& flags) override
    {
        const TV4l2Mapping map = V4l2Mapping(property);
        std::int32_t automatic = 0;
        const bool isAuto = HasAutoControl(map) && ReadControl(map.AutoControl, automatic) && automatic != 0;
        std::int32_t current = 0;
        if (!ReadControl(map.Control, current)) {
            // Some cameras cannot report a value they are adjusting themselves: the default
            // stands in, and the flags say who is in control.
            v4l2_queryctrl query{};
            if (!isAuto || !Query(map.Control, query))
                return false;
            current = query.default_value;
        }
        value = map.Inverted ? (current ? 0 : 1) : current;
        flags = isAuto ? kVideoPropFlagsAuto : kVideoPropFlagsManual;
        return true;
    }

    bool Set(TVideoProperty property, std::int32_t value, std::int32_t flags) override
    {
        const TV4l2Mapping map = V4l2Mapping(property);
        if (flags == kVideoPropFlagsAuto)
            return HasAutoControl(map) && WriteControl(map.AutoControl, 1);
        if (flags != kVideoPropFlagsManual)
            return false;
        // The driver would clamp an integer outside the range; refuse it instead, so the
        // window never shows a value the device does not have.
        TVideoPropRange range;
        if (!GetRange(property, range) || value < range.Min || value > range.Max)
            return false;
        if (HasAutoControl(map) && !WriteControl(map.AutoControl, 0))
            return false;
        return WriteControl(map.Control, map.Inverted ? (value ? 0 : 1) : value);
    }

private:
    bool Query(std::uint32_t id, v4l2_queryctrl& query) const
    {
        query = {};
        query.id = id;
        return RetryIoctl(FFd, VIDIOC_QUERYCTRL, &query) == 0 && !(query.flags & V4L2_CTRL_FLAG_DISABLED);
    }

    bool HasAutoControl(const TV4l2Mapping& map) const
    {
        v4l2_queryctrl query{};
        return map.AutoControl != 0 && Query(map.AutoControl, query);
    }

    bool ReadControl(std::uint32_t id, std::int32_t& value) const
    {
        v4l2_control control{};
        control.id = id;
        if (RetryIoctl(FFd, VIDIOC_G_CTRL, &control) != 0)
            return false;
        value = control.value;
        return true;
    }

    bool WriteControl(std::uint32_t id, std::int32_t value) const
    {
        v4l2_control control{};
        control.id = id;
        control.value = value;
        return RetryIoctl(FFd, VIDIOC_S_CTRL, &control) == 0;
    }

    int FFd;
};

}  // namespace

bool IsDeviceNode(const QString& path)
{
    struct stat info {};
    return path.startsWith(QLatin1String("/dev/")) && ::stat(path.toLocal8Bit().constData(), &info) == 0
           && S_ISCHR(info.st_mode);
}

std::unique_ptr<IPictureControls> CreateV4l2PictureControls(const QString& devicePath)
{
    if (!IsDeviceNode(devicePath))
        return nullptr;
    // Non-blocking: a control request must never wait for a picture.
    const int fd = ::open(devicePath.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::make_unique<TV4l2PictureControls>(fd);
}
