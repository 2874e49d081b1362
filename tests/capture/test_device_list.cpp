// The device list: cameras first (none on the build machines), then the configured sources.
#include "CameraError.h"
#include "DeviceList.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The extras are given as name and description pairs, and the third one carries a caps filter
// after its source; the test expects every one to parse with no error.
TEST(DeviceList, ExtraSourcesFollowTheCamerasInConfiguredOrder)
{
    TDeviceList list;
    list.Enumerate({{"Test pattern", "videotestsrc is-live=true pattern=ball"},
                    {"Snow", "videotestsrc is-live=true pattern=snow"},
                    {"Bars", "videotestsrc pattern=smpte ! video/x-raw,width=320,height=240"}});
    // Count() is the cameras plus the extras, so the three configured sources are added after
    // every camera rather than mixed in among them.
    ASSERT_EQ(list.Count(), list.CameraCount() + 3);
    const QStringList names = list.Names();
    // mid(CameraCount()) drops the camera names, whatever their number, and leaves the extras in
    // the order they were passed to Enumerate.
    EXPECT_EQ(names.mid(list.CameraCount()), (QStringList{"Test pattern", "Snow", "Bars"}));
    for (int i = list.CameraCount(); i < list.Count(); ++i) {
        EXPECT_TRUE(list.At(i).IsExtra);
        EXPECT_TRUE(list.At(i).Error.isEmpty()) << list.At(i).Error.toStdString();
    }
    // Errors() gathers the per-entry messages, so it stays empty only when every description built
    // without a fault.
    EXPECT_TRUE(list.Errors().isEmpty());

    // Listing again replaces the old list instead of appending to it.
    list.Enumerate({{"Only", "videotestsrc"}});
    // CameraCount() is read again after the new listing, and exactly one extra remains.
    EXPECT_EQ(list.Count(), list.CameraCount() + 1);
    EXPECT_EQ(list.Names().last(), "Only");
}

TEST(DeviceList, CamerasAreOrderedByDevicePath)
{
    TDeviceList list;
    list.Enumerate();
    // Neighbouring paths are compared from index 1, so with no camera or a single camera the loop
    // never runs and the test passes by default.
    for (int i = 1; i < list.CameraCount(); ++i)
        EXPECT_LE(list.At(i - 1).Path, list.At(i).Path);
    // Enumerate() with no argument adds no extras.
    EXPECT_EQ(list.Count(), list.CameraCount());
}

// One faulty description, with a fragment its message must contain and the GStreamer parse-error
// code that CreateSource must throw.
struct TBadSource {
    const char* Name;
    const char* Description;
    const char* ExpectedText;  // part of the error message
    int Code;
};

class BadSource : public ::testing::TestWithParam<TBadSource> {};

TEST_P(BadSource, KeepsItsPositionAndGivesAClearError)
{
    const TBadSource& bad = GetParam();
    TDeviceList list;
    // The faulty entry sits between two good ones, so the test shows that a failure neither moves
    // nor spoils its neighbours.
    list.Enumerate({{"Good", "videotestsrc"}, {bad.Name, bad.Description}, {"Last", "videotestsrc"}});
    const int first = list.CameraCount();
    ASSERT_EQ(list.Count(), first + 3);
    EXPECT_EQ(list.At(first + 1).Name, bad.Name);
    EXPECT_TRUE(list.At(first).Error.isEmpty());
    EXPECT_TRUE(list.At(first + 2).Error.isEmpty());

    const QString error = list.At(first + 1).Error;
    EXPECT_TRUE(error.contains(bad.ExpectedText)) << error.toStdString();
    EXPECT_EQ(list.Errors(), QStringList{error});

    // CreateSource on the faulty entry must throw TCameraError. Reaching FAIL() means an element
    // was built.
    try {
        gst_object_unref(list.CreateSource(first + 1));
        FAIL() << "a faulty source was built";
    } catch (const TCameraError& e) {
        EXPECT_EQ(e.Code(), bad.Code);
        EXPECT_NE(std::string(e.what()).find(bad.ExpectedText), std::string::npos) << e.what();
        char suffix[16];
        // what() is the message followed by the code in hex after a dollar sign, then a period;
        // for example, code 10 gives the ending " ($a).".
        std::snprintf(suffix, sizeof suffix, " ($%x).", bad.Code);
        EXPECT_EQ(std::string(e.what()), e.Message() + suffix);
    }
    // The entry after the faulty one still builds an element.
    GstElement* good = list.CreateSource(first + 2);
    ASSERT_NE(good, nullptr);
    gst_object_unref(good);
}

