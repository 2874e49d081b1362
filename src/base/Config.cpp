/*
 * Maps the key table of Config.h onto the settings structs through typed read and write helpers;
 * the Animation keys go through one shared pair of functions so the main window and the dialog
 * read and store them alike, and the main window's read also applies its corrections afterwards.
 */
#include "Config.h"

#include <cmath>

#include "AppFolders.h"
#include "TextAndFileHelpers.h"

#include <algorithm>

namespace {

// Latin-1 suffices: every section and key in the table is an ASCII literal.
QString S(const char* s)
{
    return QString::fromLatin1(s);
}

int ReadInt(const TIniFile& ini, const TConfigKey& k, int def)
{
    return ini.ReadInteger(S(k.Section), S(k.Key), def);
}
bool ReadBool(const TIniFile& ini, const TConfigKey& k, bool def)
{
    return ini.ReadBool(S(k.Section), S(k.Key), def);
}
double ReadFloat(const TIniFile& ini, const TConfigKey& k, double def)
{
    return ini.ReadFloat(S(k.Section), S(k.Key), def);
}
QString ReadStr(const TIniFile& ini, const TConfigKey& k, const QString& def)
{
    return ini.ReadString(S(k.Section), S(k.Key), def);
}

void WriteInt(TIniFile& ini, const TConfigKey& k, int v)
{
    ini.WriteInteger(S(k.Section), S(k.Key), v);
}
void WriteBool(TIniFile& ini, const TConfigKey& k, bool v)
{
    ini.WriteBool(S(k.Section), S(k.Key), v);
}
void WriteFloat(TIniFile& ini, const TConfigKey& k, double v)
{
    ini.WriteFloat(S(k.Section), S(k.Key), v);
}
void WriteStr(TIniFile& ini, const TConfigKey& k, const QString& v)
{
    ini.WriteString(S(k.Section), S(k.Key), v);
}

}  // namespace

QString ConfigFileName()
{
    return ConfigFilePath();
}

QString AppGalleryPath()
{
    return DefaultGalleryFolder();
}

QString ReadLanguageName()
{
    // A missing key gives the default; an empty value in the file is returned as it is.
    const TIniFile ini(ConfigFileName());
    return ReadStr(ini, ConfigKeys::kLanguage, QStringLiteral("Indonesia"));
}

// How the animation file is written: read and written with the main window's and the
// dialog's settings alike.
static TOutputSettings ReadOutputKeys(const TIniFile& ini)
{
    using namespace ConfigKeys;
    TOutputSettings s;
    s.OptimizeForSize = ReadBool(ini, kOptimizeForSize, false);
    // Values outside 0..32 are clamped, not discarded: -5 reads as 0, 40 as 32.
    s.OptimizeTolerance = std::clamp(ReadInt(ini, kOptimizeTolerance, 0), 0, kMaxOutputTolerance);
    s.BestColors = ReadBool(ini, kBestColors, false);
    s.BestColorsDither = ReadBool(ini, kBestColorsDither, false);
    const double maxMB = ReadFloat(ini, ConfigKeys::kMaxFileSizeMB, 0);
    // The global limit needs its :: because ConfigKeys::kMaxFileSizeMB is in scope too. Traced:
    // NaN or 0.05 give 0 (no limit), 8 stays 8, 20000 becomes 10000.
    s.MaxFileSizeMB = std::isfinite(maxMB) && maxMB >= kMinFileSizeMB ? std::min(maxMB, ::kMaxFileSizeMB) : 0;
    return s;
}

static void WriteOutputKeys(TIniFile& ini, const TOutputSettings& s)
{
    using namespace ConfigKeys;
    WriteBool(ini, kOptimizeForSize, s.OptimizeForSize);
    WriteInt(ini, kOptimizeTolerance, s.OptimizeTolerance);
    WriteBool(ini, kBestColors, s.BestColors);
    WriteBool(ini, kBestColorsDither, s.BestColorsDither);
    WriteFloat(ini, ConfigKeys::kMaxFileSizeMB, s.MaxFileSizeMB);
}

