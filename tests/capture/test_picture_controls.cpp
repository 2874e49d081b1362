// Picture controls of the capture graph: the balance element that sources without a device
// node pass through (on the test pattern), and a camera's V4L2 controls where a camera exists.
#include "CameraPipeline.h"
#include "DeviceList.h"
#include "PictureControls.h"
#include "SmpteBars.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <cstring>

using namespace std::chrono_literals;

namespace {

constexpr auto ControlsPictureWait = 10s;
constexpr int kWidth = 160;
constexpr int kHeight = 120;
// The colour bars fill the upper two thirds; below them the pattern has a noise patch that
// changes with every picture.
constexpr int kBarRows = kHeight * 2 / 3 - 4;

double MeanLuminance(const TCapturedPicture& pic)
{
    double sum = 0;
    for (int y = 0; y < pic.Height; ++y)
        for (int x = 0; x < pic.Width; ++x) {
            const std::uint8_t* p = pic.Row(y) + x * 3;
            sum += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
        }
    return sum / (static_cast<double>(pic.Width) * pic.Height);
}

// The largest difference between two channels of one pixel, over the bars.
int LargestChannelSpread(const TCapturedPicture& pic)
{
    int spread = 0;
    for (int y = 0; y < kBarRows; ++y)
        for (int x = 0; x < pic.Width; ++x) {
            const std::uint8_t* p = pic.Row(y) + x * 3;
            spread = std::max({spread, std::abs(p[0] - p[1]), std::abs(p[1] - p[2]), std::abs(p[0] - p[2])});
        }
    return spread;
}

// Brightest minus darkest pixel luminance over the bars.
double LuminanceSpan(const TCapturedPicture& pic)
{
    double low = 255, high = 0;
    for (int y = 0; y < kBarRows; ++y)
        for (int x = 0; x < pic.Width; ++x) {
            const std::uint8_t* p = pic.Row(y) + x * 3;
            const double luma = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            low = std::min(low, luma);
            high = std::max(high, luma);
        }
    return high - low;
}

std::vector<std::uint8_t> BarBytes(const TCapturedPicture& pic)
{
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < kBarRows; ++y)
        bytes.insert(bytes.end(), pic.Row(y), pic.Row(y) + pic.Width * 3);
    return bytes;
}

// The same pattern through a plain converter, with no balance element anywhere.
std::vector<std::uint8_t> ReferenceBarBytes()
{
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(
        "videotestsrc pattern=smpte num-buffers=1 ! video/x-raw,width=160,height=120 ! videoconvert ! "
        "video/x-raw,format=RGB ! appsink name=out",
        &error);
    EXPECT_TRUE(pipeline) << (error ? error->message : "");
    if (!pipeline)
        return {};
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND);
    std::vector<std::uint8_t> bytes;
    if (sample) {
        GstVideoInfo info;
        GstVideoFrame frame;
        if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample))
            && gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
            const auto* data = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
            const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
            for (int y = 0; y < kBarRows; ++y)
                bytes.insert(bytes.end(), data + y * stride, data + y * stride + kWidth * 3);
            gst_video_frame_unmap(&frame);
        }
        gst_sample_unref(sample);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return bytes;
}

class PictureControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        Devices.Enumerate({{"Bars", "videotestsrc is-live=true pattern=smpte"},
                           {"Ball", "videotestsrc is-live=true pattern=ball"}});
        Camera.SetRequestedFormat({kWidth, kHeight, 30});
    }

    int Bars() const { return Devices.CameraCount(); }
    int Ball() const { return Devices.CameraCount() + 1; }

    std::int32_t Brightness()
    {
        std::int32_t value = -999, flags = 0;
        auto controls = Camera.PictureControls();
        EXPECT_TRUE(controls && controls->Get(TVideoProperty::Brightness, value, flags));
        return value;
    }

    // A picture taken wholly after the last change: the one being converted while a setting
    // changes, and the one waiting in the buffer, may still show the old setting.
    TCapturedPicture PictureAfterChange()
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(Camera.WaitForPicture(Camera.PictureCount(), ControlsPictureWait))
                << "no picture came";
        TCapturedPicture pic;
        EXPECT_TRUE(Camera.CopyLatestPicture(pic));
        return pic;
    }

    TDeviceList Devices;
    TCameraPipeline Camera{Devices};
};

