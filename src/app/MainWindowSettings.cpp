// Settings: the configuration the window reads, the preferences commands, the camera and
// its video settings window.
#include "MainWindow.h"

#include "AppVersion.h"
#include "CameraPipeline.h"
#include "CameraPortal.h"
#include "Config.h"
#include "ConfigDialog.h"
#include "DeviceList.h"
#include "ElidedLabel.h"
#include "IniFile.h"
#include "LangStr.h"
#include "MessageService.h"
#include "SelectCameraDialog.h"
#include "SystemBeep.h"
#include "TextAndFileHelpers.h"
#include "VideoSettingsWindow.h"
#include "VideoWindow.h"

#include <QGuiApplication>
#include <QTimer>

// ---------------------------------------------------------------------------------------
// Preferences commands

void TMainWindow::SetSelCamDialog(TSelectCameraDialog* dialog)
{
    FSelCam = dialog;
}

// The camera selection dialog; `fallback` when the user cancels.
int TMainWindow::ChooseCamera(int fallback)
{
    if (!FSelCam)
        FSelCam = new TSelectCameraDialog(this);
    FSelCam->SetCamNamesSource([this] { return FCamNames; });
    return FSelCam->exec() == QDialog::Accepted ? FSelCam->SelectedIndex() : fallback;
}

void TMainWindow::actCamSrcExecute()
{
    if (FState != TRecState::Idle)
        return;
    const int chosen = ChooseCamera(-1);
    if (chosen >= 0) {
        try {
            SetCameraIndex(chosen);
        } catch (const std::exception& e) {
            ShowMessageBox(this, Str(TStrId::ErrCap), QString::fromUtf8(e.what()), TMsgIcon::Error);
        }
    }
}

void TMainWindow::SetConfigDialog(TConfigDialog* dialog)
{
    FCfg = dialog;
    if (FCfg)
        FCfg->SetHost(this);
}

TConfigDialog* TMainWindow::ConfigDialog()
{
    if (!FCfg)
        SetConfigDialog(new TConfigDialog(this));
    return FCfg;
}

void TMainWindow::actAppSetExecute()
{
    if (Recording())
        return;  // the command is off while recording; a queued trigger changes nothing
    ConfigDialog()->exec();
}

// ---------------------------------------------------------------------------------------
// Configuration

// The whole configuration, the animation controls included: at creation.
void TMainWindow::LoadConfiguration()
{
    const TMainSettings c = ReadMainSettings();
    ApplyWindowSettings(c);
    ApplyAnimationSettings(c.Animation);
}

// Camera, capture size, preview rate, gallery and how files are written: everything the
// configuration dialog edits.
void TMainWindow::ApplyWindowSettings(const TMainSettings& c)
{
    FCamIndex = c.CamIndex;
    FCapWidth = c.CapWidth;
    FCapHeight = c.CapHeight;
    FIdleSpeed = c.IdleSpeed;
    FShowVidSet = c.ShowVidSet;
    FGalleryPath = c.GalleryPath;
    FSaveInAppDir = c.SaveInAppDir;
    FOutput = c.Output;
}

void TMainWindow::ApplyAnimationSettings(const TAnimationSettings& a)
{
    edtFPS->setText(a.FrameRateText);
    cbxFrm->setChecked(a.EnableFrameLimit);
    cbxFrmClick();
    spFrm->setValue(a.FrameLimitRate);
    cbxResz->setChecked(a.ResizeAnimation);
    cbxReszClick();
    edtSetW->setText(a.ResizeWidthText);
    edtSetH->setText(a.ResizeHeightText);
    cbxCmprs->setChecked(a.UseCompression);
    cbxLoop->setChecked(a.UnlimitedLoop);
    cbxQa->setChecked(a.HighQuality);
    cbxRev->setChecked(a.AddReversalFrame);
    cbxPrev->setChecked(a.PreviewAfterCapture);
}

// Puts the stored text in place of each speed or size text that is not a number; returns
// the texts replaced.
QStringList TMainWindow::KeepStoredValuesForInvalidTexts(TAnimationSettings& settings) const
{
    const TAnimationSettings stored = ReadMainSettings().Animation;
    QStringList refused;
    double speed = 0;
    if (!TryStrToFloat(settings.FrameRateText, &speed)) {
        refused << settings.FrameRateText;
        settings.FrameRateText = stored.FrameRateText;
    }
    const auto keepWholeNumber = [&refused](QString& text, const QString& storedText) {
        int value = 0;
        if (!TryStrToInt(text, &value)) {
            refused << text;
            text = storedText;
        }
    };
    keepWholeNumber(settings.ResizeWidthText, stored.ResizeWidthText);
    keepWholeNumber(settings.ResizeHeightText, stored.ResizeHeightText);
    return refused;
}

