// The capture graph with real GStreamer sources (videotestsrc stands in for a camera).
#include "CameraPipeline.h"
#include "DeviceList.h"
#include "SmpteBars.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

using namespace std::chrono_literals;

namespace {

// Generous: only reached when a picture never comes, which is the failure being tested for.
constexpr auto PictureWait = 10s;

class Pipeline : public ::testing::Test {
protected:
    // Positions of the configured sources below, after whatever cameras the machine has.
    int Smpte() const { return Devices.CameraCount() + 0; }
    int Fixed320() const { return Devices.CameraCount() + 1; }
    int Fixed10Fps() const { return Devices.CameraCount() + 2; }
    int NoPictures() const { return Devices.CameraCount() + 3; }
    int MissingDevice() const { return Devices.CameraCount() + 4; }
    int MissingFile() const { return Devices.CameraCount() + 5; }
    int Jpeg() const { return Devices.CameraCount() + 6; }
    int Sound() const { return Devices.CameraCount() + 7; }
    int NotLive() const { return Devices.CameraCount() + 8; }
    int Mjpeg720() const { return Devices.CameraCount() + 9; }
    int Png() const { return Devices.CameraCount() + 10; }
    int TwelvePictures() const { return Devices.CameraCount() + 11; }

    void SetUp() override
    {
        Devices.Enumerate({
            {"Bars", "videotestsrc is-live=true pattern=smpte"},
            {"Bars 320", "videotestsrc is-live=true pattern=smpte ! video/x-raw,width=320,height=240"},
            {"Bars 10", "videotestsrc is-live=true pattern=smpte ! video/x-raw,framerate=10/1"},
            {"Nothing", "videotestsrc is-live=true num-buffers=0"},
            {"Unplugged", "v4l2src device=/dev/pictova-no-such-camera"},
            {"Missing file",
             "filesrc location=/nonexistent/pictova.raw ! rawvideoparse width=8 height=8 format=rgb"},
            {"Jpeg", "videotestsrc is-live=true pattern=smpte ! jpegenc"},
            {"Sound", "audiotestsrc is-live=true"},
            {"Not live", "videotestsrc pattern=smpte"},
            {"MJPEG 720p", "videotestsrc is-live=true pattern=smpte ! "
                           "video/x-raw,width=1280,height=720,framerate=30/1 ! jpegenc"
                           " ! image/jpeg,width=1280,height=720,framerate=30/1"},
            {"PNG", "videotestsrc is-live=true pattern=smpte ! video/x-raw,width=320,height=240 ! pngenc"},
            {"Twelve", "videotestsrc is-live=true pattern=smpte num-buffers=12"},
        });
    }

    TCapturedPicture NextPicture(TCameraPipeline& p)
    {
        const auto before = p.PictureCount();
        EXPECT_TRUE(p.WaitForPicture(before, PictureWait)) << "no picture came";
        TCapturedPicture picture;
        EXPECT_TRUE(p.CopyLatestPicture(picture));
        return picture;
    }