TEST_F(PictureControls, NoneWithoutABoundSource)
{
    EXPECT_EQ(Camera.PictureControls(), nullptr);
    Camera.SetCameraIndex(Bars());
    EXPECT_NE(Camera.PictureControls(), nullptr);
    Camera.CloseCamera();
    EXPECT_EQ(Camera.PictureControls(), nullptr);
}

TEST_F(PictureControls, BalanceOffersFourPropertiesOnIntegerScales)
{
    Camera.SetCameraIndex(Bars());
    auto controls = Camera.PictureControls();
    ASSERT_TRUE(controls);
    struct TCase {
        TVideoProperty Property;
        bool Supported;
        std::int32_t Min, Max, Default;
    };
    const TCase cases[] = {
        {TVideoProperty::Brightness, true, -100, 100, 0},
        {TVideoProperty::Contrast, true, 0, 200, 100},
        {TVideoProperty::Hue, true, -180, 180, 0},
        {TVideoProperty::Saturation, true, 0, 200, 100},
        {TVideoProperty::Sharpness, false, 0, 0, 0},
        {TVideoProperty::Gamma, false, 0, 0, 0},
        {TVideoProperty::ColorEnable, false, 0, 0, 0},
        {TVideoProperty::WhiteBalance, false, 0, 0, 0},
        {TVideoProperty::BacklightCompensation, false, 0, 0, 0},
        {TVideoProperty::Gain, false, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Property));
        TVideoPropRange range;
        ASSERT_EQ(controls->GetRange(c.Property, range), c.Supported);
        std::int32_t value = -7, flags = -7;
        EXPECT_EQ(controls->Get(c.Property, value, flags), c.Supported);
        EXPECT_EQ(controls->Set(c.Property, c.Default, kVideoPropFlagsManual), c.Supported);
        if (!c.Supported)
            continue;
        EXPECT_EQ(range.Min, c.Min);
        EXPECT_EQ(range.Max, c.Max);
        EXPECT_EQ(range.Default, c.Default);
        EXPECT_EQ(range.Caps, kVideoPropFlagsManual);
        EXPECT_EQ(value, c.Default);  // a new graph starts neutral
        EXPECT_EQ(flags, kVideoPropFlagsManual);
        // Every step of the scale reads back as set; no automatic mode, nothing beyond the scale.
        for (std::int32_t v : {c.Min, c.Min + 1, c.Max - 1, c.Max}) {
            EXPECT_TRUE(controls->Set(c.Property, v, kVideoPropFlagsManual));
            EXPECT_TRUE(controls->Get(c.Property, value, flags));
            EXPECT_EQ(value, v);
        }
        EXPECT_FALSE(controls->Set(c.Property, c.Max + 1, kVideoPropFlagsManual));
        EXPECT_FALSE(controls->Set(c.Property, c.Min - 1, kVideoPropFlagsManual));
        EXPECT_FALSE(controls->Set(c.Property, c.Default, kVideoPropFlagsAuto));
        EXPECT_TRUE(controls->Get(c.Property, value, flags));
        EXPECT_EQ(value, c.Max);
    }
}

