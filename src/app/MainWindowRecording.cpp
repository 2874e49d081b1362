// Recording: the output name, the recorder commands and the host the recording thread
// talks to.
#include "MainWindow.h"

#include "ByteSize.h"

#include "CameraPipeline.h"
#include "ComposeLimits.h"
#include "ElidedLabel.h"
#include "LangStr.h"
#include "MessageService.h"
#include "PreviewWindow.h"
#include "RecordTarget.h"
#include "Synchronize.h"
#include "TextAndFileHelpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>

#include <cmath>

namespace {
// Text to number with the user's decimal separator; false when it is not a number.
bool ReadFloat(const QString& text, double& value)
{
    return TryStrToFloat(text, &value);
}
bool ReadInt(const QString& text, int& value)
{
    return TryStrToInt(text, &value);
}
}  // namespace

// ---------------------------------------------------------------------------------------
// Output naming

void TMainWindow::SetGifSaveLocation()
{
    QString folder = FSaveInAppDir ? AppGalleryPath() : FGalleryPath;
    // A configured folder gets one level; the default gallery its whole path (on a fresh
    // account the pictures folder itself may be missing). Failure shows when writing.
    if (!FileExists(folder))
        FSaveInAppDir ? QDir().mkpath(folder) : QDir().mkdir(folder);
    for (qint64 i = 0;; ++i) {
        QString candidate = folder + QStringLiteral("ANIMATION_%1.GIF").arg(i);
        if (!FileExists(candidate)) {
            edtPath->setText(candidate);
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Recorder commands

void TMainWindow::RecordWhenReady()
{
    constexpr qint64 kCameraWaitMs = 30000;
    auto* poll = new QTimer(this);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    connect(poll, &QTimer::timeout, this, [this, poll, waited] {
        const bool pictureThere = videoWindow->Pipeline() && videoWindow->Pipeline()->PictureCount() > 0;
        if (Recording() || waited->elapsed() > kCameraWaitMs) {
            poll->deleteLater();
        } else if (pictureThere && actRec->isEnabled()) {
            poll->deleteLater();
            actRec->trigger();
        }
    });
    poll->start(50);
}

void TMainWindow::actRecExecute()
{
    if (FRecorder || FState != TRecState::Idle)
        return;
    TRecordOptions opt;
    bool ok = true;
    FStopRec = false;
    SetState(TRecState::Recording);
    opt.FrameLimit = cbxFrm->isChecked() ? spFrm->value() : -1;
    ok = ReadFloat(edtFPS->text(), opt.Animation.Fps) && ok;
    opt.Animation.UseLZW = cbxCmprs->isChecked();
    opt.Animation.Loop = cbxLoop->isChecked();
    opt.Animation.HighQuality = cbxQa->isChecked();
    opt.Animation.Reversal = cbxRev->isChecked();
    // How the file is written comes from the configuration (the dialog's OK reloads it).
    opt.Animation.OptimizeForSize = FOutput.OptimizeForSize;
    opt.Animation.OptimizeTolerance = FOutput.OptimizeTolerance;
    opt.Animation.BestColors = FOutput.BestColors;
    opt.Animation.BestColorsDither =
        FOutput.BestColorsDither ? TDitherMethod::FloydSteinberg : TDitherMethod::Nearest;
    opt.MaxBytes = FOutput.MaxFileSizeMB > 0 ? std::llround(FOutput.MaxFileSizeMB * double(kMegaByte)) : 0;
    FMaxBytes = opt.MaxBytes;
    estimatePanel->hide();
    opt.Resize = cbxResz->isChecked();
    ok = ReadInt(edtSetW->text(), opt.ResizeWidth) && ok;
    ok = ReadInt(edtSetH->text(), opt.ResizeHeight) && ok;
    opt.FileName = edtPath->text();
    opt.SrcWidth = FCapWidth;
    opt.SrcHeight = FCapHeight;
    if (ok) {
        // A frame too large to hold is refused with its size, not as "invalid input".
        const QSize frame = RecordedFrameSize(opt);
        if (!FrameSizeFits(frame.width(), frame.height())) {
            BackToIdle();
            ShowMessageBox(this, Str(TStrId::ErrCap),
                           StrFormat(TStrId::ErrFrameSize,
                                     {QString::number(frame.width()), QString::number(frame.height())}),
                           TMsgIcon::Error);
            return;
        }
        ok = ValidateRecordOptions(opt).isEmpty();
    }
    if (ok) {
        // A folder that cannot take the file is refused now, not found after the take.
        const QString problem = CheckRecordTarget(opt.FileName, TMakeFolder::LastLevel);
        if (!problem.isEmpty()) {
            BackToIdle();
            ShowMessageBox(this, Str(TStrId::ErrCap),
                           StrFormat(TStrId::ErrRecTarget, {opt.FileName, problem}), TMsgIcon::Error);
            return;
        }
    }
    if (ok) {
        try {
            FRecorder = std::make_unique<TRecordingThread>(*this, opt);
            return;
        } catch (const std::exception&) {
            ok = false;
        }
    }
    // Nothing was started: back to idle, and say why.
    BackToIdle();
    ShowMessageBox(this, Str(TStrId::ErrCap), Str(TStrId::ErrStartCap), TMsgIcon::Error);
}

// Record undone before a thread was started.
void TMainWindow::BackToIdle()
{
    FStopRec = false;
    SetGifSaveLocation();
    SetState(TRecState::Idle);
    RunPreview();
    lblStatr->setText(Str(TStrId::Ready));
}

void TMainWindow::actPauseExecute()
{
    if (FState != TRecState::Recording && FState != TRecState::Paused)
        return;
    SetState(FState == TRecState::Paused ? TRecState::Recording : TRecState::Paused);
}

void TMainWindow::actStopExecute()
{
    if (FState == TRecState::Idle)
        return;
    RequestStop();
}

void TMainWindow::RequestStop()
{
    FStopRec = true;
    // Cuts the thread's wait for the next frame short, however slow the speed.
    if (FRecorder)
        FRecorder->RequestStop();
}

void TMainWindow::ResultDeleted()
{
    // The name is free again, and "Animation Saved!" would speak of a file that is gone.
    if (Recording())
        return;
    lblStatr->setText(Str(TStrId::Ready));
    SetGifSaveLocation();
}

void TMainWindow::FinishRecording(const TRecordResult& result)
{
    FStopRec = false;
    const QString cameraText = result.CameraStopped.isEmpty() ? QString()
                               : result.Saved
                                   ? StrFormat(TStrId::CamStoppedSaved, {result.CameraStopped, result.Frames})
                                   : StrFormat(TStrId::CamStopped, {result.CameraStopped});
    if (!cameraText.isEmpty()) {
        lblStatr->setText(cameraText);
    } else if (result.Saved) {
        lblStatr->setText(Str(TStrId::AnimSaved));
    } else {
        lblStatr->setText(result.Error);
    }
    SetGifSaveLocation();
    FProgressVisible = false;
    SetState(TRecState::Idle);
    if (FCameraGone)
        FCamera->CloseCamera();
    else
        RunPreview();
    if (!cameraText.isEmpty())
        ShowMessageBox(this, Str(TStrId::ErrCap),
                       result.Saved ? cameraText : cameraText + QStringLiteral("\n\n") + result.Error,
                       TMsgIcon::Error);
    else if (!result.Saved)
        ShowMessageBox(this, Str(TStrId::ErrCap), result.Error, TMsgIcon::Error);
    // A camera may have come back while the file was written (a configured source comes back
    // only when it is reported again).
    if (FCameraGone && !FGoneCamera.IsExtra)
        QMetaObject::invokeMethod(this, &TMainWindow::ReopenGoneCamera, Qt::QueuedConnection);
    // The thread ends right after this call returns; release it from the event loop. The
    // preview waits for the event loop too, so the thread is not held while it is open.
    QMetaObject::invokeMethod(this, &TMainWindow::ReleaseRecorder, Qt::QueuedConnection);
    if (result.Saved && cbxPrev->isChecked() && !FClosing) {
        const QString written = result.FileName;
        QMetaObject::invokeMethod(
            this, [this, written] { ShowResultPreview(written); }, Qt::QueuedConnection);
    }
}

void TMainWindow::ReleaseRecorder()
{
    // The thread has nothing left to do but return: joining it takes no time.
    FRecorder.reset();
    if (FClosing)
        close();
}

// ---------------------------------------------------------------------------------------
// Host of the recording thread

void TMainWindow::Synchronize(const std::function<void()>& fn)
{
    ::Synchronize(fn);
}

bool TMainWindow::CameraStopped(QString& reason)
{
    if (!NoteCameraStop())
        return false;
    reason = FCameraStopReason;
    return true;
}

bool TMainWindow::GetPicture(TCapturedPicture& picture)
{
    // Copied aside first: the recording keeps its last picture when there is no new one.
    TCapturedPicture latest;
    if (!FCamera->CopyLatestPicture(latest) || latest.IsEmpty())
        return false;
    picture = std::move(latest);
    return true;
}

void TMainWindow::ReadRequests(bool& pause, bool& stop)
{
    pause = FState == TRecState::Paused;
    stop = FStopRec;
}

void TMainWindow::PausePreview()
{
    StopPreview();
    SetState(TRecState::Saving);
}

void TMainWindow::UpdateStatus(const QString& caption)
{
    lblStatr->setText(caption);
}

void TMainWindow::SetProgressMax(int value)
{
    progressBar->setMaximum(value);
}

void TMainWindow::SetProgressPos(int value)
{
    progressBar->setValue(value);
}

void TMainWindow::ShowProgress(bool visible)
{
    FProgressVisible = visible;
    ApplyState();
}

QString TMainWindow::SaveElsewhere(const QString& failedFile, const QString& error)
{
    if (ShowMessageBox(this, Str(TStrId::ErrCap),
                       error + QStringLiteral("\n\n") + Str(TStrId::AskSaveElsewhere), TMsgIcon::Warning,
                       TMsgButtons::YesNo)
        != TMsgResult::Yes)
        return {};
    QString name = failedFile;
    if (!SaveFileDialog(this, QString(), name, Str(TStrId::GifFileFilter) + QStringLiteral("|*.gif"),
                        QStringLiteral("gif")))
        return {};
    return name;
}

bool TMainWindow::SaveOverLimit(const QString& message)
{
    return ShowMessageBox(this, Str(TStrId::ConfCap),
                          message + QStringLiteral("\n\n") + Str(TStrId::AskSaveOverLimit), TMsgIcon::Warning,
                          TMsgButtons::YesNo)
           == TMsgResult::Yes;
}

// The estimate beside the camera's name, as wide as its text (the name gives way).
void TMainWindow::ShowEstimate(std::int64_t bytes)
{
    const QString text =
        FMaxBytes > 0 && bytes > FMaxBytes
            ? StrFormat(TStrId::EstFileSizeLimited, {LocalByteSizeText(bytes), LocalByteSizeText(FMaxBytes)})
            : StrFormat(TStrId::EstFileSize, {LocalByteSizeText(bytes)});
    estimatePanel->setText(text);
    estimatePanel->setFixedWidth(estimatePanel->fontMetrics().horizontalAdvance(text) + 12);
    estimatePanel->show();
}

void TMainWindow::FinalStage(const TRecordResult& result)
{
    estimatePanel->hide();
    FinishRecording(result);
}
