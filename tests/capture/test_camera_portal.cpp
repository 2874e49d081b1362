// The camera portal of sandboxed programs, as far as it can be seen outside a sandbox.
#include "CameraError.h"
#include "CameraPortal.h"

#include <gst/gst.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(CameraPortal, SandboxIsToldByItsMarkerFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString marker = dir.filePath("flatpak-info");
    EXPECT_FALSE(InsideSandbox(marker));
    QFile file(marker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(InsideSandbox(marker));
}

TEST(CameraPortal, AnswersAreAwaitedWhereThePortalPostsThem)
{
    EXPECT_EQ(PortalRequestPath(":1.42", "pictova7"),
              "/org/freedesktop/portal/desktop/request/1_42/pictova7");
    EXPECT_EQ(PortalRequestPath(":1.3.9", "t"), "/org/freedesktop/portal/desktop/request/1_3_9/t");
}

// Without an application object (pictova-cli) the portal is not asked: the reason is said.
TEST(CameraPortal, WithoutAnEventLoopThePortalIsNotAsked)
{
    const TPortalResult result = OpenCameraPortal();
    EXPECT_EQ(result.Fd, -1);
    EXPECT_FALSE(result.Error.isEmpty());
}

TEST(CameraPortal, PipeWireProviderTakesTheRemote)
{
    EnsureGstInitialised();
    GstElementFactory* pipewire = gst_element_factory_find("pipewiresrc");
    if (!pipewire)
        GTEST_SKIP() << "GStreamer's PipeWire elements are not installed";
    gst_object_unref(pipewire);
    // -1 is the provider's own "no descriptor of its own": nothing changes for this process.
    EXPECT_TRUE(UsePipeWireRemote(-1));
}

}  // namespace
