#pragma once
// The configuration file "<executable>.ini" beside the executable, and the
// one table of its sections, keys and defaults. Windows do not touch INI keys
// themselves: the main window reads and writes TMainSettings /
// TAnimationSettings, the configuration dialog TDialogSettings.
//
// Sections and keys:
//   Camera  Index                            int    -1 (main window), 0 (dialog)
//   Video   Width, Height                    int    0  (main window: 0 -> 640 x 480)
//   Video   IdleSpeed                        int    -1 (main window: < 0 -> 50)
//   Video   ShowVideoConfigurationOnStartup  bool   true
//   Gallery CustomGalleryPath                string AppGalleryPath()
//   Gallery SaveInAppDir                     bool   true
//   General Language                         string "Indonesia" (loading), "" (dialog)
//   General CaptureFrameRate                 float  5
//   General EnableFrameLimit                 bool   false
//   General FrameLimitRate                   int    15
//   General ResizeAnimation                  bool   false
//   General ResizeWidth, ResizeHeight        int    128
//   General UseCompression                   bool   true
//   General UnlimitedAnimationLoop           bool   true
//   General HighQuality                      bool   false
//   General AddReversalFrame                 bool   false
//   General PreviewAfterCapture              bool   false
//   Animation OptimizeForSize                bool   false
//   Animation OptimizeTolerance              int    0  (read as 0..32)
//   Animation BestColors                     bool   false
//   Animation BestColorsDither               bool   false
//   Animation MaxFileSizeMB                  float  0  (0: no limit; MB of 1000000 bytes)
//
// Every function opens the file, does its reads or writes and closes it.
// Writes raise EIniFileException (IniFile.h) when the file cannot be written;
// the text-to-number conversions of WriteAnimationSettings raise
// EConvertError (UnicodeAdds.h) before the key concerned is written.

#include "IniFile.h"

#include <QString>

enum class TConfigType { Integer, Boolean, Float, String };

struct TConfigKey {
    const char* Section;
    const char* Key;
    TConfigType Type;
};

namespace ConfigKeys {
inline constexpr TConfigKey kCameraIndex{"Camera", "Index", TConfigType::Integer};
inline constexpr TConfigKey kVideoWidth{"Video", "Width", TConfigType::Integer};
inline constexpr TConfigKey kVideoHeight{"Video", "Height", TConfigType::Integer};
inline constexpr TConfigKey kIdleSpeed{"Video", "IdleSpeed", TConfigType::Integer};
inline constexpr TConfigKey kShowVideoConfig{"Video", "ShowVideoConfigurationOnStartup",
                                             TConfigType::Boolean};
inline constexpr TConfigKey kCustomGalleryPath{"Gallery", "CustomGalleryPath", TConfigType::String};
inline constexpr TConfigKey kSaveInAppDir{"Gallery", "SaveInAppDir", TConfigType::Boolean};
inline constexpr TConfigKey kLanguage{"General", "Language", TConfigType::String};
inline constexpr TConfigKey kCaptureFrameRate{"General", "CaptureFrameRate", TConfigType::Float};
inline constexpr TConfigKey kEnableFrameLimit{"General", "EnableFrameLimit", TConfigType::Boolean};
inline constexpr TConfigKey kFrameLimitRate{"General", "FrameLimitRate", TConfigType::Integer};
inline constexpr TConfigKey kResizeAnimation{"General", "ResizeAnimation", TConfigType::Boolean};
inline constexpr TConfigKey kResizeWidth{"General", "ResizeWidth", TConfigType::Integer};
inline constexpr TConfigKey kResizeHeight{"General", "ResizeHeight", TConfigType::Integer};
inline constexpr TConfigKey kUseCompression{"General", "UseCompression", TConfigType::Boolean};
inline constexpr TConfigKey kUnlimitedAnimationLoop{"General", "UnlimitedAnimationLoop",
                                                    TConfigType::Boolean};
inline constexpr TConfigKey kHighQuality{"General", "HighQuality", TConfigType::Boolean};
inline constexpr TConfigKey kAddReversalFrame{"General", "AddReversalFrame", TConfigType::Boolean};
inline constexpr TConfigKey kPreviewAfterCapture{"General", "PreviewAfterCapture", TConfigType::Boolean};
inline constexpr TConfigKey kOptimizeForSize{"Animation", "OptimizeForSize", TConfigType::Boolean};
inline constexpr TConfigKey kOptimizeTolerance{"Animation", "OptimizeTolerance", TConfigType::Integer};
inline constexpr TConfigKey kBestColors{"Animation", "BestColors", TConfigType::Boolean};
inline constexpr TConfigKey kBestColorsDither{"Animation", "BestColorsDither", TConfigType::Boolean};
inline constexpr TConfigKey kMaxFileSizeMB{"Animation", "MaxFileSizeMB", TConfigType::Float};
}  // namespace ConfigKeys

