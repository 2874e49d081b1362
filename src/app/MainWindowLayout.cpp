// The main window's controls: where they lie, their texts, and the small handlers that keep
// them consistent.
#include "MainWindow.h"

#include "GradientBox.h"
#include "GradientButton.h"
#include "LangStr.h"
#include "MessageService.h"
#include "ProgramFont.h"
#include "VideoWindow.h"

#include <QCursor>
#include <QFile>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <climits>

namespace {
constexpr int kBottomHeight = 141;
constexpr int kStatusHeight = 19;
constexpr int kLayoutWidth = 640;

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

void TMainWindow::CreateControls()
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
void TMainWindow::CreateFrame()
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
void TMainWindow::CreateActions()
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
    connect(actRec, &QAction::triggered, this, &TMainWindow::actRecExecute);
    connect(actPause, &QAction::triggered, this, &TMainWindow::actPauseExecute);
    connect(actStop, &QAction::triggered, this, &TMainWindow::actStopExecute);
    connect(actCamSrc, &QAction::triggered, this, &TMainWindow::actCamSrcExecute);
    connect(actSetVd, &QAction::triggered, this, &TMainWindow::actSetVdExecute);
    connect(actAppSet, &QAction::triggered, this, &TMainWindow::actAppSetExecute);
}

// Record, pause and stop buttons, the status line of the recording and its progress bar.
void TMainWindow::CreateRecorderBar()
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
void TMainWindow::CreateSettingsGroup()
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
    connect(cbxResz, &QCheckBox::clicked, this, &TMainWindow::cbxReszClick);
    connect(cbxFrm, &QCheckBox::clicked, this, &TMainWindow::cbxFrmClick);
}

// The output file: its path, the browse button and "Preview after".
void TMainWindow::CreatePathGroup()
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
    connect(btnBrsSv, &QPushButton::clicked, this, &TMainWindow::btnBrsSvClick);
}

// Preferences (with its menu), About and Exit on the right of the bottom panel.
void TMainWindow::CreateButtonsAndMenu()
{
    auto pushButton = [this](const char* name, TButtonGlyph glyph) {
        auto* b = new TGradientButton(bottomPanel, glyph);
        b->setObjectName(name);
        return b;
    };
    btnPref = pushButton("btnPref", TButtonGlyph::Preferences);
    btnAbt = pushButton("btnAbt", TButtonGlyph::About);
    btnExit = pushButton("btnExit", TButtonGlyph::Exit);
    connect(btnPref, &QPushButton::clicked, this, &TMainWindow::btnPrefClick);
    connect(btnAbt, &QPushButton::clicked, this, &TMainWindow::btnAbtClick);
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
void TMainWindow::LayoutBottom(int w)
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

void TMainWindow::ApplySkin()
{
    setStyleSheet(SkinStyleSheet());
}

void TMainWindow::SetCapWindow(int width, int height)
{
    setFixedSize(width, height + kBottomHeight + kStatusHeight);
    vWnd->setGeometry(0, 0, width, height);
    bottomPanel->setGeometry(0, height, width, kBottomHeight);
    sb->setGeometry(0, height + kBottomHeight, width, kStatusHeight);
    LayoutBottom(width);
}

void TMainWindow::ApplyTexts()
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

void TMainWindow::cbxReszClick()
{
    edtSetW->setEnabled(cbxResz->isChecked());
    edtSetH->setEnabled(cbxResz->isChecked());
}

void TMainWindow::cbxFrmClick()
{
    spFrm->setEnabled(cbxFrm->isChecked());
}

void TMainWindow::btnPrefClick()
{
    pmPref->popup(QCursor::pos());
}

void TMainWindow::btnBrsSvClick()
{
    QString name = edtPath->text();
    if (SaveFileDialog(this, QString(), name, Str(TStrId::GifFileFilter) + QStringLiteral("|*.gif"),
                       QStringLiteral("gif")))
        edtPath->setText(name);
}
