// Picture controls of sources without a device node: the `videobalance` element between the
// converter and the picture buffer. At its neutral settings the element passes the picture
// through untouched, so a source nobody adjusted gives the same bytes as without it.
#include "PictureControls.h"

#include <gst/gst.h>

#include <cmath>

namespace {

// One balance property as the window's integer scale: value = neutral + scale * (property - its
// neutral). Brightness and hue run -1 .. 1 in the element, contrast and saturation 0 .. 2.
struct TBalanceScale {
    const char* Name;
    std::int32_t Min, Max, Default;
    double Neutral;  // the element's neutral setting
    double Scale;    // integer steps per unit of the element's property
};

// Hue in degrees (the element's -1 .. 1 is a turn of -180 .. 180 degrees); the others in
// percent of their full swing.
const TBalanceScale* BalanceScale(TVideoProperty property)
{
    static const TBalanceScale brightness{"brightness", -100, 100, 0, 0.0, 100.0};
    static const TBalanceScale contrast{"contrast", 0, 200, 100, 1.0, 100.0};
    static const TBalanceScale hue{"hue", -180, 180, 0, 0.0, 180.0};
    static const TBalanceScale saturation{"saturation", 0, 200, 100, 1.0, 100.0};
    switch (property) {
    case TVideoProperty::Brightness:
        return &brightness;
    case TVideoProperty::Contrast:
        return &contrast;
    case TVideoProperty::Hue:
        return &hue;
    case TVideoProperty::Saturation:
        return &saturation;
    default:
        return nullptr;
    }
}

class TBalancePictureControls final : public IPictureControls {
public:
    explicit TBalancePictureControls(GstElement* balance)
        : FBalance(GST_ELEMENT(gst_object_ref(balance)))
    {
    }
    ~TBalancePictureControls() override { gst_object_unref(FBalance); }
    TBalancePictureControls(const TBalancePictureControls&) = delete;
    TBalancePictureControls& operator=(const TBalancePictureControls&) = delete;

    bool GetRange(TVideoProperty property, TVideoPropRange& range) override
    {
        const TBalanceScale* s = BalanceScale(property);
        if (!s)
            return false;
        range = {s->Min, s->Max, 1, s->Default, kVideoPropFlagsManual};
        return true;
    }

    bool Get(TVideoProperty property, std::int32_t& value, std::int32_t& flags) override
    {
        const TBalanceScale* s = BalanceScale(property);
        if (!s)
            return false;
        double setting = s->Neutral;
        g_object_get(FBalance, s->Name, &setting, nullptr);
        value = static_cast<std::int32_t>(std::lround((setting - s->Neutral) * s->Scale)) + s->Default;
        flags = kVideoPropFlagsManual;
        return true;
    }

    // The element has no automatic mode, and a value outside the scale is refused rather than
    // clamped, so that the window never shows a value the picture does not have.
    bool Set(TVideoProperty property, std::int32_t value, std::int32_t flags) override
    {
        const TBalanceScale* s = BalanceScale(property);
        if (!s || flags != kVideoPropFlagsManual || value < s->Min || value > s->Max)
            return false;
        const double setting = s->Neutral + (value - s->Default) / s->Scale;
        g_object_set(FBalance, s->Name, setting, nullptr);
        return true;
    }

private:
    GstElement* FBalance;
};

}  // namespace

TBalanceSettings ReadBalanceSettings(GstElement* balance)
{
    TBalanceSettings s;
    g_object_get(balance, "brightness", &s.Brightness, "contrast", &s.Contrast, "hue", &s.Hue, "saturation",
                 &s.Saturation, nullptr);
    return s;
}

void ApplyBalanceSettings(GstElement* balance, const TBalanceSettings& s)
{
    g_object_set(balance, "brightness", s.Brightness, "contrast", s.Contrast, "hue", s.Hue, "saturation",
                 s.Saturation, nullptr);
}

std::unique_ptr<IPictureControls> CreateBalancePictureControls(GstElement* balance)
{
    if (!balance)
        return nullptr;
    return std::make_unique<TBalancePictureControls>(balance);
}
