// The configuration file beside the executable: defaults, corrections and
// the order of the writes.
#include "Config.h"
#include "Language.h"
#include "TextAndFileHelpers.h"

#include "TestPrint.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Fixture for the configuration tests: each case gets a fresh temporary folder as the program
// folder, so ConfigFileName() resolves to <tmp>/pictova.ini and no file carries over between
// cases.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        SetExeFileName(Dir.path() + "/pictova");
        // Without this folder the layout would be the installed one, and reads and writes would go
        // to the real user's XDG configuration folder instead of the temporary one.
        QDir(Dir.path()).mkdir("Lang");  // a portable program folder: the files lie beside it
        // Fixes the decimal separator so that fractional values such as CaptureFrameRate and
        // MaxFileSizeMB read and write the same on every machine; TearDown clears it with an empty
        // QChar.
        SetDecimalSeparator('.');
    }
    void TearDown() override
    {
        // Both resets undo process-wide state, so later tests in the same binary do not inherit
        // this folder or separator.
        SetExeFileName({});
        SetDecimalSeparator(QChar());
    }
    // WriteOnly truncates, so the file holds exactly these bytes; a loop of cases therefore starts
    // each one from its own text only.
    void WriteIni(const QByteArray& text)
    {
        QFile f(ConfigFileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // An absent file gives an empty array, so an expectation of "" means either no file or an
    // empty one.
    QByteArray IniBytes()
    {
        QFile f(ConfigFileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir Dir;
};

}  // namespace

TEST_F(ConfigTest, FileLivesBesideTheExecutable)
{
    EXPECT_EQ(ConfigFileName(), Dir.path() + "/pictova.ini");
    EXPECT_EQ(AppGalleryPath(), Dir.path() + "/Gallery/");
}

TEST_F(ConfigTest, NoFileGivesTheDefaultsAndCreatesNothing)
{
    const TMainSettings s = ReadMainSettings();
    EXPECT_EQ(s.CamIndex, -1);
    EXPECT_EQ(s.CapWidth, 640);
    EXPECT_EQ(s.CapHeight, 480);
    EXPECT_EQ(s.IdleSpeed, 50);
    EXPECT_TRUE(s.ShowVidSet);
    EXPECT_EQ(s.GalleryPath, Dir.path() + "/Gallery/");
    EXPECT_TRUE(s.SaveInAppDir);
    const TAnimationSettings& a = s.Animation;
    EXPECT_EQ(a.FrameRateText, "5");
    EXPECT_FALSE(a.EnableFrameLimit);
    EXPECT_EQ(a.FrameLimitRate, 15);
    EXPECT_FALSE(a.ResizeAnimation);
    EXPECT_EQ(a.ResizeWidthText, "128");
    EXPECT_EQ(a.ResizeHeightText, "128");
    EXPECT_TRUE(a.UseCompression);
    EXPECT_TRUE(a.UnlimitedLoop);
    EXPECT_FALSE(a.HighQuality);
    EXPECT_FALSE(a.AddReversalFrame);
    EXPECT_FALSE(a.PreviewAfterCapture);
    EXPECT_EQ(ReadLanguageName(), "Indonesia");

    // The dialog's reads have defaults of their own for the same missing keys: CamIndex 0 against
    // -1, IdleSpeed -1 against 50, Width 0 and an empty language.
    const TDialogSettings d = ReadDialogSettings();
    EXPECT_EQ(d.CamIndex, 0);
    EXPECT_EQ(d.Width, 0);
    EXPECT_EQ(d.IdleSpeed, -1);
    EXPECT_EQ(d.GalleryPath, Dir.path() + "/Gallery/");
    EXPECT_EQ(d.Language, "");
    // Reading alone never creates the file.
    EXPECT_FALSE(QFile::exists(ConfigFileName()));
}

TEST_F(ConfigTest, CorrectionsApplyInMemoryOnly)
{
    struct Case {
        const char* Ini;
        int Width, Height, Idle;
        const char* Gallery;  // relative to the program folder when it starts with "@"
    };
    // Width and height fall back together: Width=0 with Height=720, or Width=1280 alone, both give
    // 640x480. IdleSpeed=-5 becomes 50 while 0 is kept. A custom gallery gains a trailing slash,
    // and an empty one means the program folder's Gallery.
    const Case cases[] = {
        {"[Video]\nWidth=0\nHeight=720\n", 640, 480, 50, "@Gallery/"},
        {"[Video]\nWidth=1280\n", 640, 480, 50, "@Gallery/"},
        {"[Video]\nWidth=1280\nHeight=720\nIdleSpeed=-5\n", 1280, 720, 50, "@Gallery/"},
        {"[Video]\nWidth=320\nHeight=240\nIdleSpeed=0\n", 320, 240, 0, "@Gallery/"},
        {"[Gallery]\nCustomGalleryPath=/media/usb/gifs\n", 640, 480, 50, "/media/usb/gifs/"},
        {"[Gallery]\nCustomGalleryPath=/media/usb/gifs/\n", 640, 480, 50, "/media/usb/gifs/"},
        {"[Gallery]\nCustomGalleryPath=\n", 640, 480, 50, "@Gallery/"},
    };
    for (const Case& c : cases) {
        WriteIni(c.Ini);
        const TMainSettings s = ReadMainSettings();
        EXPECT_EQ(s.CapWidth, c.Width) << c.Ini;
        EXPECT_EQ(s.CapHeight, c.Height) << c.Ini;
        EXPECT_EQ(s.IdleSpeed, c.Idle) << c.Ini;
        // For example, "@Gallery/" becomes Dir.path() + "/Gallery/"; c.Gallery + 1 skips the '@'.
        const QString gallery = c.Gallery[0] == '@' ? Dir.path() + "/" + (c.Gallery + 1) : QString(c.Gallery);
        EXPECT_EQ(s.GalleryPath, gallery) << c.Ini;
        // The corrected values never reach the file, which must still hold the case's text byte
        // for byte.
        EXPECT_EQ(IniBytes(), QByteArray(c.Ini));  // nothing written back
    }
}

TEST_F(ConfigTest, ValueRulesOfTheAnimationKeys)
{
    // Section and key names match regardless of case. "2" counts as true, "yes" is unreadable,
    // "0x10" reads as hex 16, the frame rate is kept as text, and "abc" for ResizeWidth falls back
    // to "128".
    WriteIni("[general]\nhighquality=2\nUseCompression=yes\nFrameLimitRate=0x10\nCaptureFrameRate=12.25\n"
             "ResizeWidth=abc\n");
    const TAnimationSettings a = ReadMainSettings().Animation;
    EXPECT_TRUE(a.HighQuality);
    EXPECT_TRUE(a.UseCompression);  // unreadable: its default
    EXPECT_EQ(a.FrameLimitRate, 16);
    EXPECT_EQ(a.FrameRateText, "12.25");
    EXPECT_EQ(a.ResizeWidthText, "128");
}

TEST_F(ConfigTest, AnimationSettingsRoundTripUnderACommaSeparator)
{
    SetDecimalSeparator(',');
    TAnimationSettings a;
    a.FrameRateText = "7,5";
    a.EnableFrameLimit = true;
    a.FrameLimitRate = 30;
    a.ResizeAnimation = true;
    a.ResizeWidthText = "320";
    a.ResizeHeightText = "240";
    a.UseCompression = false;
    a.UnlimitedLoop = false;
    a.HighQuality = true;
    a.AddReversalFrame = true;
    a.PreviewAfterCapture = true;
    // The write gives a fixed key order under [General], booleans as 1 or 0, and the frame rate
    // text unchanged in its comma form.
    WriteAnimationSettings(a);
    EXPECT_EQ(IniBytes(),
              "[General]\nCaptureFrameRate=7,5\nEnableFrameLimit=1\nFrameLimitRate=30\nResizeAnimation=1\n"
              "ResizeWidth=320\nResizeHeight=240\nUseCompression=0\nUnlimitedAnimationLoop=0\n"
              "HighQuality=1\nAddReversalFrame=1\nPreviewAfterCapture=1\n");
    const TAnimationSettings b = ReadMainSettings().Animation;
    EXPECT_EQ(b.FrameRateText, "7,5");
    EXPECT_TRUE(b.EnableFrameLimit);
    EXPECT_EQ(b.FrameLimitRate, 30);
    EXPECT_EQ(b.ResizeWidthText, "320");
    EXPECT_FALSE(b.UnlimitedLoop);
    EXPECT_TRUE(b.PreviewAfterCapture);
}

TEST_F(ConfigTest, BadTextStopsTheWriteAtItsKey)
{
    struct Case {
        const char* Fps;
        const char* W;
        const char* H;
        QByteArray Written;
    };
    // Each key is written in order until the first text that is not a number. "fast" fails at
    // CaptureFrameRate, so nothing is written. "wide" fails after ResizeAnimation. An empty height
    // fails after ResizeWidth=64.
    const Case cases[] = {
        {"fast", "128", "128", ""},
        {"10", "wide", "128",
         "[General]\nCaptureFrameRate=10\nEnableFrameLimit=0\nFrameLimitRate=15\nResizeAnimation=0\n"},
        {"10", "64", "",
         "[General]\nCaptureFrameRate=10\nEnableFrameLimit=0\nFrameLimitRate=15\nResizeAnimation="
         "0\nResizeWidth=64\n"},
    };
    for (const Case& c : cases) {
        // Removing the file keeps the previous case's partial write out of this one.
        QFile::remove(ConfigFileName());
        TAnimationSettings a;
        a.FrameRateText = c.Fps;
        a.ResizeWidthText = c.W;
        a.ResizeHeightText = c.H;
        EXPECT_THROW(WriteAnimationSettings(a), EConvertError) << c.Fps << c.W << c.H;
        EXPECT_EQ(IniBytes(), c.Written);
    }
}

TEST_F(ConfigTest, DialogSettingsAndCameraIndex)
{
    // The comment line and existing keys must survive. Language joins the existing [General]; the
    // other sections are added after it in the order Camera, Video, Gallery, Animation.
    WriteIni("; mine\n[General]\nCaptureFrameRate=9\n");
    WriteCameraIndex(0);
    EXPECT_EQ(ReadMainSettings().CamIndex, 0);
    TDialogSettings d;
    d.CamIndex = -1;
    d.Width = 800;
    d.Height = 600;
    d.ShowVidSet = false;
    d.IdleSpeed = 25;
    d.GalleryPath = "/data/gifs";
    d.SaveInAppDir = false;
    d.Language = "English";
    WriteDialogSettings(d);
    // The [Animation] block comes from d.Output left at its defaults, all zero.
    EXPECT_EQ(IniBytes(),
              "; mine\n[General]\nCaptureFrameRate=9\nLanguage=English\n[Camera]\nIndex=-1\n"
              "[Video]\nWidth=800\nHeight=600\nShowVideoConfigurationOnStartup=0\nIdleSpeed=25\n"
              "[Gallery]\nCustomGalleryPath=/data/gifs\nSaveInAppDir=0\n"
              "[Animation]\nOptimizeForSize=0\nOptimizeTolerance=0\nBestColors=0\nBestColorsDither=0\n"
              "MaxFileSizeMB=0\n");
    const TDialogSettings r = ReadDialogSettings();
    EXPECT_EQ(r.CamIndex, -1);
    EXPECT_EQ(r.GalleryPath, "/data/gifs");  // the dialog shows it as stored
    EXPECT_EQ(r.Language, "English");
    EXPECT_FALSE(r.ShowVidSet);
    const TMainSettings m = ReadMainSettings();
    // The main reading adds the trailing slash that the dialog reading leaves out.
    EXPECT_EQ(m.GalleryPath, "/data/gifs/");
    EXPECT_EQ(m.CapWidth, 800);
    EXPECT_FALSE(m.SaveInAppDir);
    EXPECT_EQ(ReadLanguageName(), "English");
}

// The file's output options: off by default, round-trip, a tolerance brought into 0..32.
TEST_F(ConfigTest, OutputSettingsRoundTripAndStayInRange)
{
    const TOutputSettings none = ReadOutputSettings();
    EXPECT_FALSE(none.OptimizeForSize);
    EXPECT_EQ(none.OptimizeTolerance, 0);
    EXPECT_FALSE(none.BestColors);
    EXPECT_FALSE(none.BestColorsDither);
    EXPECT_FALSE(QFile::exists(ConfigFileName()));

    WriteIni("[General]\nHighQuality=1\n");
    // The fields in order are OptimizeForSize, OptimizeTolerance, BestColors, BestColorsDither and
    // MaxFileSizeMB.
    WriteOutputSettings({true, 12, true, true, 7.5});
    EXPECT_EQ(IniBytes(), "[General]\nHighQuality=1\n[Animation]\nOptimizeForSize=1\nOptimizeTolerance=12\n"
                          "BestColors=1\nBestColorsDither=1\nMaxFileSizeMB=7.5\n");
    const TOutputSettings back = ReadDialogSettings().Output;
    EXPECT_TRUE(back.OptimizeForSize && back.BestColors && back.BestColorsDither);
    EXPECT_EQ(back.OptimizeTolerance, 12);
    EXPECT_EQ(back.MaxFileSizeMB, 7.5);
    EXPECT_EQ(ReadMainSettings().Output.MaxFileSizeMB, 7.5);

    // The tolerance is clamped to 0..32: -5 gives 0, 40 gives 32, and unreadable or empty text
    // gives 0.
    const std::pair<const char*, int> tolerances[] = {{"-5", 0}, {"40", 32}, {"32", 32}, {"abc", 0}, {"", 0}};
    for (const auto& [text, expected] : tolerances) {
        WriteIni(QByteArray("[Animation]\nOptimizeTolerance=") + text + "\n");
        EXPECT_EQ(ReadOutputSettings().OptimizeTolerance, expected) << text;
    }
    // The size limit: off (0) for what cannot be a size, at most 10000 MB.
    const std::pair<const char*, double> sizes[] = {{"8", 8},  {"0.5", 0.5}, {"0", 0},
                                                    {"-2", 0}, {"0.05", 0},  {"abc", 0},
                                                    {"", 0},   {"nan", 0},   {"50000", 10000}};
    for (const auto& [text, expected] : sizes) {
        WriteIni(QByteArray("[Animation]\nMaxFileSizeMB=") + text + "\n");
        EXPECT_EQ(ReadOutputSettings().MaxFileSizeMB, expected) << text;
    }
}

// UTF-16 text saved without its byte-order mark read as a file without settings (the
// program then ended on "no webcam detected"): the settings are refused naming the file,
// and the language falls back to the default so that the message can be shown.
TEST_F(ConfigTest, UnmarkedUtf16FileIsReportedByName)
{
    // Builds UTF-16LE text without a byte-order mark by following every ASCII byte with a zero
    // byte, so '[' becomes '[', '\0'.
    QByteArray utf16;
    for (char c : QByteArray("[Camera]\r\nIndex=1\r\n[General]\r\nLanguage=English\r\n")) {
        utf16.append(c);
        utf16.append('\0');
    }
    WriteIni(utf16);
    // A try block rather than EXPECT_THROW, so that the message can be checked for the file name
    // and the cause.
    try {
        ReadMainSettings();
        ADD_FAILURE() << "read as a configuration";
    } catch (const EIniFileException& e) {
        const QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(message.startsWith("Cannot read file \"" + ConfigFileName() + "\".")) << e.what();
        EXPECT_TRUE(message.contains("UTF-16 text without a byte-order mark")) << e.what();
    }
    // The Language=English inside the file is never applied.
    EXPECT_EQ(CurrentLanguageName(), kDefaultLanguage);
    // Writing refuses the file too, and the bytes on disk are left exactly as they were.
    EXPECT_THROW(WriteCameraIndex(2), EIniFileException);
    EXPECT_EQ(IniBytes(), utf16);
}
