#pragma once
// The main window: live camera picture, recorder commands, animation settings and the
// output file. It hosts the recording thread.
#include "Config.h"
#include "DeviceList.h"
#include "DeviceWatcher.h"
#include "IConfigHost.h"
#include "IRecordHost.h"
#include "RecordingThread.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

#include <memory>

class TCameraPipeline;
class TElidedLabel;
class TDeviceList;
class TGradientBox;
class TGradientButton;
class TVideoWindow;
class TAboutBox;
class TConfigDialog;
class TPreviewWindow;
class TSelectCameraDialog;
class TVideoSettingsWindow;

enum class TRecState { Idle, Recording, Paused, Saving };

// The size at which the video area shows pictures of size `picture` in `room`: their own
// size when they fit, else scaled down to fit, keeping their aspect ratio.
QSize ShownVideoSize(const QSize& picture, const QSize& room);

class TMainWindow : public QWidget, public IRecordHost, public IConfigHost {
    Q_OBJECT
public:
    explicit TMainWindow(QWidget* parent = nullptr);
    ~TMainWindow() override;

    // False when start-up found no capture device: the program must end.
    bool Created() const { return FCreated; }
    TRecState State() const { return FState; }
    // From Record until the recording has ended and its file is written (or not).
    bool Recording() const { return FState != TRecState::Idle; }

    void SetGifSaveLocation();
    void FinishRecording(const TRecordResult& result);
    void SetCapWindow(int width, int height);
    // The camera selection dialog of the program (made on first use when none is given).
    void SetSelCamDialog(TSelectCameraDialog* dialog);
    // The about box of the program (made on first use when none is given).
    void SetAboutBox(TAboutBox* box);
    void btnAbtClick();
    // The preview window of the program (made on first use when none is given).
    void SetPreviewWindow(TPreviewWindow* window);
    TPreviewWindow* PreviewWindow() const { return FPreview; }
    // The configuration dialog of the program (made on first use when none is given).
    void SetConfigDialog(TConfigDialog* dialog);
    TConfigDialog* ConfigDialog();
    // Loads the written file into the preview window and shows it modally; a file that cannot
    // be read is reported instead.
    void ShowResultPreview(const QString& fileName);

    // Commands, public so the program's other windows and tests can reach them.
    void actRecExecute();
    // Record as soon as the camera has given its first picture (the desktop entry's
    // "Record" action); nothing when a recording runs or no picture comes within 30 s.
    void RecordWhenReady();
    void actPauseExecute();
    void actStopExecute();
    void actAppSetExecute();
    // Asks the recording to stop and wakes it at once (Stop, closing the window).
    void RequestStop();
    // The preview deleted the file just recorded.
    void ResultDeleted();

    // The video settings window of the program (made on first use when none is given).
    void SetVideoSettingsWindow(TVideoSettingsWindow* window);
    TVideoSettingsWindow* VideoSettingsWindow() const { return FSetVd; }
    // Shows it, or when it is already shown brings it forward with a beep.
    void actSetVdExecute();
    // The video settings as the camera opens with them configured to show.
    void ShowVideoSettingsWithCamera();

    // A camera came or went (any thread; the device watcher calls it). A removal of the
    // camera in use stops it; an arrival of the camera that stopped opens it again.
    void DeviceChanged(const TDeviceEvent& event);
    // True while the camera in use has stopped (unplugged, ended or failed) and not come back.
    bool CameraGone() const { return FCameraGone; }

    // IRecordHost (called on this thread through Synchronize).
    void Synchronize(const std::function<void()>& fn) override;
    bool CameraStopped(QString& reason) override;
    bool GetPicture(TCapturedPicture& picture) override;
    void ReadRequests(bool& pause, bool& stop) override;
    void PausePreview() override;
    void UpdateStatus(const QString& caption) override;
    void SetProgressMax(int value) override;
    void SetProgressPos(int value) override;
    void ShowProgress(bool visible) override;
    QString SaveElsewhere(const QString& failedFile, const QString& error) override;
    bool SaveOverLimit(const QString& message) override;
    void ShowEstimate(std::int64_t bytes) override;
    void FinalStage(const TRecordResult& result) override;

    // IConfigHost: what the configuration dialog's OK has the window do.
    QStringList CaptureDeviceNames() const override { return FCamNames; }
    void CloseCamera() override;
    void ReloadSettings() override;
    void ShowAgain() override;
    void ReopenCamera() override;