// Cases are named by their index because some source names are empty or contain spaces.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, BadSource,
    ::testing::Values(
        TBadSource{"Unknown", "nosuchvideosource", "no element \"nosuchvideosource\"",
                   GST_PARSE_ERROR_NO_SUCH_ELEMENT},
        TBadSource{"Typo", "videotestsrc patern=ball", "patern", GST_PARSE_ERROR_NO_SUCH_PROPERTY},
        TBadSource{"Syntax", "videotestsrc ! ! videoconvert", "Source \"Syntax\"", GST_PARSE_ERROR_SYNTAX},
        TBadSource{"Sink", "videotestsrc ! filesink location=/tmp/x", "consumes video", GST_PARSE_ERROR_LINK},
        TBadSource{"Filter", "videoconvert", "must start with a source", GST_PARSE_ERROR_LINK},
        TBadSource{"Empty", "  ", "description is empty", GST_PARSE_ERROR_SYNTAX},
        TBadSource{"", "videotestsrc", "without a name", GST_PARSE_ERROR_SYNTAX}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(DeviceList, PositionsOutsideTheListBuildNothing)
{
    TDeviceList list;
    list.Enumerate({{"One", "videotestsrc"}});
    // -1 and Count() lie just outside the valid positions 0 to Count()-1, and CreateSource returns
    // nullptr for them instead of throwing.
    EXPECT_EQ(list.CreateSource(-1), nullptr);
    EXPECT_EQ(list.CreateSource(list.Count()), nullptr);
}

}  // namespace

namespace {

// PipeWire lists the Video4Linux cameras again (and may list one once more through
// libcamera): one entry per physical camera, the direct Video4Linux one kept.
TEST(DeviceList, OneEntryPerPhysicalCamera)
{
    // The Video4Linux entry always has a node key and has a bus key only when a bus is given; its
    // id is "v4l2:" plus the node.
    const auto v4l2 = [](const char* name, const char* node, const char* bus) {
        TFoundCamera c{name, node, QString("v4l2:") + node, false, {QString("node:") + node}};
        if (*bus)
            c.PhysicalKeys << QString("bus:") + bus;
        return c;
    };
    // The PipeWire entry has no device path, and it gets node and bus keys only when they are
    // given. With neither, as for a virtual camera, it shares no key with any entry.
    const auto pipewire = [](const char* name, const char* id, const char* node, const char* bus) {
        TFoundCamera c{name, {}, QString("pipewire:") + id, true, {}};
        if (*node)
            c.PhysicalKeys << QString("node:") + node;
        if (*bus)
            c.PhysicalKeys << QString("bus:") + bus;
        return c;
    };
    struct TCase {
        const char* Name;
        std::vector<TFoundCamera> Found;
        QStringList Kept;  // ids
    };
    const TCase cases[] = {
        {"PipeWire's copy of a V4L2 camera goes, whichever comes first",
         {pipewire("HD Webcam", "42", "/dev/video0", ""), v4l2("HD Webcam", "/dev/video0", "")},
         {"v4l2:/dev/video0"}},
        {"libcamera's copy goes by the bus position",
         {v4l2("HD Webcam", "/dev/video0", "pci-0000:00:14.0-usb-0:1:1.0"),
          pipewire("HD Webcam (libcamera)", "57", "", "pci-0000:00:14.0-usb-0:1:1.0")},
         {"v4l2:/dev/video0"}},
        {"two cameras of one model stay two",
         {v4l2("HD Webcam", "/dev/video0", "usb-1"), v4l2("HD Webcam", "/dev/video2", "usb-2")},
         {"v4l2:/dev/video0", "v4l2:/dev/video2"}},
        {"a camera only PipeWire has stays (virtual, or in a sandbox)",
         {v4l2("HD Webcam", "/dev/video0", ""), pipewire("Virtual", "70", "", ""),
          pipewire("Other virtual", "71", "", "")},
         {"v4l2:/dev/video0", "pipewire:70", "pipewire:71"}},
        {"PipeWire only, two nodes of one camera",
         {pipewire("HD Webcam", "42", "/dev/video0", "usb-1"), pipewire("HD Webcam", "43", "", "usb-1")},
         {"pipewire:42"}},
    };
    // The ids OnePerCamera keeps are compared in order; for example, in the first case both
    // entries share node:/dev/video0, and the v4l2 id survives even though the PipeWire entry
    // comes first.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QStringList kept;
        for (const TFoundCamera& camera : OnePerCamera(c.Found))
            kept << camera.Id;
        EXPECT_EQ(kept, c.Kept);
    }
}

}  // namespace
