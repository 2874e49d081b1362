// Which camera mode is asked for a capture size, from the caps a camera offers.
#include "CameraError.h"
#include "CameraMode.h"
#include "GstHandle.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

namespace {

// One row: the caps a camera offers, the capture size and preview rate given to ChooseCameraMode,
// and the text expected for its choice.
struct TModeCase {
    const char* Name;
    const char* Offered;  // caps as a camera's output pad reports them
    QSize Size;
    int PreviewRate;
    const char* Chosen;  // CameraModeText of the choice, or nullptr for none
};

// A UVC camera as Video4Linux lists it: raw YUYV only up to 10 fps at 1280x720, MJPEG at 30.
constexpr const char* kUvc = "video/x-raw,format=YUY2,width=640,height=480,framerate={30/1,15/1};"
                             "video/x-raw,format=YUY2,width=1280,height=720,framerate={10/1,5/1};"
                             "image/jpeg,width=1280,height=720,framerate={30/1,15/1};"
                             "image/jpeg,width=640,height=480,framerate={30/1,15/1};"
                             "image/jpeg,width=320,height=240,framerate={60/1,30/1}";

// The rows compare rates capped at the preview rate: at 1280x720 with a preview rate of 10,
// MJPEG's slowest 15 and raw's 10 both count as 10, so raw wins the tie at 10 fps.
const TModeCase kCases[] = {
    {"MJPEG wins at its higher rate", kUvc, {1280, 720}, 50, "MJPEG 1280x720 30 fps"},
    {"raw wins at an equal rate", kUvc, {640, 480}, 50, "raw 640x480 30 fps"},
    {"no faster than the preview rate", kUvc, {320, 240}, 50, "MJPEG 320x240 30 fps"},
    {"the preview rate caps the comparison", kUvc, {1280, 720}, 10, "raw 1280x720 10 fps"},
    {"scaled from the smallest larger mode", kUvc, {800, 600}, 50, "MJPEG 1280x720 30 fps (scaled)"},
    {"scaled up from the largest when none is larger",
     kUvc,
     {1920, 1080},
     50,
     "MJPEG 1280x720 30 fps (scaled)"},
    {"ranges take the size and rate",
     "video/x-raw,width=[16,4096],height=[16,4096],framerate=[1/1,60/1]",
     {322, 242},
     25,
     "raw 322x242 25 fps"},
    {"a rate range below the preview rate gives its top",
     "video/x-raw,width=640,height=480,framerate=[1/1,15/1]",
     {640, 480},
     50,
     "raw 640x480 15 fps"},
    {"only faster rates: the slowest",
     "video/x-raw,width=640,height=480,framerate={90/1,60/1}",
     {640, 480},
     30,
     "raw 640x480 60 fps"},
    {"no rate given: the preview rate",
     "video/x-raw,width=640,height=480",
     {640, 480},
     20,
     "raw 640x480 20 fps"},
    {"anything: raw at the capture size", "ANY", {320, 240}, 50, "raw 320x240 50 fps"},
    {"audio is no mode", "audio/x-raw,rate=44100", {640, 480}, 50, nullptr},
    {"a type nothing decodes is no mode",
     "video/x-pictova-unknown,width=640,height=480",
     {640, 480},
     50,
     nullptr},
};

class CameraMode : public ::testing::TestWithParam<TModeCase> {
protected:
    // GStreamer is initialised once, before any row parses its caps.
    static void SetUpTestSuite() { EnsureGstInitialised(); }
};

TEST_P(CameraMode, ChoosesTheFastestModeOfTheCaptureSize)
{
    const TModeCase& c = GetParam();
    TCapsPtr offered(gst_caps_from_string(c.Offered));
    ASSERT_TRUE(offered) << c.Offered;
    const std::optional<TCameraMode> mode = ChooseCameraMode(offered.get(), c.Size, c.PreviewRate);
    if (!c.Chosen) {
        // The streamed text is built only when the expectation fails, that is when a mode was
        // returned, so dereferencing it is safe.
        EXPECT_FALSE(mode.has_value()) << CameraModeText(*mode).toStdString();
        return;
    }
    ASSERT_TRUE(mode.has_value());
    EXPECT_EQ(CameraModeText(*mode).toStdString(), c.Chosen);
    // What is asked of the camera is one of the modes it offers.
    TCapsPtr asked(CameraModeCaps(*mode));
    EXPECT_TRUE(gst_caps_can_intersect(asked.get(), offered.get()));
}

// Test names are the row names stripped to letters and digits, since googletest allows only
// alphanumerics and underscores in parameter names.
INSTANTIATE_TEST_SUITE_P(Offers, CameraMode, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.Name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += *p;
    return name;
});

TEST(CameraModeDecoders, CompressedTypesGoThroughADecoderThisMachineHas)
{
    EnsureGstInitialised();
    // Motion JPEG as some cameras label it: decodebin finds jpegdec for it.
    TCapsPtr jpeg(gst_caps_from_string("image/jpeg,width=640,height=480,framerate=30/1"));
    const std::optional<TCameraMode> mode = ChooseCameraMode(jpeg.get(), {640, 480}, 30);
    ASSERT_TRUE(mode.has_value());
    EXPECT_EQ(mode->Kind, TModeKind::Jpeg);
    EXPECT_TRUE(CanDecode(jpeg.get()));
    // A media type nothing decodes, so CanDecode must answer false rather than fail.
    TCapsPtr unknown(gst_caps_from_string("video/x-pictova-unknown"));
    EXPECT_FALSE(CanDecode(unknown.get()));
}

}  // namespace