// The configuration file of the layout in use (AppFolders.h): "<program folder>/<executable
// name>.ini" when portable, "$XDG_CONFIG_HOME/pictova/pictova.ini" when installed.
QString ConfigFileName();

// The default gallery (AppFolders.h): "<program folder>/Gallery/" when portable,
// "<pictures folder>/Pictova/" when installed.
QString AppGalleryPath();

// The name of the language to load: "General"/"Language", default "Indonesia".
QString ReadLanguageName();

// The main window's animation controls as they stand: texts for the edit
// boxes (converted only when written), values for the rest.
struct TAnimationSettings {
    QString FrameRateText = QStringLiteral("5");
    bool EnableFrameLimit = false;
    int FrameLimitRate = 15;
    bool ResizeAnimation = false;
    QString ResizeWidthText = QStringLiteral("128");
    QString ResizeHeightText = QStringLiteral("128");
    bool UseCompression = true;
    bool UnlimitedLoop = true;
    bool HighQuality = false;
    bool AddReversalFrame = false;
    bool PreviewAfterCapture = false;
};

// Everything the main window reads from the file, after its corrections.
// How the animation file is written (section "Animation"): off by default, so a recording
// writes the file it always wrote.
struct TOutputSettings {
    bool OptimizeForSize = false;
    int OptimizeTolerance = 0;  // 0..32; other values in the file are brought into range
    bool BestColors = false;
    bool BestColorsDither = false;
    // Keep files under this many megabytes (1000000 bytes each); 0: no limit. A value in the
    // file below 0.1 (or not a number) means no limit, one above kMaxFileSizeMB that many.
    double MaxFileSizeMB = 0;
};
inline constexpr int kMaxOutputTolerance = 32;
inline constexpr double kMinFileSizeMB = 0.1;
inline constexpr double kMaxFileSizeMB = 10000;

struct TMainSettings {
    int CamIndex = -1;   // -1: no camera chosen yet
    int CapWidth = 640;  // 0 in the file -> 640 x 480
    int CapHeight = 480;
    int IdleSpeed = 50;  // below 0 in the file -> 50
    bool ShowVidSet = true;
    QString GalleryPath;  // always ends in "/"
    bool SaveInAppDir = true;
    TAnimationSettings Animation;
    TOutputSettings Output;
};

// Reads the whole file for the main window (missing values take their
// defaults) and applies the corrections in memory only: a width or height of
// 0 gives 640 x 480, a preview rate below 0 gives 50, a gallery path gets a
// trailing "/" and an empty one means the gallery beside the executable.
TMainSettings ReadMainSettings();

// The eleven animation keys of "General", in order, as the main window
// closes. A frame-rate or size text that does not convert raises
// EConvertError when its key's turn comes; the keys before it stay written.
void WriteAnimationSettings(const TAnimationSettings& settings);

// The first choice of a camera.
void WriteCameraIndex(int index);

TOutputSettings ReadOutputSettings();
void WriteOutputSettings(const TOutputSettings& settings);

// What the configuration dialog shows and stores (its own defaults).
struct TDialogSettings {
    int CamIndex = 0;
    int Width = 0;
    int Height = 0;
    bool ShowVidSet = true;
    int IdleSpeed = -1;
    QString GalleryPath;  // default: AppGalleryPath()
    bool SaveInAppDir = true;
    QString Language;  // default: empty
    TOutputSettings Output;
};

TDialogSettings ReadDialogSettings();
// Writes Camera/Index, Video/Width, Height, ShowVideoConfigurationOnStartup,
// IdleSpeed, Gallery/CustomGalleryPath, SaveInAppDir, General/Language, in
// that order, exactly as given, then the Animation keys.
void WriteDialogSettings(const TDialogSettings& settings);
