#include "Config.h"

#include <cmath>

#include "AppFolders.h"
#include "TextAndFileHelpers.h"

#include <algorithm>

namespace {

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
    const TIniFile ini(ConfigFileName());
    return ReadStr(ini, ConfigKeys::Language, QStringLiteral("Indonesia"));
}

// How the animation file is written: read and written with the main window's and the
// dialog's settings alike.
static TOutputSettings ReadOutputKeys(const TIniFile& ini)
{
    using namespace ConfigKeys;
    TOutputSettings s;
    s.OptimizeForSize = ReadBool(ini, OptimizeForSize, false);
    s.OptimizeTolerance = std::clamp(ReadInt(ini, OptimizeTolerance, 0), 0, kMaxOutputTolerance);
    s.BestColors = ReadBool(ini, BestColors, false);
    s.BestColorsDither = ReadBool(ini, BestColorsDither, false);
    const double maxMB = ReadFloat(ini, MaxFileSizeMB, 0);
    s.MaxFileSizeMB = std::isfinite(maxMB) && maxMB >= kMinFileSizeMB ? std::min(maxMB, kMaxFileSizeMB) : 0;
    return s;
}

static void WriteOutputKeys(TIniFile& ini, const TOutputSettings& s)
{
    using namespace ConfigKeys;
    WriteBool(ini, OptimizeForSize, s.OptimizeForSize);
    WriteInt(ini, OptimizeTolerance, s.OptimizeTolerance);
    WriteBool(ini, BestColors, s.BestColors);
    WriteBool(ini, BestColorsDither, s.BestColorsDither);
    WriteFloat(ini, MaxFileSizeMB, s.MaxFileSizeMB);
}

TMainSettings ReadMainSettings()
{
    using namespace ConfigKeys;
    const TIniFile ini(ConfigFileName());
    TMainSettings s;
    s.CamIndex = ReadInt(ini, CameraIndex, -1);
    s.Output = ReadOutputKeys(ini);
    s.CapWidth = ReadInt(ini, VideoWidth, 0);
    s.CapHeight = ReadInt(ini, VideoHeight, 0);
    s.IdleSpeed = ReadInt(ini, IdleSpeed, -1);
    s.ShowVidSet = ReadBool(ini, ShowVideoConfig, true);
    s.GalleryPath = ReadStr(ini, CustomGalleryPath, AppGalleryPath());
    s.SaveInAppDir = ReadBool(ini, SaveInAppDir, true);

    TAnimationSettings& a = s.Animation;
    a.FrameRateText = FloatToStrW(ReadFloat(ini, CaptureFrameRate, 5));
    a.EnableFrameLimit = ReadBool(ini, EnableFrameLimit, false);
    a.FrameLimitRate = ReadInt(ini, FrameLimitRate, 15);
    a.ResizeAnimation = ReadBool(ini, ResizeAnimation, false);
    a.ResizeWidthText = QString::number(ReadInt(ini, ResizeWidth, 128));
    a.ResizeHeightText = QString::number(ReadInt(ini, ResizeHeight, 128));
    a.UseCompression = ReadBool(ini, UseCompression, true);
    a.UnlimitedLoop = ReadBool(ini, UnlimitedAnimationLoop, true);
    a.HighQuality = ReadBool(ini, HighQuality, false);
    a.AddReversalFrame = ReadBool(ini, AddReversalFrame, false);
    a.PreviewAfterCapture = ReadBool(ini, PreviewAfterCapture, false);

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
    if (!s.GalleryPath.endsWith(u'/'))
        s.GalleryPath += u'/';
    return s;
}

void WriteAnimationSettings(const TAnimationSettings& a)
{
    using namespace ConfigKeys;
    TIniFile ini(ConfigFileName());
    WriteFloat(ini, CaptureFrameRate, StrToFloatW(a.FrameRateText));
    WriteBool(ini, EnableFrameLimit, a.EnableFrameLimit);
    WriteInt(ini, FrameLimitRate, a.FrameLimitRate);
    WriteBool(ini, ResizeAnimation, a.ResizeAnimation);
    WriteInt(ini, ResizeWidth, StrToIntW(a.ResizeWidthText));
    WriteInt(ini, ResizeHeight, StrToIntW(a.ResizeHeightText));
    WriteBool(ini, UseCompression, a.UseCompression);
    WriteBool(ini, UnlimitedAnimationLoop, a.UnlimitedLoop);
    WriteBool(ini, HighQuality, a.HighQuality);
    WriteBool(ini, AddReversalFrame, a.AddReversalFrame);
    WriteBool(ini, PreviewAfterCapture, a.PreviewAfterCapture);
}

void WriteCameraIndex(int index)
{
    TIniFile ini(ConfigFileName());
    WriteInt(ini, ConfigKeys::CameraIndex, index);
}

TDialogSettings ReadDialogSettings()
{
    using namespace ConfigKeys;
    const TIniFile ini(ConfigFileName());
    TDialogSettings s;
    s.CamIndex = ReadInt(ini, CameraIndex, 0);
    s.Width = ReadInt(ini, VideoWidth, 0);
    s.Height = ReadInt(ini, VideoHeight, 0);
    s.ShowVidSet = ReadBool(ini, ShowVideoConfig, true);
    s.IdleSpeed = ReadInt(ini, IdleSpeed, -1);
    s.GalleryPath = ReadStr(ini, CustomGalleryPath, AppGalleryPath());
    s.SaveInAppDir = ReadBool(ini, SaveInAppDir, true);
    s.Language = ReadStr(ini, Language, QString());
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
    WriteInt(ini, CameraIndex, s.CamIndex);
    WriteInt(ini, VideoWidth, s.Width);
    WriteInt(ini, VideoHeight, s.Height);
    WriteBool(ini, ShowVideoConfig, s.ShowVidSet);
    WriteInt(ini, IdleSpeed, s.IdleSpeed);
    WriteStr(ini, CustomGalleryPath, s.GalleryPath);
    WriteBool(ini, SaveInAppDir, s.SaveInAppDir);
    WriteStr(ini, Language, s.Language);
    WriteOutputKeys(ini, s.Output);
}
