// The program's Video4Linux code and GStreamer's v4l2src against a camera below the kernel
// interface: fake_v4l2/FakeV4l2Device.c, preloaded into this test, answers the ioctls of a UVC
// camera for /dev/pictova-fake-video0 and logs what is set on it.
#include "CameraPipeline.h"
#include "DeviceList.h"
#include "PictureControls.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

const QString kDevice = QStringLiteral("/dev/pictova-fake-video0");

class FakeV4l2 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("LD_PRELOAD"))
            GTEST_SKIP() << "needs the fake device preloaded (run through ctest)";
        ASSERT_TRUE(FDir.isValid());
        qputenv("PICTOVA_FAKE_V4L2_LOG", Log().toLocal8Bit());
        // What the device sends in its MJPEG modes: a red picture, as its YUYV ones.
        const QString jpeg = FDir.filePath("red.jpg");
        qputenv("PICTOVA_FAKE_V4L2_JPEG", jpeg.toLocal8Bit());
        EnsureGstInitialised();
        const QString encode = "videotestsrc num-buffers=1 pattern=red ! video/x-raw,width=1280,height=720"
                               " ! jpegenc ! filesink location="
                               + jpeg;
        GError* error = nullptr;
        GstElement* pipeline = gst_parse_launch(encode.toUtf8().constData(), &error);
        ASSERT_TRUE(pipeline && !error);
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        GstMessage* end = gst_bus_timed_pop_filtered(GST_ELEMENT_BUS(pipeline), 10 * GST_SECOND,
                                                     GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        ASSERT_TRUE(end && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS);
        gst_message_unref(end);
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
    QString Log() const { return FDir.filePath("device.log"); }
    QStringList Logged() const
    {
        QFile f(Log());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // Waits (bounded) until the device has been told `line`.
    bool WaitLogged(const QString& line) const
    {
        for (int i = 0; i < 200 && !Logged().contains(line); ++i)
            std::this_thread::sleep_for(50ms);
        return Logged().contains(line);
    }
    QTemporaryDir FDir;
};

TEST_F(FakeV4l2, DeviceNodeControlsReadAndWriteTheDriversControls)
{
    ASSERT_TRUE(IsDeviceNode(kDevice));
    auto controls = CreateV4l2PictureControls(kDevice);
    ASSERT_TRUE(controls);

    struct TRow {
        TVideoProperty Property;
        bool Present;
        std::int32_t Min, Max, Default, Caps;
    };
    const TRow rows[] = {
        {TVideoProperty::Brightness, true, -64, 64, 0, kVideoPropFlagsManual},
        {TVideoProperty::Contrast, true, 0, 100, 32, kVideoPropFlagsManual},
        {TVideoProperty::Gamma, true, 72, 500, 100, kVideoPropFlagsManual},
        {TVideoProperty::WhiteBalance, true, 2800, 6500, 4600, kVideoPropFlagsManual | kVideoPropFlagsAuto},
        {TVideoProperty::Sharpness, false, 0, 0, 0, 0},  // disabled by the driver
        {TVideoProperty::Hue, false, 0, 0, 0, 0},        // not there at all
        {TVideoProperty::Gain, false, 0, 0, 0, 0},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.Property));
        TVideoPropRange range;
        ASSERT_EQ(controls->GetRange(row.Property, range), row.Present);
        if (!row.Present)
            continue;
        EXPECT_EQ(range.Min, row.Min);
        EXPECT_EQ(range.Max, row.Max);
        EXPECT_EQ(range.Default, row.Default);
        EXPECT_EQ(range.Caps, row.Caps);
    }

    // A value inside the range reaches the driver; one outside it is refused before.
    EXPECT_TRUE(controls->Set(TVideoProperty::Brightness, 20, kVideoPropFlagsManual));
    std::int32_t value = 0, flags = 0;
    ASSERT_TRUE(controls->Get(TVideoProperty::Brightness, value, flags));
    EXPECT_EQ(value, 20);
    EXPECT_EQ(flags, kVideoPropFlagsManual);
    EXPECT_FALSE(controls->Set(TVideoProperty::Brightness, 65, kVideoPropFlagsManual));

    // White balance starts automatic; a manual value switches the automatic mode off first
    // (the driver refuses the temperature while it is on), and automatic switches it back.
    ASSERT_TRUE(controls->Get(TVideoProperty::WhiteBalance, value, flags));
    EXPECT_EQ(flags, kVideoPropFlagsAuto);
    EXPECT_TRUE(controls->Set(TVideoProperty::WhiteBalance, 4000, kVideoPropFlagsManual));
    ASSERT_TRUE(controls->Get(TVideoProperty::WhiteBalance, value, flags));
    EXPECT_EQ(value, 4000);
    EXPECT_EQ(flags, kVideoPropFlagsManual);
    EXPECT_TRUE(controls->Set(TVideoProperty::WhiteBalance, 0, kVideoPropFlagsAuto));
    ASSERT_TRUE(controls->Get(TVideoProperty::WhiteBalance, value, flags));
    EXPECT_EQ(flags, kVideoPropFlagsAuto);
    EXPECT_EQ(Logged(),
              (QStringList{"S_CTRL Brightness 20", "S_CTRL White Balance, Automatic 0",
                           "S_CTRL White Balance Temperature 4000", "S_CTRL White Balance, Automatic 1"}));
}

// v4l2src lists the device's modes; the mode chosen for each capture size is the one set on
// the device, and its pictures (solid red, YUYV or JPEG) come out decoded in the capture size.
TEST_F(FakeV4l2, TheModeChosenIsTheOneSetOnTheDevice)
{
    struct TCase {
        QSize Size;
        const char* Mode;
        const char* Format;  // as the device logs it
        const char* Rate;
    };
    const TCase cases[] = {
        {{640, 480}, "raw 640x480 30 fps", "S_FMT YUYV 640x480", "S_PARM 30 fps"},
        {{1280, 720}, "MJPEG 1280x720 30 fps", "S_FMT MJPG 1280x720", "S_PARM 30 fps"},
        {{800, 600}, "MJPEG 1280x720 30 fps (scaled)", "S_FMT MJPG 1280x720", "S_PARM 30 fps"},
        {{320, 240}, "raw 640x480 30 fps (scaled)", "S_FMT YUYV 640x480", "S_PARM 30 fps"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Mode);
        QFile::remove(Log());
        TDeviceList devices;
        devices.Enumerate({{"Fake", "v4l2src device=" + kDevice}});
        TCameraPipeline p(devices);
        p.SetRequestedFormat({c.Size.width(), c.Size.height(), 30});
        p.SetCameraIndex(devices.Count() - 1);
        ASSERT_TRUE(p.Mode().has_value());
        EXPECT_EQ(CameraModeText(*p.Mode()).toStdString(), c.Mode);
        EXPECT_TRUE(WaitLogged(c.Format)) << Logged().join(" | ").toStdString();
        EXPECT_TRUE(WaitLogged(c.Rate)) << Logged().join(" | ").toStdString();
        ASSERT_TRUE(p.WaitForPicture(0, 10s));
        TCapturedPicture pic;
        ASSERT_TRUE(p.CopyLatestPicture(pic));
        EXPECT_EQ(QSize(pic.Width, pic.Height), c.Size);
        const std::uint8_t* px = pic.Row(pic.Height / 2) + pic.Width / 2 * 3;
        EXPECT_GT(px[0], 200);
        EXPECT_LT(px[1], 60);
        EXPECT_LT(px[2], 60);
    }
}

}  // namespace