    // Controls. Their object names are the window's given names ("vWnd", "sb", "pb",
    // "Label2", "sbPanel0", "sbPanel1", ...), which language keys and tests refer to.
    TVideoWindow* videoWindow = nullptr;
    QWidget* bottomPanel = nullptr;
    TGradientBox* bottomGradient = nullptr;
    QStatusBar* statusBar = nullptr;
    TElidedLabel* statusPanel = nullptr;    // Ready, Recording... or Paused
    TElidedLabel* cameraPanel = nullptr;    // the camera's name
    TElidedLabel* estimatePanel = nullptr;  // the file's estimated size while recording
    QToolButton* btnRec = nullptr;
    QToolButton* btnPause = nullptr;
    QToolButton* btnStop = nullptr;
    TElidedLabel* lblStatr = nullptr;  // status line of the recording
    QProgressBar* progressBar = nullptr;
    QGroupBox* grpSet = nullptr;
    QGroupBox* grpPth = nullptr;
    TGradientButton* btnPref = nullptr;
    TGradientButton* btnAbt = nullptr;
    TGradientButton* btnExit = nullptr;
    QLabel* lblRecSpd = nullptr;
    QLineEdit* edtFPS = nullptr;
    QCheckBox* cbxFrm = nullptr;
    QSpinBox* spFrm = nullptr;
    QCheckBox* cbxResz = nullptr;
    QLineEdit* edtSetW = nullptr;
    QLabel* timesLabel = nullptr;  // the "x" between output width and height
    QLineEdit* edtSetH = nullptr;
    QCheckBox* cbxCmprs = nullptr;
    QCheckBox* cbxLoop = nullptr;
    QCheckBox* cbxQa = nullptr;
    QCheckBox* cbxRev = nullptr;
    QLineEdit* edtPath = nullptr;
    TGradientButton* btnBrsSv = nullptr;
    QCheckBox* cbxPrev = nullptr;
    QAction* actRec = nullptr;
    QAction* actPause = nullptr;
    QAction* actStop = nullptr;
    QAction* actAppSet = nullptr;
    QAction* actCamSrc = nullptr;
    QAction* actSetVd = nullptr;
    QMenu* pmPref = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void ApplySkin();
    void CreateFrame();
    void CreateActions();
    void CreateRecorderBar();
    void CreateSettingsGroup();
    void CreatePathGroup();
    void CreateButtonsAndMenu();
    int LayoutBottom(int width);
    int LayoutSettingsGroup();
    int PathGroupMinWidth();
    void LayoutPathGroup(int x, int width);
    QSize VideoRoom() const;
    void FormCreate();
    void FormShow();
    bool FormClose();
    TAnimationSettings AnimationSettings() const;
    QStringList KeepStoredValuesForInvalidTexts(TAnimationSettings& settings) const;
    void ReplaceMissingCamera();
    void ApplyTexts();
    void ApplyState();
    void SetState(TRecState state);
    void SetCam(int index);
    void LoadConfiguration();
    void ApplyWindowSettings(const TMainSettings& settings);
    void ApplyAnimationSettings(const TAnimationSettings& settings);
    void InitCamera();
    void EnumerateCamera();
    void SetCameraIndex(int index);
    void OpenCamera(bool reopen);
    void ReleaseCamera();
    void StopPreview();
    void RunPreview();
    bool NoteCameraStop();
    void CameraStoppedEvent();
    void ReopenGoneCamera();
    void ShowCameraPanel();
    void cbxReszClick();
    void cbxFrmClick();
    void btnPrefClick();
    void btnBrsSvClick();
    void actCamSrcExecute();
    int ChooseCamera(int fallback);
    void ReleaseRecorder();
    void BackToIdle();

    bool FCreated = false;
    bool FClosing = false;
    bool FProgressVisible = false;
    TRecState FState = TRecState::Idle;
    int FCamIndex = -1;
    int FIdleSpeed = 50;
    bool FShowVidSet = true;
    bool FSaveInAppDir = true;
    QString FGalleryPath;
    TOutputSettings FOutput;     // how the animation file is written
    std::int64_t FMaxBytes = 0;  // the recording's size limit, 0: none
    bool FStopRec = false;       // the user asked the recording to stop
    QStringList FCamNames;
    int FCapWidth = 640;
    int FCapHeight = 480;
    QSize FPictureSize;  // of the pictures the camera delivers; the window is sized for them

    std::unique_ptr<TDeviceList> FDevEnum;
    std::unique_ptr<TCameraPipeline> FCamera;
    // After FCamera: it is stopped before the pipeline it reports to goes.
    std::unique_ptr<TDeviceWatcher> FWatcher;
    bool FCameraGone = false;
    bool FPortalRefusalShown = false;
    QString FCameraStopReason;
    TCaptureDevice FGoneCamera;  // the camera to open again when it comes back
    std::unique_ptr<TRecordingThread> FRecorder;
    TSelectCameraDialog* FSelCam = nullptr;
    TPreviewWindow* FPreview = nullptr;
    TAboutBox* FAbout = nullptr;

    TVideoSettingsWindow* VideoSettings();
    TVideoSettingsWindow* FSetVd = nullptr;
    TConfigDialog* FCfg = nullptr;
};
