#include "MainWindow.h"

#include "AboutBox.h"
#include "AppVersion.h"
#include "CameraPipeline.h"
#include "Config.h"
#include "ConfigDialog.h"
#include "DeviceList.h"
#include "GradientBox.h"
#include "GradientButton.h"
#include "IniFile.h"
#include "LangStr.h"
#include "MessageService.h"
#include "PreviewWindow.h"
#include "ProgramFont.h"
#include "SelectCameraDialog.h"
#include "Synchronize.h"
#include "SystemBeep.h"
#include "TextAndFileHelpers.h"
#include "VideoSettingsWindow.h"
#include "VideoWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>
#include <QMetaObject>
#include <QPainter>
#include <QPixmap>
#include <QShowEvent>
#include <QTimer>

#include <climits>

namespace {
constexpr int kBottomHeight = 141;
constexpr int kStatusHeight = 19;
constexpr int kLayoutWidth = 640;

// Text to number with the user's decimal separator; false when it is not a number.
bool ReadFloat(const QString& text, double& value)
{
    return TryStrToFloatW(text, &value);
}
bool ReadInt(const QString& text, int& value)
{
    return TryStrToIntW(text, &value);
}

// The window skin (Wisp blue), kept as a style sheet among the program's resources.
QString SkinStyleSheet()
{
    QFile f(QStringLiteral(":/pictova/skin/wispblue.qss"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The three recorder pictures: 0 record, 1 pause, 2 stop.
QIcon RecorderGlyph(int index)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case 0:
        p.setPen(QColor(0x7A, 0x0C, 0x0C));
        p.setBrush(QColor(0xD2, 0x1F, 0x1F));
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        break;
    case 1:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1F, 0x4F, 0xD2));
        p.drawRect(3, 2, 4, 12);
        p.drawRect(9, 2, 4, 12);
        break;
    default:
        p.setPen(Qt::black);
        p.setBrush(QColor(0x22, 0x22, 0x22));
        p.drawRect(3, 3, 10, 10);
        break;
    }
    return QIcon(pm);
}

}  // namespace

static void InitMainResources()
{
    Q_INIT_RESOURCE(pictova_main);
}

TfrmMain::TfrmMain(QWidget* parent)
    : QWidget(parent)
{
    InitMainResources();  // the resources live in a static library
    setObjectName("frmMain");
    CreateControls();
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // A recording still running here can only happen when the program is torn down
    // abnormally; stop it so the thread does not outlive its host.
    if (FRecorder) {
        FStopRec = true;
        while (!FRecorder->Finished())
            CheckSynchronize(10);
        FRecorder.reset();
    }
    ReleaseCamera();
}

// ---------------------------------------------------------------------------------------
// Layout

void TfrmMain::CreateControls()
{
    CreateFrame();
    CreateActions();
    CreateRecorderBar();
    CreateSettingsGroup();
    CreatePathGroup();
    CreateButtonsAndMenu();
    LayoutBottom(kLayoutWidth);
    ApplyState();
}

// The window itself, the live picture, the bottom panel with its gradient and the status bar.
void TfrmMain::CreateFrame()
{
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(kLayoutWidth, 640);

    vWnd = new TVideoWindow(this);
    vWnd->setObjectName("vWnd");
    vWnd->setGeometry(0, 0, 640, 480);

    bottomPanel = new QWidget(this);
    bottomPanel->setObjectName("bottomPanel");
    bottomPanel->setGeometry(0, 480, 640, kBottomHeight);
    bottomGradient = new TGradientBox(bottomPanel);
    bottomGradient->setObjectName("bottomGradient");
    bottomGradient->setGeometry(0, 0, 640, kBottomHeight);

    sb = new QStatusBar(this);
    sb->setObjectName("sb");
    sb->setSizeGripEnabled(false);
    sb->setGeometry(0, 621, 640, kStatusHeight);
    sbPanel0 = new QLabel(QStringLiteral("Status"), sb);
    sbPanel0->setObjectName("sbPanel0");
    sbPanel0->setAlignment(Qt::AlignCenter);
    sbPanel0->setFixedWidth(150);
    sbPanel1 = new QLabel(QStringLiteral("Driver: XXXXX"), sb);
    sbPanel1->setObjectName("sbPanel1");
    sbPanel1->setMinimumWidth(50);
    sb->addWidget(sbPanel0);
    sb->addWidget(sbPanel1, 1);
}