    TDeviceList Devices;
};

void ExpectBars(const TCapturedPicture& pic)
{
    ASSERT_FALSE(pic.IsEmpty());
    for (int i = 0; i < 7; ++i) {
        const std::uint8_t* px = pic.Row(BarY(pic.Height)) + BarX(i, pic.Width) * 3;
        EXPECT_TRUE(NearBar(SmpteBars[i], px[0], px[1], px[2]))
            << SmpteBars[i].Name << " bar at x=" << BarX(i, pic.Width) << " is " << int(px[0]) << ","
            << int(px[1]) << "," << int(px[2]) << " in " << pic.Width << "x" << pic.Height;
    }
}

TEST_F(Pipeline, CopyFailsBeforeTheFirstPictureAndLeavesTheTargetAlone)
{
    TCameraPipeline p(Devices);
    TCapturedPicture target;
    target.Width = 7;
    target.Pixels.assign(5, 42);
    EXPECT_FALSE(p.CopyLatestPicture(target));  // nothing bound yet

    p.SetCameraIndex(NoPictures());  // runs, but its source ends before giving a picture
    EXPECT_TRUE(p.IsActive());
    EXPECT_FALSE(p.WaitForPicture(0, 200ms));
    EXPECT_FALSE(p.CopyLatestPicture(target));
    EXPECT_EQ(target.Width, 7);
    EXPECT_EQ(target.Pixels, std::vector<std::uint8_t>(5, 42));
    EXPECT_EQ(p.LatestSize(), QSize(0, 0));
}

struct TSizeCase {
    int Width, Height;
};

class PipelineSize : public Pipeline, public ::testing::WithParamInterface<TSizeCase> {};

// Odd widths make GStreamer pad its rows: a copy that assumes width * 3 shears the bars.
TEST_P(PipelineSize, DeliversTheAskedSizeWithCorrectRows)
{
    const auto [w, h] = GetParam();
    TCameraPipeline p(Devices);
    p.SetRequestedFormat({w, h, 30});
    p.SetCameraIndex(Smpte());
    const TCapturedPicture pic = NextPicture(p);
    ASSERT_EQ(pic.Width, w);
    ASSERT_EQ(pic.Height, h);
    EXPECT_EQ(pic.Stride, (w * 3 + 3) & ~3);
    EXPECT_EQ(pic.Pixels.size(), static_cast<std::size_t>(pic.Stride) * h);
    ExpectBars(pic);
    // The last row belongs to the lower part of the pattern: its left end is the dark
    // blue-ish -I patch, never one of the bright bars a sheared copy would carry down.
    const std::uint8_t* corner = pic.Row(h - 1) + (w / 16) * 3;
    EXPECT_LT(corner[0], 130);
    EXPECT_LT(corner[1], 130);
    EXPECT_LT(corner[2], 130);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PipelineSize,
                         ::testing::Values(TSizeCase{640, 480}, TSizeCase{322, 242}, TSizeCase{321, 241},
                                           TSizeCase{97, 63}),
                         [](const auto& info) {
                             return std::to_string(info.param.Width) + "x"
                                    + std::to_string(info.param.Height);
                         });

// A source without the capture size is scaled to it; one without the rate keeps its own.
TEST_F(Pipeline, ModesWithoutTheSizeAreScaledAndRatesFollowTheSource)
{
    struct TCase {
        int Index;
        const char* Asked;  // the mode asked of the source
        bool Scaled;
    };
    const TCase cases[] = {
        {Fixed320(), "raw 320x240 50 fps (scaled)", true},
        {Fixed10Fps(), "raw 640x480 10 fps", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Devices.At(c.Index).Name.toStdString());
        TCameraPipeline p(Devices);
        p.SetRequestedFormat({640, 480, 50});
        p.SetCameraIndex(c.Index);
        ASSERT_TRUE(p.Mode().has_value());
        EXPECT_EQ(CameraModeText(*p.Mode()).toStdString(), c.Asked);
        EXPECT_EQ(p.Mode()->Scaled, c.Scaled);
        const TCapturedPicture pic = NextPicture(p);
        EXPECT_EQ(QSize(pic.Width, pic.Height), QSize(640, 480));
        ExpectBars(pic);
    }
}

// MJPEG at 1280x720 and 30 fps, as a UVC camera gives its larger sizes; other compressed
// types go through decodebin.
TEST_F(Pipeline, CompressedSourcesAreDecoded)
{
    struct TCase {
        int Index;
        QSize Size;
        const char* Mode;
    };
    const TCase cases[] = {
        {Jpeg(), {322, 242}, "MJPEG 322x242 25 fps"},
        {Mjpeg720(), {1280, 720}, "MJPEG 1280x720 30 fps"},
        {Png(), {320, 240}, "PNG 320x240 25 fps"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Devices.At(c.Index).Name.toStdString());
        TCameraPipeline p(Devices);
        p.SetRequestedFormat({c.Size.width(), c.Size.height(), 25});
        p.SetCameraIndex(c.Index);
        ASSERT_TRUE(p.Mode().has_value());
        EXPECT_EQ(CameraModeText(*p.Mode()).toStdString(), c.Mode);
        const TCapturedPicture pic = NextPicture(p);
        EXPECT_EQ(QSize(pic.Width, pic.Height), c.Size);
        ExpectBars(pic);
    }
}

// A source that ends (a camera whose stream stops) or that the device monitor reports gone:
// the pipeline says it stopped, once, with the reason, and wakes whoever waits for a picture.
TEST_F(Pipeline, ASourceThatStopsIsReportedOnce)
{
    TCameraPipeline p(Devices);
    std::atomic<int> errors{0};
    p.SetErrorListener([&] { ++errors; });
    p.SetRequestedFormat({160, 120, 30});
    p.SetCameraIndex(TwelvePictures());
    std::uint64_t seen = 0;
    while (p.WaitForPicture(seen, PictureWait))
        seen = p.PictureCount();
    EXPECT_EQ(seen, 12u);
    EXPECT_TRUE(p.SourceStopped());
    const auto error = p.TakeError();
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->Message().find("stopped"), std::string::npos) << error->what();
    EXPECT_EQ(errors.load(), 1);