TMainSettings ReadMainSettings()
{
    using namespace ConfigKeys;
    // One TIniFile for all reads: it reuses its parsed copy while the file's stamp stays the same.
    const TIniFile ini(ConfigFileName());
    TMainSettings s;
    s.CamIndex = ReadInt(ini, kCameraIndex, -1);
    s.Output = ReadOutputKeys(ini);
    s.CapWidth = ReadInt(ini, kVideoWidth, 0);
    s.CapHeight = ReadInt(ini, kVideoHeight, 0);
    s.IdleSpeed = ReadInt(ini, kIdleSpeed, -1);
    s.ShowVidSet = ReadBool(ini, kShowVideoConfig, true);
    // The default applies only to a missing key; an empty value is replaced below.
    s.GalleryPath = ReadStr(ini, kCustomGalleryPath, AppGalleryPath());
    s.SaveInAppDir = ReadBool(ini, kSaveInAppDir, true);

    TAnimationSettings& a = s.Animation;
    // The file's number goes back to text for the edit box; an unparsable value reads as 5.
    a.FrameRateText = FloatToStr(ReadFloat(ini, kCaptureFrameRate, 5));
    a.EnableFrameLimit = ReadBool(ini, kEnableFrameLimit, false);
    a.FrameLimitRate = ReadInt(ini, kFrameLimitRate, 15);
    a.ResizeAnimation = ReadBool(ini, kResizeAnimation, false);
    a.ResizeWidthText = QString::number(ReadInt(ini, kResizeWidth, 128));
    a.ResizeHeightText = QString::number(ReadInt(ini, kResizeHeight, 128));
    a.UseCompression = ReadBool(ini, kUseCompression, true);
    a.UnlimitedLoop = ReadBool(ini, kUnlimitedAnimationLoop, true);
    a.HighQuality = ReadBool(ini, kHighQuality, false);
    a.AddReversalFrame = ReadBool(ini, kAddReversalFrame, false);
    a.PreviewAfterCapture = ReadBool(ini, kPreviewAfterCapture, false);

    // Corrections for use; the file keeps what it says.
    if (s.CapWidth == 0 || s.CapHeight == 0) {
        s.CapWidth = 640;
        s.CapHeight = 480;
    }
    if (s.IdleSpeed < 0)
        s.IdleSpeed = 50;
    // An empty folder would name files at the root: use the gallery beside
    // the executable instead.
    if (s.GalleryPath.trimmed().isEmpty())
        s.GalleryPath = AppGalleryPath();
    // Guarantees the trailing slash TMainSettings promises, also for a custom path such as
    // "/data/gif".
    if (!s.GalleryPath.endsWith(u'/'))
        s.GalleryPath += u'/';
    return s;
}

void WriteAnimationSettings(const TAnimationSettings& a)
{
    using namespace ConfigKeys;
    // Each write below saves the file on its own.
    TIniFile ini(ConfigFileName());
    WriteFloat(ini, kCaptureFrameRate, StrToFloat(a.FrameRateText));
    WriteBool(ini, kEnableFrameLimit, a.EnableFrameLimit);
    WriteInt(ini, kFrameLimitRate, a.FrameLimitRate);
    WriteBool(ini, kResizeAnimation, a.ResizeAnimation);
    WriteInt(ini, kResizeWidth, StrToInt(a.ResizeWidthText));
    WriteInt(ini, kResizeHeight, StrToInt(a.ResizeHeightText));
    WriteBool(ini, kUseCompression, a.UseCompression);
    WriteBool(ini, kUnlimitedAnimationLoop, a.UnlimitedLoop);
    WriteBool(ini, kHighQuality, a.HighQuality);
    WriteBool(ini, kAddReversalFrame, a.AddReversalFrame);
    WriteBool(ini, kPreviewAfterCapture, a.PreviewAfterCapture);
}

void WriteCameraIndex(int index)
{
    // Only this key's line is touched; every other line of the file stays byte for byte.
    TIniFile ini(ConfigFileName());
    WriteInt(ini, ConfigKeys::kCameraIndex, index);
}

TDialogSettings ReadDialogSettings()
{
    using namespace ConfigKeys;
    const TIniFile ini(ConfigFileName());
    TDialogSettings s;
    // The dialog's defaults differ from the main window's: camera 0 instead of -1, and no size,
    // speed or gallery corrections, so it shows what the file holds.
    s.CamIndex = ReadInt(ini, kCameraIndex, 0);
    s.Width = ReadInt(ini, kVideoWidth, 0);
    s.Height = ReadInt(ini, kVideoHeight, 0);
    s.ShowVidSet = ReadBool(ini, kShowVideoConfig, true);
    s.IdleSpeed = ReadInt(ini, kIdleSpeed, -1);
    s.GalleryPath = ReadStr(ini, kCustomGalleryPath, AppGalleryPath());
    s.SaveInAppDir = ReadBool(ini, kSaveInAppDir, true);
    // Empty, not "Indonesia" as ReadLanguageName gives, when the key is missing.
    s.Language = ReadStr(ini, kLanguage, QString());
    s.Output = ReadOutputKeys(ini);
    return s;
}

TOutputSettings ReadOutputSettings()
{
    return ReadOutputKeys(TIniFile(ConfigFileName()));
}

void WriteOutputSettings(const TOutputSettings& s)
{
    TIniFile ini(ConfigFileName());
    WriteOutputKeys(ini, s);
}

void WriteDialogSettings(const TDialogSettings& s)
{
    using namespace ConfigKeys;
    TIniFile ini(ConfigFileName());
    // Every value goes out as given, so a 0 size or a -1 speed reaches the file uncorrected and is
    // corrected again on the main window's next read.
    WriteInt(ini, kCameraIndex, s.CamIndex);
    WriteInt(ini, kVideoWidth, s.Width);
    WriteInt(ini, kVideoHeight, s.Height);
    WriteBool(ini, kShowVideoConfig, s.ShowVidSet);
    WriteInt(ini, kIdleSpeed, s.IdleSpeed);
    WriteStr(ini, kCustomGalleryPath, s.GalleryPath);
    WriteBool(ini, kSaveInAppDir, s.SaveInAppDir);
    WriteStr(ini, kLanguage, s.Language);
    // The Animation keys last, through the same helper WriteOutputSettings uses.
    WriteOutputKeys(ini, s.Output);
}
