// The main window's controls: where they lie, their texts, and the small handlers that keep
// them consistent.
#include "MainWindow.h"

#include "ElidedLabel.h"
#include "GradientBox.h"
#include "GradientButton.h"
#include "LangStr.h"
#include "MessageService.h"
#include "VideoWindow.h"

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <climits>

namespace {
constexpr int kBottomHeight = 141;
constexpr int kStatusHeight = 19;
constexpr int kLayoutWidth = 640;
constexpr int kLayoutHeight = 480;
constexpr int kEdge = 8;      // from a group's (or the panel's) edge to its controls
constexpr int kGap = 5;       // at least, between two columns of controls
constexpr int kPanelGap = 7;  // between the groups and buttons of the bottom panel
constexpr int kRightButtonWidth = 100;
// Room for the title bar and borders while the window manager has not told them yet.
constexpr QMargins kFrameAllowance(4, 30, 4, 4);

// The width a control needs to show its whole caption in its own font, and never less than
// its width in the English layout at 640 x 480: a longer caption widens the control instead
// of shrinking its font.
int WidthFor(QWidget* control, int layoutWidth)
{
    control->ensurePolished();
    return qMax(layoutWidth, control->sizeHint().width());
}

// A group box as wide as its title needs (the title is drawn bold, inset by the skin).
int TitleWidth(const QGroupBox* group)
{
    QFont bold = group->font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(group->title()) + 2 * kEdge + 6;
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

void TMainWindow::CreateControls()
{
    CreateFrame();
    CreateActions();
    CreateRecorderBar();
    CreateSettingsGroup();
    CreatePathGroup();
    CreateButtonsAndMenu();
    SetCapWindow(kLayoutWidth, kLayoutHeight);
    ApplyState();
}

// The window itself, the live picture, the bottom panel with its gradient and the status bar.
void TMainWindow::CreateFrame()
{
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    videoWindow = new TVideoWindow(this);
    videoWindow->setObjectName("vWnd");

    bottomPanel = new QWidget(this);
    bottomPanel->setObjectName("bottomPanel");
    bottomGradient = new TGradientBox(bottomPanel);
    bottomGradient->setObjectName("bottomGradient");

    statusBar = new QStatusBar(this);
    statusBar->setObjectName("sb");
    statusBar->setSizeGripEnabled(false);
    statusPanel = new TElidedLabel(QStringLiteral("Status"), statusBar);
    statusPanel->setObjectName("sbPanel0");
    statusPanel->setAlignment(Qt::AlignCenter);
    statusPanel->setFixedWidth(150);
    cameraPanel = new TElidedLabel(QStringLiteral("Driver: XXXXX"), statusBar);
    cameraPanel->setObjectName("sbPanel1");
    cameraPanel->setMinimumWidth(50);
    estimatePanel = new TElidedLabel(QString(), statusBar);
    estimatePanel->setObjectName("sbPanel2");
    estimatePanel->setAlignment(Qt::AlignCenter);
    estimatePanel->hide();
    statusBar->addWidget(statusPanel);
    statusBar->addWidget(cameraPanel, 1);
    statusBar->addWidget(estimatePanel);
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
        // 32 wide: side by side without covering each other's edge.
        b->setGeometry(x, 8, 32, 25);
        return b;
    };
    btnRec = speedButton("btnRec", actRec, 8, true);
    btnPause = speedButton("btnPause", actPause, 40, false);
    btnStop = speedButton("btnStop", actStop, 72, true);

    lblStatr = new TElidedLabel(QStringLiteral("RecordStatus"), bottomPanel);
    lblStatr->setObjectName("lblStatr");
    QFont bold;  // size and weight only: the face is the program font's
    bold.setPixelSize(13);
    bold.setBold(true);
    lblStatr->setFont(bold);
    lblStatr->setAttribute(Qt::WA_TranslucentBackground);

    progressBar = new QProgressBar(bottomPanel);
    progressBar->setObjectName("pb");
    progressBar->setTextVisible(false);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->hide();
}

// The animation settings: speed, frame limit, output size and the four options.
void TMainWindow::CreateSettingsGroup()
{
    grpSet = new QGroupBox(bottomPanel);
    grpSet->setObjectName("grpSet");

    lblRecSpd = new QLabel(grpSet);
    lblRecSpd->setObjectName("lblRecSpd");
    edtFPS = new QLineEdit(QStringLiteral("5"), grpSet);
    edtFPS->setObjectName("edtFPS");
    cbxFrm = new QCheckBox(grpSet);
    cbxFrm->setObjectName("cbxFrm");
    spFrm = new QSpinBox(grpSet);
    spFrm->setObjectName("spFrm");
    spFrm->setRange(INT_MIN, INT_MAX);
    spFrm->setValue(15);
    spFrm->setEnabled(false);
    cbxResz = new QCheckBox(grpSet);
    cbxResz->setObjectName("cbxResz");
    edtSetW = new QLineEdit(QStringLiteral("128"), grpSet);
    edtSetW->setObjectName("edtSetW");
    edtSetW->setEnabled(false);
    timesLabel = new QLabel(QStringLiteral("x"), grpSet);
    timesLabel->setObjectName("Label2");
    timesLabel->setAlignment(Qt::AlignCenter);
    QFont times;
    times.setBold(true);
    timesLabel->setFont(times);
    edtSetH = new QLineEdit(QStringLiteral("128"), grpSet);
    edtSetH->setObjectName("edtSetH");
    edtSetH->setEnabled(false);
    auto option = [this](const char* name, bool on) {
        auto* c = new QCheckBox(grpSet);
        c->setObjectName(name);
        c->setChecked(on);
        return c;
    };
    cbxCmprs = option("cbxCmprs", true);
    cbxLoop = option("cbxLoop", true);
    cbxQa = option("cbxQa", false);
    cbxRev = option("cbxRev", false);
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
    cbxPrev = new QCheckBox(grpPth);
    cbxPrev->setObjectName("cbxPrev");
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

// The animation settings, placed from their captions' widths: each column starts at its
// place in the English layout at 640 x 480, or further right when the column before it needs
// the room. Returns the group's width. Check boxes are 16 high so that rows 16 apart do not
// overlap.
int TMainWindow::LayoutSettingsGroup()
{
    const int speedWidth = WidthFor(lblRecSpd, 73);
    lblRecSpd->setGeometry(kEdge, 16, speedWidth, lblRecSpd->sizeHint().height());
    edtFPS->setGeometry(kEdge, 32, 73, 21);
    const int limitX = qMax(88, kEdge + speedWidth + kGap);
    const int limitWidth = WidthFor(cbxFrm, 73);
    cbxFrm->setGeometry(limitX, 16, limitWidth, 16);
    spFrm->setGeometry(limitX, 32, 73, 22);

    const int resizeWidth = WidthFor(cbxResz, 65);
    cbxResz->setGeometry(kEdge, 64, resizeWidth, 16);
    const int sizeX = qMax(80, kEdge + resizeWidth + kGap);
    edtSetW->setGeometry(sizeX, 64, 33, 17);
    timesLabel->setGeometry(sizeX + 33, 64, 15, 13);
    edtSetH->setGeometry(sizeX + 48, 64, 33, 17);

    const int optionsX = qMax(168, qMax(limitX + limitWidth, sizeX + 48 + 33) + kGap);
    int optionsWidth = 145;
    for (QCheckBox* option : {cbxCmprs, cbxLoop, cbxQa, cbxRev})
        optionsWidth = WidthFor(option, optionsWidth);
    int y = 16;
    for (QCheckBox* option : {cbxCmprs, cbxLoop, cbxQa, cbxRev}) {
        option->setGeometry(optionsX, y, optionsWidth, 16);
        y += 16;
    }
    return qMax(optionsX + optionsWidth + kEdge, TitleWidth(grpSet));
}

// The narrowest output group that shows its captions whole.
int TMainWindow::PathGroupMinWidth()
{
    const int previewX = qMax(88, kEdge + WidthFor(btnBrsSv, 73) + kGap);
    return qMax(previewX + WidthFor(cbxPrev, 89) + kEdge, TitleWidth(grpPth));
}

void TMainWindow::LayoutPathGroup(int x, int width)
{
    grpPth->setGeometry(x, 40, width, 89);
    edtPath->setGeometry(kEdge, 24, width - 2 * kEdge, 21);
    const int browseWidth = WidthFor(btnBrsSv, 73);
    btnBrsSv->setGeometry(kEdge, 56, browseWidth, 25);
    cbxPrev->setGeometry(qMax(88, kEdge + browseWidth + kGap), 60, WidthFor(cbxPrev, 89), 16);
}

// Places the bottom panel's controls for a window at least `width` wide and returns the
// panel's width: wider than asked when the captions need it. The output group and the status
// line take what is left; Preferences, About and Exit keep to the right edge.
int TMainWindow::LayoutBottom(int width)
{
    const int settingsWidth = LayoutSettingsGroup();
    const int pathX = kEdge + settingsWidth + kPanelGap;
    const int pathMinWidth = PathGroupMinWidth();
    int buttonWidth = kRightButtonWidth;
    for (TGradientButton* button : {btnPref, btnAbt, btnExit})
        buttonWidth = WidthFor(button, buttonWidth);
    const int needed = pathX + pathMinWidth + 12 + buttonWidth + kPanelGap;
    const int panelWidth = qMax(width, needed);
    const int pathWidth = pathMinWidth + panelWidth - needed;

    bottomGradient->setGeometry(0, 0, panelWidth, kBottomHeight);
    lblStatr->setGeometry(112, 12, panelWidth - 127, 16);
    // 8 high: it ends just above the groups below it.
    progressBar->setGeometry(112, 32, pathX + pathWidth - 112, 8);
    grpSet->setGeometry(kEdge, 40, settingsWidth, 89);
    LayoutPathGroup(pathX, pathWidth);
    const int buttonX = panelWidth - kPanelGap - buttonWidth;
    btnPref->setGeometry(buttonX, 40, buttonWidth, 23);
    btnAbt->setGeometry(buttonX, 72, buttonWidth, 23);
    btnExit->setGeometry(buttonX, 104, buttonWidth, 23);
    return panelWidth;
}

QSize ShownVideoSize(const QSize& picture, const QSize& room)
{
    if (picture.width() <= room.width() && picture.height() <= room.height())
        return picture;
    return picture.scaled(room.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio);
}

// The largest video area with which the whole window (frame, bottom panel and status bar
// included) stays inside the screen's available area.
QSize TMainWindow::VideoRoom() const
{
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown)
        return {INT_MAX / 2, INT_MAX / 2};
    QMargins frame = windowHandle() && isVisible() ? windowHandle()->frameMargins() : QMargins();
    if (frame.top() + frame.bottom() == 0)
        frame = kFrameAllowance;
    const QRect available = shown->availableGeometry();
    return {available.width() - frame.left() - frame.right(),
            available.height() - frame.top() - frame.bottom() - kBottomHeight - kStatusHeight};
}

void TMainWindow::ApplySkin()
{
    setStyleSheet(SkinStyleSheet());
}

// Sizes the window for pictures of width x height. The video area shows them whole at their
// own size when the screen has room, scaled down otherwise; the window is wider than the
// picture when the controls need it, and the picture is then centred on black.
void TMainWindow::SetCapWindow(int width, int height)
{
    FPictureSize = QSize(width, height);
    const QSize video = ShownVideoSize(FPictureSize, VideoRoom());
    const int windowWidth = LayoutBottom(video.width());
    setFixedSize(windowWidth, video.height() + kBottomHeight + kStatusHeight);
    videoWindow->setGeometry(0, 0, windowWidth, video.height());
    bottomPanel->setGeometry(0, video.height(), windowWidth, kBottomHeight);
    statusBar->setGeometry(0, video.height() + kBottomHeight, windowWidth, kStatusHeight);
}

void TMainWindow::ApplyTexts()
{
    actRec->setToolTip(Str(TStrId::frmMain_actRec_Hint));
    actStop->setToolTip(Str(TStrId::frmMain_actStop_Hint));
    // The recorder buttons show pictures only: screen readers name them by their hints.
    btnRec->setAccessibleName(actRec->toolTip());
    btnStop->setAccessibleName(actStop->toolTip());
    actAppSet->setText(Str(TStrId::frmMain_actAppSet_Caption));
    actCamSrc->setText(Str(TStrId::frmMain_actCamSrc_Caption));
    actSetVd->setText(Str(TStrId::frmMain_actSetvd_Caption));
    grpSet->setTitle(Str(TStrId::frmMain_grpSet_Caption));
    lblRecSpd->setText(Str(TStrId::frmMain_lblRecSpd_Caption));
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
    // The captions' widths decide the layout.
    SetCapWindow(FPictureSize.width(), FPictureSize.height());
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

// Under the button, whether it was clicked or pressed with its key (Alt+P): a menu at the
// mouse pointer would open far from a keyboard user's focus.
void TMainWindow::btnPrefClick()
{
    pmPref->popup(btnPref->mapToGlobal(QPoint(0, btnPref->height())));
}

void TMainWindow::btnBrsSvClick()
{
    QString name = edtPath->text();
    if (SaveFileDialog(this, QString(), name, Str(TStrId::GifFileFilter) + QStringLiteral("|*.gif"),
                       QStringLiteral("gif")))
        edtPath->setText(name);
}