    // A removal names the bound camera by its monitor id; others leave it alone.
    p.SetCameraIndex(Smpte());
    NextPicture(p);
    EXPECT_FALSE(p.SourceStopped());
    p.NoteDeviceRemoved(QStringLiteral("v4l2:/dev/some-other-camera"));
    EXPECT_FALSE(p.SourceStopped());
    EXPECT_EQ(errors.load(), 1);
}

TEST_F(Pipeline, PreviewRateOfZeroOrLessAsksFifty)
{
    struct TCase {
        int Given, Asked;
    };
    for (const TCase c : {TCase{0, 50}, TCase{-5, 50}, TCase{15, 15}, TCase{50, 50}}) {
        SCOPED_TRACE(c.Given);
        EXPECT_EQ(EffectivePreviewRate(c.Given), c.Asked);
        TCameraPipeline p(Devices);
        p.SetCameraIndex(Smpte());
        p.OpenCamera(false, Smpte(), {320, 240, c.Given});
        EXPECT_EQ(p.RequestedFormat().Rate, c.Asked);
        EXPECT_TRUE(p.NegotiationRequest().contains(QString("framerate=(fraction)%1/1").arg(c.Asked)))
            << p.NegotiationRequest().toStdString();
        EXPECT_TRUE(p.IsPlaying());
        const TCapturedPicture pic = NextPicture(p);
        EXPECT_EQ(QSize(pic.Width, pic.Height), QSize(320, 240));
    }
}

TEST_F(Pipeline, OpenCameraAppliesTheFormatToTheRunningSourceOrRebinds)
{
    TCameraPipeline p(Devices);
    p.SetCameraIndex(Smpte());
    TCapturedPicture pic = NextPicture(p);
    EXPECT_EQ(QSize(pic.Width, pic.Height), QSize(640, 480));

    EXPECT_EQ(p.OpenCamera(false, Smpte(), {320, 240, 25}), QSize(320, 240));
    EXPECT_EQ(p.BoundIndex(), Smpte());
    pic = NextPicture(p);
    EXPECT_EQ(QSize(pic.Width, pic.Height), QSize(320, 240));

    // Reopen binds the given position again, here a source with its own fixed size, scaled.
    EXPECT_EQ(p.OpenCamera(true, Fixed320(), {160, 120, 25}), QSize(160, 120));
    EXPECT_EQ(p.BoundIndex(), Fixed320());
    pic = NextPicture(p);
    EXPECT_EQ(QSize(pic.Width, pic.Height), QSize(160, 120));
}

TEST_F(Pipeline, StopFreezesThePictureAndPlayResumes)
{
    for (const int source : {Smpte(), NotLive()}) {
        SCOPED_TRACE(Devices.At(source).Name.toStdString());
        TCameraPipeline p(Devices);
        p.SetRequestedFormat({160, 120, 50});
        p.SetCameraIndex(source);
        NextPicture(p);
        p.Stop();
        EXPECT_FALSE(p.IsPlaying());
        const auto frozen = p.PictureCount();
        TCapturedPicture pic;
        EXPECT_TRUE(p.CopyLatestPicture(pic));  // the last picture stays available
        EXPECT_EQ(pic.Sequence, frozen);
        EXPECT_FALSE(p.WaitForPicture(frozen, 300ms));  // a stopped graph delivers nothing
        EXPECT_EQ(p.PictureCount(), frozen);

        p.Play();
        EXPECT_TRUE(p.IsPlaying());
        EXPECT_TRUE(p.WaitForPicture(frozen, PictureWait));
        EXPECT_TRUE(p.CopyLatestPicture(pic));
        EXPECT_GT(pic.Sequence, frozen);
        ExpectBars(pic);
    }
}