TAnimationSettings TMainWindow::AnimationSettings() const
{
    TAnimationSettings a;
    a.FrameRateText = edtFPS->text();
    a.EnableFrameLimit = cbxFrm->isChecked();
    a.FrameLimitRate = spFrm->value();
    a.ResizeAnimation = cbxResz->isChecked();
    a.ResizeWidthText = edtSetW->text();
    a.ResizeHeightText = edtSetH->text();
    a.UseCompression = cbxCmprs->isChecked();
    a.UnlimitedLoop = cbxLoop->isChecked();
    a.HighQuality = cbxQa->isChecked();
    a.AddReversalFrame = cbxRev->isChecked();
    a.PreviewAfterCapture = cbxPrev->isChecked();
    return a;
}

// ---------------------------------------------------------------------------------------
// Camera

void TMainWindow::InitCamera()
{
    FDevEnum = std::make_unique<TDeviceList>();
    FCamera = std::make_unique<TCameraPipeline>(*FDevEnum);
    videoWindow->SetPipeline(FCamera.get());
    FCamNames.clear();
    // Streaming threads report a source that ended or failed; the main thread takes it up.
    FCamera->SetErrorListener(
        [this] { QMetaObject::invokeMethod(this, &TMainWindow::CameraStoppedEvent, Qt::QueuedConnection); });
    FWatcher = std::make_unique<TDeviceWatcher>([this](const TDeviceEvent& event) { DeviceChanged(event); });
}

void TMainWindow::DeviceChanged(const TDeviceEvent& event)
{
    if (event.Change == TDeviceChange::Removed) {
        // The pipeline hears it on this thread and reports through its error listener.
        if (FCamera)
            FCamera->NoteDeviceRemoved(event.Id);
        return;
    }
    QMetaObject::invokeMethod(this, &TMainWindow::ReopenGoneCamera, Qt::QueuedConnection);
}

// Main thread: the camera in use has stopped. Remembered once, with its reason; the video area
// says no picture comes and Record waits for the camera.
bool TMainWindow::NoteCameraStop()
{
    if (FCameraGone)
        return true;
    if (!FCamera || !FCamera->IsActive() || !FCamera->SourceStopped())
        return false;
    const auto error = FCamera->TakeError();
    FCameraStopReason = error ? QString::fromUtf8(error->what()) : QString();
    FCameraGone = true;
    if (FCamIndex >= 0 && FCamIndex < FDevEnum->Count())
        FGoneCamera = FDevEnum->At(FCamIndex);
    videoWindow->SetNotice(Str(TStrId::NoCameraPicture));
    ApplyState();
    return true;
}

void TMainWindow::CameraStoppedEvent()
{
    const bool wasGone = FCameraGone;
    if (!NoteCameraStop() || wasGone)
        return;
    if (Recording())
        return;  // the recording ends at the camera's last picture and says so itself
    FCamera->CloseCamera();
    const QString text = StrFormat(TStrId::CamStopped, {FCameraStopReason});
    lblStatr->setText(text);
    ShowMessageBox(this, Str(TStrId::ErrCap), text, TMsgIcon::Error);
}

// A camera arrived: when it is the one that stopped, it is opened again as it was.
void TMainWindow::ReopenGoneCamera()
{
    if (!FCameraGone || Recording() || FClosing)
        return;
    EnumerateCamera();
    int found = -1;
    for (int i = 0; i < FDevEnum->Count() && found < 0; ++i) {
        const TCaptureDevice& d = FDevEnum->At(i);
        // By name and device node: a camera's monitor id is new each time it is plugged in.
        if (d.Name == FGoneCamera.Name && d.Path == FGoneCamera.Path)
            found = i;
    }
    if (found < 0)
        return;
    FCamIndex = found;
    try {
        OpenCamera(true);
    } catch (const std::exception& e) {
        lblStatr->setText(StrFormat(TStrId::CamStopped, {QString::fromUtf8(e.what())}));
        return;
    }
    FCameraGone = false;
    FCameraStopReason.clear();
    videoWindow->SetNotice({});
    lblStatr->setText(Str(TStrId::Ready));
    ApplyState();
}