// The recorder commands (with their letter shortcuts) and the preferences commands.
void TfrmMain::CreateActions()
{
    auto action = [this](const char* name, int glyph, const QString& key) {
        auto* a = new QAction(this);
        a->setObjectName(name);
        if (glyph >= 0)
            a->setIcon(RecorderGlyph(glyph));
        if (!key.isEmpty())
            a->setShortcut(QKeySequence(key));
        addAction(a);
        return a;
    };
    actRec = action("actRec", 0, "R");
    actPause = action("actPause", 1, "P");
    actStop = action("actStop", 2, "S");
    actAppSet = action("actAppSet", -1, {});
    actCamSrc = action("actCamSrc", -1, {});
    actSetVd = action("actSetVd", -1, {});
    connect(actRec, &QAction::triggered, this, &TfrmMain::actRecExecute);
    connect(actPause, &QAction::triggered, this, &TfrmMain::actPauseExecute);
    connect(actStop, &QAction::triggered, this, &TfrmMain::actStopExecute);
    connect(actCamSrc, &QAction::triggered, this, &TfrmMain::actCamSrcExecute);
    connect(actSetVd, &QAction::triggered, this, &TfrmMain::actSetVdExecute);
    connect(actAppSet, &QAction::triggered, this, &TfrmMain::actAppSetExecute);
}

// Record, pause and stop buttons, the status line of the recording and its progress bar.
void TfrmMain::CreateRecorderBar()
{
    auto speedButton = [this](const char* name, QAction* a, int x, bool flat) {
        auto* b = new QToolButton(bottomPanel);
        b->setObjectName(name);
        b->setDefaultAction(a);
        b->setAutoRaise(flat);
        b->setGeometry(x, 8, 33, 25);
        return b;
    };
    btnRec = speedButton("btnRec", actRec, 8, true);
    btnPause = speedButton("btnPause", actPause, 40, false);
    btnStop = speedButton("btnStop", actStop, 72, true);

    lblStatr = new QLabel(QStringLiteral("RecordStatus"), bottomPanel);
    lblStatr->setObjectName("lblStatr");
    QFont bold;  // size and weight only: the face is the program font's
    bold.setPixelSize(13);
    bold.setBold(true);
    lblStatr->setFont(bold);
    lblStatr->setAttribute(Qt::WA_TranslucentBackground);

    pb = new QProgressBar(bottomPanel);
    pb->setObjectName("pb");
    pb->setTextVisible(false);
    pb->setRange(0, 100);
    pb->setValue(0);
    pb->hide();
}