// A neutral balance leaves the source's bytes as they are: the bars are exactly what a plain
// converter makes of the pattern, before any change and after going back to neutral.
TEST_F(PictureControls, BalanceChangesThePictureAndNeutralLeavesItUntouched)
{
    Camera.SetCameraIndex(Bars());
    const TCapturedPicture neutral = PictureAfterChange();
    ASSERT_FALSE(neutral.IsEmpty());
    EXPECT_EQ(BarBytes(neutral), ReferenceBarBytes());
    const double neutralLuma = MeanLuminance(neutral);
    ASSERT_GT(LargestChannelSpread(neutral), 150);  // the bars are coloured

    struct TCase {
        const char* Name;
        TVideoProperty Property;
        std::int32_t Value;
        std::function<void(const TCapturedPicture&)> Check;
    };
    const TCase cases[] = {
        {"brighter", TVideoProperty::Brightness, 40,
         [&](const TCapturedPicture& p) { EXPECT_GT(MeanLuminance(p), neutralLuma + 40); }},
        {"darker", TVideoProperty::Brightness, -40,
         [&](const TCapturedPicture& p) { EXPECT_LT(MeanLuminance(p), neutralLuma - 40); }},
        {"grey", TVideoProperty::Saturation, 0,
         [](const TCapturedPicture& p) { EXPECT_LE(LargestChannelSpread(p), 6); }},
        {"flat", TVideoProperty::Contrast, 0,
         [&](const TCapturedPicture& p) {
             // Chroma stays, so colours keep some spread of luminance after conversion.
             EXPECT_LT(LuminanceSpan(p), LuminanceSpan(neutral) / 2);
         }},
        {"turned", TVideoProperty::Hue, 180,
         [&](const TCapturedPicture& p) {
             // Half a turn of the colour wheel: the yellow bar turns blue-ish.
             const std::uint8_t* px = p.Row(BarY(p.Height)) + BarX(1, p.Width) * 3;
             EXPECT_GT(px[2], px[0]) << int(px[0]) << "," << int(px[1]) << "," << int(px[2]);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto controls = Camera.PictureControls();
        ASSERT_TRUE(controls);
        TVideoPropRange range;
        ASSERT_TRUE(controls->GetRange(c.Property, range));
        ASSERT_TRUE(controls->Set(c.Property, c.Value, kVideoPropFlagsManual));
        c.Check(PictureAfterChange());
        ASSERT_TRUE(controls->Set(c.Property, range.Default, kVideoPropFlagsManual));
        EXPECT_EQ(BarBytes(PictureAfterChange()), BarBytes(neutral));
    }
}

// Like a camera's own controls, a source's adjustments last while the program runs: through a
// graph built again for a new format, a closed camera, and other sources in between.
TEST_F(PictureControls, BalanceSettingsStayWithTheirSource)
{
    Camera.SetCameraIndex(Bars());
    ASSERT_TRUE(Camera.PictureControls()->Set(TVideoProperty::Brightness, 40, kVideoPropFlagsManual));
    Camera.OpenCamera(false, Bars(), {kWidth, kHeight, 25});
    EXPECT_EQ(Brightness(), 40);
    Camera.CloseCamera();
    Camera.SetCameraIndex(Ball());
    EXPECT_EQ(Brightness(), 0);
    ASSERT_TRUE(Camera.PictureControls()->Set(TVideoProperty::Brightness, -20, kVideoPropFlagsManual));
    Camera.SetCameraIndex(Bars());
    EXPECT_EQ(Brightness(), 40);
    Camera.SetCameraIndex(Ball());
    EXPECT_EQ(Brightness(), -20);
}

// Only where a camera with a device node exists. Each property is written back with the value
// and control it has, so the camera ends as it was.
TEST_F(PictureControls, V4l2CameraReadsAndWritesItsOwnControls)
{
    int camera = -1;
    for (int i = 0; i < Devices.CameraCount() && camera < 0; ++i)
        if (IsDeviceNode(Devices.At(i).Path))
            camera = i;
    if (camera < 0)
        GTEST_SKIP() << "no camera with a V4L2 device node on this machine";

    Camera.SetCameraIndex(camera);
    auto controls = Camera.PictureControls();
    ASSERT_TRUE(controls) << Devices.At(camera).Path.toStdString();
    int supported = 0;
    for (int row = 0; row < kVideoPropertyCount; ++row) {
        const auto property = static_cast<TVideoProperty>(row);
        SCOPED_TRACE(row);
        TVideoPropRange range;
        if (!controls->GetRange(property, range))
            continue;
        ++supported;
        EXPECT_LE(range.Min, range.Max);
        EXPECT_TRUE(range.Caps & kVideoPropFlagsManual);
        std::int32_t value = 0, flags = 0;
        ASSERT_TRUE(controls->Get(property, value, flags));
        EXPECT_TRUE(flags == kVideoPropFlagsAuto || flags == kVideoPropFlagsManual);
        if (flags == kVideoPropFlagsAuto) {
            EXPECT_TRUE(range.Caps & kVideoPropFlagsAuto);
        }
        if (flags == kVideoPropFlagsManual && value >= range.Min && value <= range.Max) {
            EXPECT_TRUE(controls->Set(property, value, kVideoPropFlagsManual));
            std::int32_t again = 0, againFlags = 0;
            ASSERT_TRUE(controls->Get(property, again, againFlags));
            EXPECT_EQ(again, value);
        }
        EXPECT_FALSE(controls->Set(property, range.Max, 0));  // no flags: refused
    }
    EXPECT_GT(supported, 0) << "the camera offers none of the ten controls";
}

}  // namespace