TEST_F(Pipeline, CloseCameraEmptiesTheGraph)
{
    TCameraPipeline p(Devices);
    p.SetCameraIndex(Smpte());
    NextPicture(p);
    p.CloseCamera();
    EXPECT_FALSE(p.IsActive());
    EXPECT_FALSE(p.IsPlaying());
    EXPECT_EQ(p.BoundIndex(), -1);
    TCapturedPicture pic;
    EXPECT_FALSE(p.CopyLatestPicture(pic));
    p.Play();  // nothing bound: nothing to run, no error
    p.Stop();
    EXPECT_FALSE(p.CopyLatestPicture(pic));

    p.SetCameraIndex(Smpte());  // and it can be bound again
    EXPECT_FALSE(NextPicture(p).IsEmpty());
}

TEST_F(Pipeline, PositionOutsideTheListBindsNothing)
{
    TCameraPipeline p(Devices);
    p.SetCameraIndex(Smpte());
    NextPicture(p);
    for (int index : {-1, Devices.Count(), Devices.Count() + 5}) {
        p.SetCameraIndex(index);
        EXPECT_FALSE(p.IsActive());
        EXPECT_EQ(p.BoundIndex(), -1);
        TCapturedPicture pic;
        EXPECT_FALSE(p.CopyLatestPicture(pic));
    }
}

TEST_F(Pipeline, FailuresCarryTheFrameworksMessageAndCode)
{
    struct TCase {
        int Index;
        const char* Domain;
        int Code;
        const char* Text;
    };
    const TCase cases[] = {
        // The device node cannot be opened when the graph is built.
        {MissingDevice(), "gst-resource-error-quark", GST_RESOURCE_ERROR_NOT_FOUND,
         "/dev/pictova-no-such-camera"},
        // The file opens only when the graph starts running.
        {MissingFile(), "gst-resource-error-quark", GST_RESOURCE_ERROR_NOT_FOUND, "not found"},
        {Sound(), "gst-stream-error-quark", GST_STREAM_ERROR_WRONG_TYPE, "audio/x-raw"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Devices.At(c.Index).Name.toStdString());
        TCameraPipeline p(Devices);
        try {
            p.SetCameraIndex(c.Index);
            FAIL() << "no error";
        } catch (const TCameraError& e) {
            EXPECT_EQ(e.Domain(), c.Domain);
            EXPECT_EQ(e.Code(), c.Code);
            EXPECT_NE(e.Message().find(c.Text), std::string::npos) << e.Message();
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, " ($%x).", c.Code);
            EXPECT_EQ(std::string(e.what()), e.Message() + suffix);
        }
        EXPECT_FALSE(p.IsPlaying());
        TCapturedPicture pic;
        EXPECT_FALSE(p.CopyLatestPicture(pic));
        // The pipeline is still usable for another source.
        p.SetCameraIndex(Smpte());
        EXPECT_FALSE(NextPicture(p).IsEmpty());
    }
}

TEST_F(Pipeline, ListenersHearPicturesAndStopWhenReplaced)
{
    TCameraPipeline p(Devices);
    std::atomic<int> heard{0};
    p.SetPictureListener([&] { ++heard; });
    p.SetRequestedFormat({64, 48, 50});
    p.SetCameraIndex(Smpte());
    NextPicture(p);
    NextPicture(p);
    EXPECT_GE(heard.load(), 1);
    p.SetPictureListener(nullptr);
    const int after = heard.load();
    NextPicture(p);
    NextPicture(p);
    EXPECT_EQ(heard.load(), after);
}

}  // namespace