// The animation settings: speed, frame limit, output size and the four options.
void TfrmMain::CreateSettingsGroup()
{
    grpSet = new QGroupBox(bottomPanel);
    grpSet->setObjectName("grpSet");
    grpSet->setGeometry(8, 40, 321, 89);

    lblRecSpd = new QLabel(grpSet);
    lblRecSpd->setObjectName("lblRecSpd");
    lblRecSpd->move(8, 16);
    edtFPS = new QLineEdit(QStringLiteral("5"), grpSet);
    edtFPS->setObjectName("edtFPS");
    edtFPS->setGeometry(8, 32, 73, 21);
    cbxFrm = new QCheckBox(grpSet);
    cbxFrm->setObjectName("cbxFrm");
    cbxFrm->setGeometry(88, 16, 73, 17);
    spFrm = new QSpinBox(grpSet);
    spFrm->setObjectName("spFrm");
    spFrm->setGeometry(88, 32, 73, 22);
    spFrm->setRange(INT_MIN, INT_MAX);
    spFrm->setValue(15);
    spFrm->setEnabled(false);
    cbxResz = new QCheckBox(grpSet);
    cbxResz->setObjectName("cbxResz");
    cbxResz->setGeometry(8, 64, 65, 17);
    edtSetW = new QLineEdit(QStringLiteral("128"), grpSet);
    edtSetW->setObjectName("edtSetW");
    edtSetW->setGeometry(80, 64, 33, 17);
    edtSetW->setEnabled(false);
    Label2 = new QLabel(QStringLiteral("x"), grpSet);
    Label2->setObjectName("Label2");
    Label2->setGeometry(112, 64, 15, 13);
    Label2->setAlignment(Qt::AlignCenter);
    QFont times;
    times.setBold(true);
    Label2->setFont(times);
    edtSetH = new QLineEdit(QStringLiteral("128"), grpSet);
    edtSetH->setObjectName("edtSetH");
    edtSetH->setGeometry(128, 64, 33, 17);
    edtSetH->setEnabled(false);
    auto option = [this](const char* name, int y, bool on) {
        auto* c = new QCheckBox(grpSet);
        c->setObjectName(name);
        c->setGeometry(168, y, 145, 17);
        c->setChecked(on);
        return c;
    };
    cbxCmprs = option("cbxCmprs", 16, true);
    cbxLoop = option("cbxLoop", 32, true);
    cbxQa = option("cbxQa", 48, false);
    cbxRev = option("cbxRev", 64, false);
    connect(cbxResz, &QCheckBox::clicked, this, &TfrmMain::cbxReszClick);
    connect(cbxFrm, &QCheckBox::clicked, this, &TfrmMain::cbxFrmClick);
}

// The output file: its path, the browse button and "Preview after".
void TfrmMain::CreatePathGroup()
{
    grpPth = new QGroupBox(bottomPanel);
    grpPth->setObjectName("grpPth");
    edtPath = new QLineEdit(grpPth);
    edtPath->setObjectName("edtPath");
    btnBrsSv = new TGradientButton(grpPth, TButtonGlyph::Browse);
    btnBrsSv->setObjectName("btnBrsSv");
    btnBrsSv->setGeometry(8, 56, 73, 25);
    cbxPrev = new QCheckBox(grpPth);
    cbxPrev->setObjectName("cbxPrev");
    cbxPrev->setGeometry(88, 60, 89, 17);
    connect(btnBrsSv, &QPushButton::clicked, this, &TfrmMain::btnBrsSvClick);
}

// Preferences (with its menu), About and Exit on the right of the bottom panel.
void TfrmMain::CreateButtonsAndMenu()
{
    auto pushButton = [this](const char* name, TButtonGlyph glyph) {
        auto* b = new TGradientButton(bottomPanel, glyph);
        b->setObjectName(name);
        return b;
    };
    btnPref = pushButton("btnPref", TButtonGlyph::Preferences);
    btnAbt = pushButton("btnAbt", TButtonGlyph::About);
    btnExit = pushButton("btnExit", TButtonGlyph::Exit);
    connect(btnPref, &QPushButton::clicked, this, &TfrmMain::btnPrefClick);
    connect(btnAbt, &QPushButton::clicked, this, &TfrmMain::btnAbtClick);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);

    pmPref = new QMenu(this);
    pmPref->setObjectName("pmPref");
    auto item = [this](const char* name, QAction* a) {
        pmPref->addAction(a);
        a->setProperty("menuItem", QString::fromLatin1(name));
    };
    item("ApplicationSettings1", actAppSet);
    item("WebcamSource1", actCamSrc);
    item("SetVideoSettings1", actSetVd);
}

// Places the controls of the bottom panel that follow the right edge.
void TfrmMain::LayoutBottom(int w)
{
    const int grow = w - kLayoutWidth;
    bottomGradient->setGeometry(0, 0, w, kBottomHeight);
    lblStatr->setGeometry(112, 12, 513 + grow, 16);
    pb->setGeometry(112, 32, 409 + grow, 9);
    grpPth->setGeometry(336, 40, 185 + grow, 89);
    edtPath->setGeometry(8, 24, 169 + grow, 21);
    btnPref->setGeometry(533 + grow, 40, 100, 23);
    btnAbt->setGeometry(533 + grow, 72, 100, 23);
    btnExit->setGeometry(533 + grow, 104, 100, 23);
}

