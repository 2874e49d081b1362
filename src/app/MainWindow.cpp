#include "MainWindow.h"

#include "AboutBox.h"
#include "CameraPipeline.h"
#include "Config.h"
#include "DeviceList.h"
#include "ElidedLabel.h"
#include "IniFile.h"
#include "LangStr.h"
#include "MessageService.h"
#include "PreviewWindow.h"
#include "SelectCameraDialog.h"
#include "Synchronize.h"
#include "TextAndFileHelpers.h"
#include "VideoSettingsWindow.h"

#include <QCloseEvent>
#include <QMetaObject>
#include <QShowEvent>

static void InitMainResources()
{
    Q_INIT_RESOURCE(pictova_main);
}

TMainWindow::TMainWindow(QWidget* parent)
    : QWidget(parent)
{
    InitMainResources();  // the resources live in a static library
    setObjectName("frmMain");
    CreateControls();
    FormCreate();
}

TMainWindow::~TMainWindow()
{
    // A recording still running here can only happen when the program is torn down
    // abnormally; stop it so the thread does not outlive its host.
    if (FRecorder) {
        RequestStop();
        while (!FRecorder->Finished())
            CheckSynchronize(10);
        FRecorder.reset();
    }
    ReleaseCamera();
}
// ---------------------------------------------------------------------------------------
// Life cycle

void TMainWindow::FormCreate()
{
    InitCamera();
    try {
        LoadConfiguration();
    } catch (const EIniFileException& e) {
        // An unreadable configuration (a folder, UTF-16 without its mark, beyond the size
        // limit) is named with its reason, and the program ends instead of running on defaults
        // that it would later write over the user's file.
        ShowMessageBox(this, Str(TStrId::ErrCap), QString::fromUtf8(e.what()), TMsgIcon::Error);
        FCreated = false;
        return;
    }
    EnumerateCamera();
    if (FCamNames.isEmpty()) {
        ShowMessageBox(this, Str(TStrId::ErrCap), Str(TStrId::ErrNoWebcam), TMsgIcon::Error);
        FCreated = false;
        return;
    }
    ApplySkin();
    FCreated = true;
}

void TMainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TMainWindow::FormShow()
{
    ApplyTexts();
    SetState(TRecState::Idle);
    lblStatr->setText(Str(TStrId::Ready));
    if (FCamNames.isEmpty())
        return;  // not created: the missing camera was said already
    try {
        SetGifSaveLocation();
        if (FCamIndex < 0) {  // none chosen yet (-1; other negative values mean the same)
            SetCam(FCamNames.size() < 2 ? 0 : ChooseCamera(0));
        } else if (FCamIndex >= FCamNames.size()) {
            ReplaceMissingCamera();
        } else {
            SetCameraIndex(FCamIndex);
        }
        OpenCamera(false);
    } catch (const std::exception& e) {
        ShowMessageBox(this, Str(TStrId::ErrCap), QString::fromUtf8(e.what()), TMsgIcon::Error);
    }
    activateWindow();
    setFocus();
}

// The stored camera is gone (unplugged since it was chosen): with several sources the user
// chooses again, the only one is taken; either way the user is told why, and the new choice
// is stored.
void TMainWindow::ReplaceMissingCamera()
{
    const int number = FCamIndex + 1;
    if (FCamNames.size() > 1) {
        ShowMessageBox(this, Str(TStrId::ErrCap), Format(Str(TStrId::CamGoneChoose), {number}),
                       TMsgIcon::Warning);
        SetCam(ChooseCamera(0));
    } else {
        ShowMessageBox(this, Str(TStrId::ErrCap), Format(Str(TStrId::CamGoneOther), {number, FCamNames[0]}),
                       TMsgIcon::Warning);
        SetCam(0);
    }
}

void TMainWindow::SetCam(int index)
{
    try {
        WriteCameraIndex(index);
    } catch (const std::exception& e) {
        ShowMessageBox(this, Str(TStrId::ErrCap), QString::fromUtf8(e.what()), TMsgIcon::Error);
    }
    FCamIndex = index;
    try {
        SetCameraIndex(index);
    } catch (const std::exception& e) {
        ShowMessageBox(this, Str(TStrId::ErrCap), QString::fromUtf8(e.what()), TMsgIcon::Error);
    }
    setFocus();
}