// Cameras present now, then the sources the configuration names in its "Sources"
// section (name=GStreamer source description), for example the test pattern.
void TMainWindow::EnumerateCamera()
{
    // Inside a Flatpak sandbox the cameras come through the desktop's camera portal (asked
    // once; the user may refuse).
    if (const QString refused = ReachSandboxedCameras(); !refused.isEmpty() && !FPortalRefusalShown) {
        FPortalRefusalShown = true;
        ShowMessageBox(this, Str(TStrId::ErrCap), StrFormat(TStrId::CamUnreachable, {refused}),
                       TMsgIcon::Warning);
    }
    TExtraSources extra;
    TIniFile ini(ConfigFileName());
    for (const QString& name : ini.ReadSection(QStringLiteral("Sources"))) {
        QString description = ini.ReadString(QStringLiteral("Sources"), name, QString());
        if (!description.trimmed().isEmpty())
            extra.emplace_back(name, description);
    }
    FDevEnum->Enumerate(extra);
    FCamNames = FDevEnum->Names();
}

void TMainWindow::SetCameraIndex(int index)
{
    FCamera->SetCameraIndex(index);
}

void TMainWindow::OpenCamera(bool reopen)
{
    TCaptureFormat format;
    format.Width = FCapWidth;
    format.Height = FCapHeight;
    format.Rate = FIdleSpeed;
    const QSize size = FCamera->OpenCamera(reopen, FCamIndex, format);
    SetCapWindow(size.width(), size.height());
    setWindowTitle(Format(QStringLiteral("%s v%s (%dx%d)"),
                          {QStringLiteral("Orvantek Pictova"), GetAppVer(), size.width(), size.height()}));
    ShowCameraPanel();
    if (FShowVidSet)
        ShowVideoSettingsWithCamera();
}

void TMainWindow::ShowVideoSettingsWithCamera()
{
    TVideoSettingsWindow* settings = VideoSettings();
    settings->show();
    // A Wayland compositor keeps a tool window above its window only when that window was on
    // screen as the tool window appeared; at start it is not yet, and the settings would open
    // hidden behind it. Shown again once the main window is there, it is attached to it.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    QTimer::singleShot(0, settings, [settings] {
        if (!settings->isVisible())
            return;
        settings->hide();
        settings->show();
    });
}

// The camera's name, and the mode it was asked for ("MJPEG 1280x720 30 fps").
void TMainWindow::ShowCameraPanel()
{
    const QString name = FCamIndex >= 0 && FCamIndex < FCamNames.size() ? FCamNames[FCamIndex] : QString();
    QString text = Format(Str(TStrId::CameraName), {name});
    if (const auto mode = FCamera->Mode())
        text += QStringLiteral(" (%1)").arg(CameraModeText(*mode));
    cameraPanel->setText(text);
}

void TMainWindow::CloseCamera()
{
    if (FCamera)
        FCamera->CloseCamera();
    if (FSetVd)
        FSetVd->hide();
}

// After the configuration dialog's OK. The animation controls keep what the user set since
// the window opened: the file holds them only as they were at the last close, and the dialog
// does not edit them.
void TMainWindow::ReloadSettings()
{
    ApplyWindowSettings(ReadMainSettings());
}

// The show handler does the rest: texts, next output name, camera chosen and opened.
void TMainWindow::ShowAgain()
{
    hide();
    show();
}

void TMainWindow::ReopenCamera()
{
    try {
        OpenCamera(true);
    } catch (const std::exception& e) {
        ShowMessageBox(this, Str(TStrId::ErrCap), QString::fromUtf8(e.what()), TMsgIcon::Error);
    }
}

void TMainWindow::ReleaseCamera()
{
    if (FCamera)
        FCamera->ReleaseCamera();
}

void TMainWindow::StopPreview()
{
    try {
        FCamera->Stop();
    } catch (const std::exception&) {
        // The frames are taken: a camera that does not stop only keeps its picture moving.
    }
}

void TMainWindow::RunPreview()
{
    if (!FCamera->IsActive())
        return;
    try {
        FCamera->Play();
    } catch (const std::exception& e) {
        lblStatr->setText(QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------------------------------
// Video settings

void TMainWindow::SetVideoSettingsWindow(TVideoSettingsWindow* window)
{
    FSetVd = window;
    if (FSetVd)
        FSetVd->SetControlsSource([this] { return FCamera ? FCamera->PictureControls() : nullptr; });
}

TVideoSettingsWindow* TMainWindow::VideoSettings()
{
    if (!FSetVd)
        SetVideoSettingsWindow(new TVideoSettingsWindow(this));
    return FSetVd;
}

void TMainWindow::actSetVdExecute()
{
    TVideoSettingsWindow* window = VideoSettings();
    if (window->isVisible()) {
        window->raise();
        window->activateWindow();
        SystemBeep();
    } else {
        window->show();
    }
}