void TfrmMain::SetCapWindow(int width, int height)
{
    setFixedSize(width, height + kBottomHeight + kStatusHeight);
    vWnd->setGeometry(0, 0, width, height);
    bottomPanel->setGeometry(0, height, width, kBottomHeight);
    sb->setGeometry(0, height + kBottomHeight, width, kStatusHeight);
    LayoutBottom(width);
}

// ---------------------------------------------------------------------------------------
// Life cycle

void TfrmMain::FormCreate()
{
    InitCamera();
    LoadConfiguration();
    EnumerateCamera();
    if (FCamNames.isEmpty()) {
        ShowMessageBox(this, Str(TStrId::ErrCap), Str(TStrId::ErrNoWebcam), TMsgIcon::Error);
        FCreated = false;
        return;
    }
    setStyleSheet(SkinStyleSheet());
    FCreated = true;
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmMain::FormShow()
{
    ApplyTexts();
    SetState(TRecState::Idle);
    lblStatr->setText(Str(TStrId::Ready));
    try {
        SetGifSaveLocation();
        if (FCamIndex == -1) {
            SetCam(FCamNames.size() < 2 ? 0 : ChooseCamera(0));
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

void TfrmMain::SetCam(int index)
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

void TfrmMain::closeEvent(QCloseEvent* event)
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
        FStopRec = true;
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

// Stores the animation settings and closes the camera. A speed or size text that is not
// a number is reported and keeps the window open, with its camera still running, so the
// user can correct it. A configuration file that cannot be written is reported, and the
// window closes all the same: the user could not fix that from here.
bool TfrmMain::FormClose()
{
    try {
        WriteAnimationSettings(AnimationSettings());
    } catch (const EConvertError& e) {
        ShowMessageBox(this, Str(TStrId::ErrCap), QString::fromUtf8(e.what()), TMsgIcon::Error);
        return false;
    } catch (const std::exception& e) {
        ShowMessageBox(this, Str(TStrId::ErrCap), QString::fromUtf8(e.what()), TMsgIcon::Error);
    }
    CloseCamera();
    return true;
}

void TfrmMain::ApplyTexts()
{
    actRec->setToolTip(Str(TStrId::frmMain_actRec_Hint));
    actStop->setToolTip(Str(TStrId::frmMain_actStop_Hint));
    actAppSet->setText(Str(TStrId::frmMain_actAppSet_Caption));
    actCamSrc->setText(Str(TStrId::frmMain_actCamSrc_Caption));
    actSetVd->setText(Str(TStrId::frmMain_actSetvd_Caption));
    grpSet->setTitle(Str(TStrId::frmMain_grpSet_Caption));
    lblRecSpd->setText(Str(TStrId::frmMain_lblRecSpd_Caption));
    // The label sizes itself to its text, short of the frame limit box beside it.
    lblRecSpd->adjustSize();
    lblRecSpd->resize(qMin(lblRecSpd->width(), cbxFrm->x() - lblRecSpd->x() - 4), lblRecSpd->height());
    cbxFrm->setText(Str(TStrId::frmMain_cbxFrm_Caption));
    cbxResz->setText(Str(TStrId::frmMain_cbxResz_Caption));
    cbxCmprs->setText(Str(TStrId::frmMain_cbxCmprs_Caption));
    cbxLoop->setText(Str(TStrId::frmMain_cbxLoop_Caption));
    cbxQa->setText(Str(TStrId::frmMain_cbxQa_Caption));
    cbxRev->setText(Str(TStrId::frmMain_cbxRev_Caption));
    grpPth->setTitle(Str(TStrId::frmMain_grpPth_Caption));
    btnBrsSv->setText(Str(TStrId::frmMain_btnBrsSv_Caption));
    cbxPrev->setText(Str(TStrId::frmMain_cbxPrev_Caption));
    btnPref->setText(Str(TStrId::frmMain_btnPref_Caption));
    btnAbt->setText(Str(TStrId::frmMain_btnAbt_Caption));
    btnExit->setText(Str(TStrId::frmMain_btnExit_Caption));
    FitCaptions(this);
}

// Every enabled state, the status panel and the pause hint follow from the recording
// state alone.
void TfrmMain::ApplyState()
{
    const bool idle = FState == TRecState::Idle;
    const bool capturing = FState == TRecState::Recording || FState == TRecState::Paused;
    actRec->setEnabled(idle && !FClosing);
    actPause->setEnabled(capturing && !FClosing);
    actStop->setEnabled(!idle && !FClosing);
    // The settings and another camera close and reopen the camera the recording takes its
    // pictures from.
    actAppSet->setEnabled(idle && !FClosing);
    actCamSrc->setEnabled(idle && !FClosing);
    grpSet->setEnabled(idle);
    grpPth->setEnabled(idle);
    pb->setVisible(!idle && FProgressVisible);
    switch (FState) {
    case TRecState::Idle:
        sbPanel0->setText(Str(TStrId::Ready));
        actPause->setToolTip(Str(TStrId::frmMain_actPause_Hint));
        break;
    case TRecState::Recording:
    case TRecState::Saving:
        sbPanel0->setText(Str(TStrId::Recording));
        actPause->setToolTip(Str(TStrId::Pause));
        break;
    case TRecState::Paused:
        sbPanel0->setText(Str(TStrId::Paused));
        actPause->setToolTip(Str(TStrId::Resume));
        break;
    }
}

void TfrmMain::SetState(TRecState state)
{
    FState = state;
    ApplyState();
}

void TfrmMain::cbxReszClick()
{
    edtSetW->setEnabled(cbxResz->isChecked());
    edtSetH->setEnabled(cbxResz->isChecked());
}

void TfrmMain::cbxFrmClick()
{
    spFrm->setEnabled(cbxFrm->isChecked());
}

void TfrmMain::btnPrefClick()
{
    pmPref->popup(QCursor::pos());
}

void TfrmMain::btnBrsSvClick()
{
    QString name = edtPath->text();
    if (SaveFileDialog(this, QString(), name, QStringLiteral("Animated GIF (*.gif)|*.gif"),
                       QStringLiteral("gif")))
        edtPath->setText(name);
}

void TfrmMain::SetSelCamDialog(TfrmSelCam* dialog)
{
    FSelCam = dialog;
}

// The camera selection dialog; `fallback` when the user cancels.
int TfrmMain::ChooseCamera(int fallback)
{
    if (!FSelCam)
        FSelCam = new TfrmSelCam(this);
    FSelCam->SetCamNamesSource([this] { return FCamNames; });
    return FSelCam->exec() == QDialog::Accepted ? FSelCam->SelectedIndex() : fallback;
}

void TfrmMain::actCamSrcExecute()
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

void TfrmMain::SetConfigDialog(TfrmCfg* dialog)
{
    FCfg = dialog;
    if (FCfg)
        FCfg->SetHost(this);
}

TfrmCfg* TfrmMain::ConfigDialog()
{
    if (!FCfg)
        SetConfigDialog(new TfrmCfg(this));
    return FCfg;
}

void TfrmMain::actAppSetExecute()
{
    if (Recording())
        return;  // the command is off while recording; a queued trigger changes nothing
    ConfigDialog()->exec();
}

// ---------------------------------------------------------------------------------------
// Output naming

void TfrmMain::SetGifSaveLocation()
{
    QString folder = FSaveInAppDir ? AppGalleryPath() : FGalleryPath;
    if (!FileExistsW(folder))
        QDir().mkdir(folder);  // one level; failure shows later when writing
    for (qint64 i = 0;; ++i) {
        QString candidate = folder + QStringLiteral("ANIMATION_%1.GIF").arg(i);
        if (!FileExistsW(candidate)) {
            edtPath->setText(candidate);
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Recorder commands

void TfrmMain::actRecExecute()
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
    opt.Animation.BestColorsDither = FOutput.BestColorsDither ? dtFloydSteinberg : dtNearest;
    opt.Resize = cbxResz->isChecked();
    ok = ReadInt(edtSetW->text(), opt.ResizeWidth) && ok;
    ok = ReadInt(edtSetH->text(), opt.ResizeHeight) && ok;
    opt.FileName = edtPath->text();
    opt.SrcWidth = FCapWidth;
    opt.SrcHeight = FCapHeight;
    if (ok)
        ok = ValidateRecordOptions(opt).isEmpty();
    if (ok) {
        try {
            FRecorder = std::make_unique<TRecordingThread>(*this, opt);
            return;
        } catch (const std::exception&) {
            ok = false;
        }
    }
    // Nothing was started: back to idle, and say why.
    FStopRec = false;
    SetGifSaveLocation();
    SetState(TRecState::Idle);
    RunPreview();
    lblStatr->setText(Str(TStrId::Ready));
    ShowMessageBox(this, Str(TStrId::ErrCap), Str(TStrId::ErrStartCap), TMsgIcon::Error);
}

void TfrmMain::actPauseExecute()
{
    if (FState != TRecState::Recording && FState != TRecState::Paused)
        return;
    SetState(FState == TRecState::Paused ? TRecState::Recording : TRecState::Paused);
}

void TfrmMain::actStopExecute()
{
    if (FState == TRecState::Idle)
        return;
    FStopRec = true;
}

void TfrmMain::FinishRecording(const TRecordResult& result)
{
    FStopRec = false;
    if (result.Saved) {
        lblStatr->setText(Str(TStrId::AnimSaved));
    } else {
        lblStatr->setText(result.Error);
    }
    SetGifSaveLocation();
    FProgressVisible = false;
    SetState(TRecState::Idle);
    RunPreview();
    if (!result.Saved)
        ShowMessageBox(this, Str(TStrId::ErrCap), result.Error, TMsgIcon::Error);
    // The thread ends right after this call returns; release it from the event loop. The
    // preview waits for the event loop too, so the thread is not held while it is open.
    QMetaObject::invokeMethod(this, &TfrmMain::ReleaseRecorder, Qt::QueuedConnection);
    if (result.Saved && cbxPrev->isChecked() && !FClosing) {
        const QString written = result.FileName;
        QMetaObject::invokeMethod(
            this, [this, written] { ShowResultPreview(written); }, Qt::QueuedConnection);
    }
}

void TfrmMain::SetAboutBox(TfrmAbt* box)
{
    FAbout = box;
}

void TfrmMain::btnAbtClick()
{
    if (!FAbout)
        FAbout = new TfrmAbt(this);
    // "close" in the keyword box: the box closes, then the program through the normal path.
    FAbout->SetCloseProgram([this] {
        FAbout->accept();
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    });
    FAbout->exec();
}

void TfrmMain::SetPreviewWindow(TfrmPrevw* window)
{
    FPreview = window;
}

void TfrmMain::ShowResultPreview(const QString& fileName)
{
    if (!FPreview)
        FPreview = new TfrmPrevw(this);
    try {
        FPreview->LoadResult(fileName);
    } catch (const std::exception& e) {
        ShowMessageBox(this, Str(TStrId::ErrCap), QString::fromUtf8(e.what()), TMsgIcon::Error);
        return;
    }
    FPreview->SetCaptureSize(QSize(FCapWidth, FCapHeight));
    FPreview->exec();
}

void TfrmMain::ReleaseRecorder()
{
    // The thread has nothing left to do but return: joining it takes no time.
    FRecorder.reset();
    if (FClosing)
        close();
}

// ---------------------------------------------------------------------------------------
// Host of the recording thread

void TfrmMain::Synchronize(const std::function<void()>& fn)
{
    ::Synchronize(fn);
}

bool TfrmMain::GetPicture(TCapturedPicture& picture)
{
    // Copied aside first: the recording keeps its last picture when there is no new one.
    TCapturedPicture latest;
    if (!FCamera->CopyLatestPicture(latest) || latest.IsEmpty())
        return false;
    picture = std::move(latest);
    return true;
}

void TfrmMain::ReadRequests(bool& pause, bool& stop)
{
    pause = FState == TRecState::Paused;
    stop = FStopRec;
}

void TfrmMain::PausePreview()
{
    StopPreview();
    SetState(TRecState::Saving);
}

void TfrmMain::UpdateStatus(const QString& caption)
{
    lblStatr->setText(caption);
}

void TfrmMain::SetProgressMax(int value)
{
    pb->setMaximum(value);
}

void TfrmMain::SetProgressPos(int value)
{
    pb->setValue(value);
}

void TfrmMain::ShowProgress(bool visible)
{
    FProgressVisible = visible;
    ApplyState();
}

void TfrmMain::FinalStage(const TRecordResult& result)
{
    FinishRecording(result);
}

// ---------------------------------------------------------------------------------------
// Configuration

void TfrmMain::LoadConfiguration()
{
    const TMainSettings c = ReadMainSettings();
    FCamIndex = c.CamIndex;
    FCapWidth = c.CapWidth;
    FCapHeight = c.CapHeight;
    FIdleSpeed = c.IdleSpeed;
    FShowVidSet = c.ShowVidSet;
    FGalleryPath = c.GalleryPath;
    FSaveInAppDir = c.SaveInAppDir;
    FOutput = c.Output;
    const TAnimationSettings& a = c.Animation;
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

TAnimationSettings TfrmMain::AnimationSettings() const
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

void TfrmMain::InitCamera()
{
    FDevEnum = std::make_unique<TDeviceList>();
    FCamera = std::make_unique<TCameraPipeline>(*FDevEnum);
    vWnd->SetPipeline(FCamera.get());
    FCamNames.clear();
}

// Cameras present now, then the sources the configuration names in its "Sources"
// section (name=GStreamer source description), for example the test pattern.
void TfrmMain::EnumerateCamera()
{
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

void TfrmMain::SetCameraIndex(int index)
{
    FCamera->SetCameraIndex(index);
}

void TfrmMain::OpenCamera(bool reopen)
{
    TCaptureFormat format;
    format.Width = FCapWidth;
    format.Height = FCapHeight;
    format.Rate = FIdleSpeed;
    const QSize size = FCamera->OpenCamera(reopen, FCamIndex, format);
    SetCapWindow(size.width(), size.height());
    setWindowTitle(FormatW(QStringLiteral("%s v%s (%dx%d)"),
                           {QStringLiteral("Orvantek Pictova"), GetAppVer(), vWnd->width(), vWnd->height()}));
    const QString name = FCamIndex >= 0 && FCamIndex < FCamNames.size() ? FCamNames[FCamIndex] : QString();
    sbPanel1->setText(FormatW(Str(TStrId::CameraName), {name}));
    if (FShowVidSet)
        VideoSettings()->show();
}

void TfrmMain::CloseCamera()
{
    if (FCamera)
        FCamera->CloseCamera();
    if (FSetVd)
        FSetVd->hide();
}

void TfrmMain::ReloadSettings()
{
    LoadConfiguration();
}

// The show handler does the rest: texts, next output name, camera chosen and opened.
void TfrmMain::ShowAgain()
{
    hide();
    show();
}

void TfrmMain::ReopenCamera()
{
    try {
        OpenCamera(true);
    } catch (const std::exception& e) {
        ShowMessageBox(this, Str(TStrId::ErrCap), QString::fromUtf8(e.what()), TMsgIcon::Error);
    }
}

void TfrmMain::ReleaseCamera()
{
    if (FCamera)
        FCamera->ReleaseCamera();
}

void TfrmMain::StopPreview()
{
    try {
        FCamera->Stop();
    } catch (const std::exception&) {
        // The frames are taken: a camera that does not stop only keeps its picture moving.
    }
}

void TfrmMain::RunPreview()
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

void TfrmMain::SetVideoSettingsWindow(TfrmSetvd* window)
{
    FSetVd = window;
    if (FSetVd)
        FSetVd->SetControlsSource([this] { return FCamera ? FCamera->PictureControls() : nullptr; });
}

TfrmSetvd* TfrmMain::VideoSettings()
{
    if (!FSetVd)
        SetVideoSettingsWindow(new TfrmSetvd(this));
    return FSetVd;
}

void TfrmMain::actSetVdExecute()
{
    TfrmSetvd* window = VideoSettings();
    if (window->isVisible()) {
        window->raise();
        window->activateWindow();
        SystemBeep();
    } else {
        window->show();
    }
}