void TMainWindow::closeEvent(QCloseEvent* event)
{
    if (FClosing && Recording()) {
        // Already stopping: the window closes once the file is complete.
        event->ignore();
        return;
    }
    if (Recording()) {
        if (ShowMessageBox(this, Str(TStrId::ConfCap), Str(TStrId::ConfRRun), TMsgIcon::Warning,
                           TMsgButtons::YesNo)
            != TMsgResult::Yes) {
            event->ignore();
            return;
        }
        // Stop the recording and let the thread finish the file; the final stage closes
        // the window again once it is written.
        FClosing = true;
        RequestStop();
        if (FState == TRecState::Paused)
            SetState(TRecState::Recording);
        else
            ApplyState();
        event->ignore();
        return;
    }
    if (!FormClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

// Stores the animation settings and closes the camera; closing always succeeds. A speed or
// size text that is not a number is not stored (the stored value stays) and the user is told.
// A configuration file that cannot be written is reported: the user could not fix that here.
bool TMainWindow::FormClose()
{
    TAnimationSettings settings = AnimationSettings();
    const QStringList refused = KeepStoredValuesForInvalidTexts(settings);
    for (const QString& text : refused)
        ShowMessageBox(this, Str(TStrId::ErrCap), Format(Str(TStrId::ValueNotStored), {text}),
                       TMsgIcon::Warning);
    try {
        WriteAnimationSettings(settings);
    } catch (const std::exception& e) {
        ShowMessageBox(this, Str(TStrId::ErrCap), QString::fromUtf8(e.what()), TMsgIcon::Error);
    }
    CloseCamera();
    return true;
}
void TMainWindow::ApplyState()
{
    const bool idle = FState == TRecState::Idle;
    const bool capturing = FState == TRecState::Recording || FState == TRecState::Paused;
    // No camera, no recording: Record waits until the camera is back.
    actRec->setEnabled(idle && !FClosing && !FCameraGone);
    actPause->setEnabled(capturing && !FClosing);
    actStop->setEnabled(!idle && !FClosing);
    // The settings and another camera close and reopen the camera the recording takes its
    // pictures from.
    actAppSet->setEnabled(idle && !FClosing);
    actCamSrc->setEnabled(idle && !FClosing);
    grpSet->setEnabled(idle);
    grpPth->setEnabled(idle);
    progressBar->setVisible(!idle && FProgressVisible);
    switch (FState) {
    case TRecState::Idle:
        statusPanel->setText(FCameraGone ? Str(TStrId::NoCamera) : Str(TStrId::Ready));
        actPause->setToolTip(Str(TStrId::frmMain_actPause_Hint));
        break;
    case TRecState::Recording:
    case TRecState::Saving:
        statusPanel->setText(Str(TStrId::Recording));
        actPause->setToolTip(Str(TStrId::Pause));
        break;
    case TRecState::Paused:
        statusPanel->setText(Str(TStrId::Paused));
        actPause->setToolTip(Str(TStrId::Resume));
        break;
    }
    btnPause->setAccessibleName(actPause->toolTip());
}

void TMainWindow::SetState(TRecState state)
{
    FState = state;
    ApplyState();
}

// ---------------------------------------------------------------------------------------
// About box and preview of the result

void TMainWindow::SetAboutBox(TAboutBox* box)
{
    FAbout = box;
}

void TMainWindow::btnAbtClick()
{
    if (!FAbout)
        FAbout = new TAboutBox(this);
    // "close" in the keyword box: the box closes, then the program through the normal path.
    FAbout->SetCloseProgram([this] {
        FAbout->accept();
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    });
    FAbout->exec();
}

void TMainWindow::SetPreviewWindow(TPreviewWindow* window)
{
    FPreview = window;
}

void TMainWindow::ShowResultPreview(const QString& fileName)
{
    if (!FPreview)
        FPreview = new TPreviewWindow(this);
    try {
        FPreview->LoadResult(fileName);
    } catch (const std::exception& e) {
        ShowMessageBox(this, Str(TStrId::ErrCap), QString::fromUtf8(e.what()), TMsgIcon::Error);
        return;
    }
    FPreview->SetCaptureSize(QSize(FCapWidth, FCapHeight));
    connect(FPreview, &TPreviewWindow::ResultDeleted, this, &TMainWindow::ResultDeleted,
            Qt::UniqueConnection);
    FPreview->exec();
}
