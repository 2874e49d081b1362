#include "ConfigDialog.h"

#include "AppFolders.h"
#include "DialogPanels.h"

#include "GradientBox.h"
#include "GradientButton.h"
#include "IConfigHost.h"
#include "LangStr.h"
#include "Language.h"
#include "MessageService.h"
#include "SpinEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <qdrawutil.h>

namespace {

constexpr int kClientWidth = 460;
constexpr int kClientHeight = 391;
constexpr int kButtonPanelHeight = 41;
constexpr int kBevelWidth = 2;

// A panel framed by a lowered outer and a raised inner bevel, one pixel each.
class TConfigBevelPanel : public QWidget {
public:
    TConfigBevelPanel(QWidget* parent, const char* name)
        : QWidget(parent)
    {
        setObjectName(name);
        setContentsMargins(kBevelWidth, kBevelWidth, kBevelWidth, kBevelWidth);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        qDrawShadePanel(&p, rect(), palette(), true, 1);
        qDrawShadePanel(&p, rect().adjusted(1, 1, -1, -1), palette(), false, 1);
    }
};

// A control of the dialog: named as the layout names it, placed where it stands there.
template <class T>
T* NewControl(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* control = new T(parent);
    control->setObjectName(name);
    control->setGeometry(geometry);
    return control;
}

QLabel* NewLabel(QWidget* parent, const char* name, int x, int y)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->move(x, y);
    return label;
}

TSpinEdit* NewSpinEdit(QWidget* parent, const char* name, int x, int y)
{
    return NewControl<TSpinEdit>(parent, name, QRect(x, y, 81, 22));
}

// A page of the tab control; its caption comes with the texts.
QWidget* NewPage(QTabWidget* pages, const char* name)
{
    auto* page = new QWidget;
    page->setObjectName(name);
    pages->addTab(page, QString());
    return page;
}

// A label takes the width of its text, up to `room` pixels.
void SizeLabel(QLabel* label, int room)
{
    label->adjustSize();
    label->resize(qMin(label->width(), room), label->height());
}

}  // namespace

TConfigDialog::TConfigDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("frmCfg");
    setFixedSize(kClientWidth, kClientHeight);

    pagesPanel = new TConfigBevelPanel(this, "Panel1");
    pagesPanel->setGeometry(0, 0, kClientWidth, kClientHeight - kButtonPanelHeight);
    pgcCfg = new QTabWidget(pagesPanel);
    pgcCfg->setObjectName("pgcCfg");
    pgcCfg->setDocumentMode(true);  // flat tabs over the page, no frame around it
    pgcCfg->setGeometry(pagesPanel->contentsRect());
    CreateVideoPage();
    CreateGalleryPage();
    CreateLanguagePage();
    CreateButtons();
}

void TConfigDialog::CreateVideoPage()
{
    tbVid = NewPage(pgcCfg, "tbVid");

    grpCapDev = NewControl<QGroupBox>(tbVid, "grpCapDev", QRect(8, 8, 433, 81));
    lblCapDevDesc = NewLabel(grpCapDev, "lblCapDevDesc", 16, 24);
    cbxCam = NewControl<QComboBox>(grpCapDev, "cbxCam", QRect(16, 40, 265, 21));  // a list to choose from

    grpCapWnd = NewControl<QGroupBox>(tbVid, "grpCapWnd", QRect(8, 96, 433, 105));
    lblWndW = NewLabel(grpCapWnd, "lblWndW", 16, 24);
    lblWndH = NewLabel(grpCapWnd, "lblWndH", 120, 24);
    spWndW = NewSpinEdit(grpCapWnd, "spWndW", 16, 40);
    spWndH = NewSpinEdit(grpCapWnd, "spWndH", 120, 40);
    cbxVsstr = NewControl<QCheckBox>(grpCapWnd, "cbxVsstr", QRect(16, 72, 265, 17));

    grpCapSet = NewControl<QGroupBox>(tbVid, "grpCapSet", QRect(8, 208, 433, 81));
    lblIdleSpeed = NewLabel(grpCapSet, "lblIdleSpeed", 16, 24);
    spIdleSpd = NewSpinEdit(grpCapSet, "spIdleSpd", 16, 40);
}

void TConfigDialog::CreateGalleryPage()
{
    tbGaly = NewPage(pgcCfg, "tbGaly");

    grpGalySet = NewControl<QGroupBox>(tbGaly, "grpGalySet", QRect(8, 8, 433, 145));
    lblGalySetDesc = NewLabel(grpGalySet, "lblGalySetDesc", 16, 24);
    rdAppdir = NewControl<QRadioButton>(grpGalySet, "rdAppdir", QRect(16, 48, 225, 17));
    rdCusdir = NewControl<QRadioButton>(grpGalySet, "rdCusdir", QRect(16, 72, 225, 17));
    edtGally = NewControl<QLineEdit>(grpGalySet, "edtGally", QRect(32, 96, 265, 21));
    btnBrowse = NewControl<TGradientButton>(grpGalySet, "btnBrowse", QRect(304, 96, 100, 17));
    btnBrowse->setAutoDefault(false);  // Enter means OK, wherever the focus is
    // The keyboard moves the choice too (arrow keys), so follow the state, not the mouse.
    connect(rdAppdir, &QRadioButton::toggled, this, &TConfigDialog::DirSelectClick);
    connect(rdCusdir, &QRadioButton::toggled, this, &TConfigDialog::DirSelectClick);
    connect(btnBrowse, &QPushButton::clicked, this, &TConfigDialog::btnBrowseClick);
    CreateFileGroup();
}

// How the animation file is written: beside where it goes.
void TConfigDialog::CreateFileGroup()
{
    grpFileSet = NewControl<QGroupBox>(tbGaly, "grpFileSet", QRect(8, 160, 433, 153));
    cbxOptimize = NewControl<QCheckBox>(grpFileSet, "cbxOptimize", QRect(16, 24, 400, 17));
    lblTolerance = NewLabel(grpFileSet, "lblTolerance", 36, 50);
    spTolerance = NewControl<QSpinBox>(grpFileSet, "spTolerance", QRect(300, 46, 61, 22));
    spTolerance->setRange(0, kMaxOutputTolerance);
    spTolerance->setStyleSheet(QStringLiteral(
        "QSpinBox::up-button { subcontrol-origin: border; subcontrol-position: top right; width: 16px; }"
        "QSpinBox::down-button { subcontrol-origin: border; subcontrol-position: bottom right; width: 16px; }"
        "QSpinBox::up-arrow, QSpinBox::down-arrow { width: 7px; height: 7px; }"));
    cbxBestColors = NewControl<QCheckBox>(grpFileSet, "cbxBestColors", QRect(16, 78, 400, 17));
    cbxDither = NewControl<QCheckBox>(grpFileSet, "cbxDither", QRect(36, 100, 380, 17));
    cbxMaxSize = NewControl<QCheckBox>(grpFileSet, "cbxMaxSize", QRect(16, 126, 280, 17));
    spMaxSize = NewControl<QDoubleSpinBox>(grpFileSet, "spMaxSize", QRect(300, 123, 61, 22));
    spMaxSize->setRange(kMinFileSizeMB, kMaxFileSizeMB);
    spMaxSize->setDecimals(1);
    spMaxSize->setStyleSheet(spTolerance->styleSheet());
    lblMaxSizeUnit = NewLabel(grpFileSet, "lblMaxSizeUnit", 366, 127);
    connect(cbxMaxSize, &QCheckBox::toggled, this, &TConfigDialog::FileOptionsClick);
    connect(cbxOptimize, &QCheckBox::toggled, this, &TConfigDialog::FileOptionsClick);
    connect(cbxBestColors, &QCheckBox::toggled, this, &TConfigDialog::FileOptionsClick);
}

// The tolerance belongs to the size optimisation, dithering to the best colours.
void TConfigDialog::FileOptionsClick()
{
    lblTolerance->setEnabled(cbxOptimize->isChecked());
    spTolerance->setEnabled(cbxOptimize->isChecked());
    cbxDither->setEnabled(cbxBestColors->isChecked());
    spMaxSize->setEnabled(cbxMaxSize->isChecked());
    lblMaxSizeUnit->setEnabled(cbxMaxSize->isChecked());
}

void TConfigDialog::CreateLanguagePage()
{
    tbLang = NewPage(pgcCfg, "tbLang");

    grpLangSet = NewControl<QGroupBox>(tbLang, "grpLangSet", QRect(8, 8, 433, 97));
    lblLangSetDesc = NewLabel(grpLangSet, "lblLangSetDesc", 16, 24);
    cbxLang = NewControl<QComboBox>(grpLangSet, "cbxLang", QRect(16, 48, 249, 21));
}

void TConfigDialog::CreateButtons()
{
    buttonPanel = new TConfigBevelPanel(this, "Panel2");
    buttonPanel->setGeometry(0, kClientHeight - kButtonPanelHeight, kClientWidth, kButtonPanelHeight);
    buttonGradient = NewControl<TGradientBox>(buttonPanel, "pbwh", buttonPanel->contentsRect());

    btnOk = new TGradientButton(buttonPanel, TButtonGlyph::Ok);
    btnOk->setObjectName("btnOk");
    btnOk->setGeometry(245, 8, 100, 23);
    btnOk->setDefault(true);
    btnCancel = new TGradientButton(buttonPanel, TButtonGlyph::Cancel);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(349, 8, 100, 23);
    btnCancel->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &TConfigDialog::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// ---------------------------------------------------------------------------------------
// Showing

void TConfigDialog::showEvent(QShowEvent* event)
{
    FormShow();
    CentreOnParent(this);
    QDialog::showEvent(event);
}

void TConfigDialog::FormShow()
{
    ApplyTexts();
    pgcCfg->setCurrentWidget(tbVid);
    cbxCam->clear();
    if (FHost)
        cbxCam->addItems(FHost->CaptureDeviceNames());
    cbxLang->clear();
    cbxLang->addItems(GetLangFiles());
    ShowSettings(ReadDialogSettings());
}

void TConfigDialog::ApplyTexts()
{
    setWindowTitle(Str(TStrId::frmCfg_Caption));
    pgcCfg->setTabText(pgcCfg->indexOf(tbVid), Str(TStrId::frmCfg_tbVid_Caption));
    pgcCfg->setTabText(pgcCfg->indexOf(tbGaly), Str(TStrId::frmCfg_tbGaly_Caption));
    pgcCfg->setTabText(pgcCfg->indexOf(tbLang), Str(TStrId::frmCfg_tbLang_Caption));
    grpCapDev->setTitle(Str(TStrId::frmCfg_grpCapDev_Caption));
    lblCapDevDesc->setText(Str(TStrId::frmCfg_lblCapDevDesc_Caption));
    grpCapWnd->setTitle(Str(TStrId::frmCfg_grpCapWnd_Caption));
    lblWndW->setText(Str(TStrId::frmCfg_lblWndW_Caption));
    lblWndH->setText(Str(TStrId::frmCfg_lblWndH_Caption));
    cbxVsstr->setText(Str(TStrId::frmCfg_cbxVsstr_Caption));
    grpCapSet->setTitle(Str(TStrId::frmCfg_grpCapSet_Caption));
    lblIdleSpeed->setText(Str(TStrId::frmCfg_lblIdleSpeed_Caption));
    grpGalySet->setTitle(Str(TStrId::frmCfg_grpGalySet_Caption));
    lblGalySetDesc->setText(Str(TStrId::frmCfg_lblGalySetDesc_Caption));
    // Installed, the default gallery is in the user's pictures folder, not beside the program.
    rdAppdir->setText(Str(AppLayout() == TAppLayout::Installed ? TStrId::GalleryInPictures
                                                               : TStrId::frmCfg_rdAppdir_Caption));
    rdCusdir->setText(Str(TStrId::frmCfg_rdCusdir_Caption));
    btnBrowse->setText(Str(TStrId::frmCfg_btnBrowse_Caption));
    grpFileSet->setTitle(Str(TStrId::frmCfg_grpFileSet_Caption));
    cbxOptimize->setText(Str(TStrId::frmCfg_cbxOptimize_Caption));
    lblTolerance->setText(Str(TStrId::frmCfg_lblTolerance_Caption));
    cbxBestColors->setText(Str(TStrId::frmCfg_cbxBestColors_Caption));
    cbxDither->setText(Str(TStrId::frmCfg_cbxDither_Caption));
    cbxMaxSize->setText(Str(TStrId::frmCfg_cbxMaxSize_Caption));
    lblMaxSizeUnit->setText(Str(TStrId::frmCfg_lblMaxSizeUnit_Caption));
    grpLangSet->setTitle(Str(TStrId::frmCfg_grpLangSet_Caption));
    lblLangSetDesc->setText(Str(TStrId::frmCfg_lblLangSetDesc_Caption));
    btnOk->setText(Str(TStrId::Ok));
    btnCancel->setText(Str(TStrId::Cancel));

    // Labels size themselves to their texts, short of the control beside them or the
    // group's right edge.
    for (QLabel* label : {lblCapDevDesc, lblIdleSpeed, lblGalySetDesc, lblLangSetDesc})
        SizeLabel(label, label->parentWidget()->width() - 2 * label->x());
    SizeLabel(lblWndW, lblWndH->x() - lblWndW->x() - 4);
    SizeLabel(lblTolerance, spTolerance->x() - lblTolerance->x() - 4);
    SizeLabel(lblMaxSizeUnit, grpFileSet->width() - lblMaxSizeUnit->x() - 8);
    SizeLabel(lblWndH, grpCapWnd->width() - lblWndH->x() - 8);
}

// The stored values into the fields; a camera position outside the list, or a language
// that no file has under exactly that name (letter case counts), selects nothing.
void TConfigDialog::ShowSettings(const TDialogSettings& s)
{
    cbxCam->setCurrentIndex(s.CamIndex >= 0 && s.CamIndex < cbxCam->count() ? s.CamIndex : -1);
    spWndW->SetValue(s.Width);
    spWndH->SetValue(s.Height);
    cbxVsstr->setChecked(s.ShowVidSet);
    spIdleSpd->SetValue(s.IdleSpeed);
    edtGally->setText(s.GalleryPath);
    rdAppdir->setChecked(s.SaveInAppDir);
    rdCusdir->setChecked(!s.SaveInAppDir);
    DirSelectClick();
    int language = -1;
    for (int i = 0; i < cbxLang->count(); ++i) {
        if (cbxLang->itemText(i) == s.Language)
            language = i;
    }
    cbxLang->setCurrentIndex(language);
    cbxOptimize->setChecked(s.Output.OptimizeForSize);
    spTolerance->setValue(s.Output.OptimizeTolerance);
    cbxBestColors->setChecked(s.Output.BestColors);
    cbxDither->setChecked(s.Output.BestColorsDither);
    // Off shows a size worth keeping under (a common chat limit) for when it is ticked.
    constexpr double kSuggestedMB = 8;
    cbxMaxSize->setChecked(s.Output.MaxFileSizeMB > 0);
    spMaxSize->setValue(s.Output.MaxFileSizeMB > 0 ? s.Output.MaxFileSizeMB : kSuggestedMB);
    FileOptionsClick();
}

// ---------------------------------------------------------------------------------------
// Handlers

// The path can be typed or browsed only for another location; it is kept either way.
void TConfigDialog::DirSelectClick()
{
    const bool custom = rdCusdir->isChecked();
    edtGally->setEnabled(custom);
    btnBrowse->setEnabled(custom);
}

void TConfigDialog::btnBrowseClick()
{
    const QString folder = BrowseDialog(Str(TStrId::SelGalleryDir), 1);
    if (!folder.isEmpty())
        edtGally->setText(folder);
}

TDialogSettings TConfigDialog::FieldSettings() const
{
    TDialogSettings s;
    s.CamIndex = cbxCam->currentIndex();
    s.Width = spWndW->Value();
    s.Height = spWndH->Value();
    s.ShowVidSet = cbxVsstr->isChecked();
    s.IdleSpeed = spIdleSpd->Value();
    s.GalleryPath = edtGally->text();
    s.SaveInAppDir = rdAppdir->isChecked();
    // Without a selection the language in use stays: an empty name would make every start
    // look for "Lang/.ini" and complain.
    s.Language = cbxLang->currentIndex() >= 0 ? cbxLang->currentText() : CurrentLanguageName();
    s.Output.OptimizeForSize = cbxOptimize->isChecked();
    s.Output.OptimizeTolerance = spTolerance->value();
    s.Output.BestColors = cbxBestColors->isChecked();
    s.Output.BestColorsDither = cbxDither->isChecked();
    s.Output.MaxFileSizeMB = cbxMaxSize->isChecked() ? spMaxSize->value() : 0;
    return s;
}

// Stores the fields as they are, then puts them into effect. A file that cannot be
// written is reported and the dialog stays open: nothing is applied from a half-written
// configuration, and the camera keeps running.
void TConfigDialog::btnOkClick()
{
    try {
        WriteDialogSettings(FieldSettings());
    } catch (const std::exception& e) {
        ShowMessageBox(this, Str(TStrId::ErrCap), QString::fromUtf8(e.what()), TMsgIcon::Error);
        return;
    }
    // Closed first: when showing the main window again asks which camera to use, that
    // question is not opened over this dialog.
    accept();
    ApplySettings();
}

// Camera off, the stored language, the host's settings read again, its window shown anew
// (texts, next output name, camera by the stored index), and the camera bound once more.
void TConfigDialog::ApplySettings()
{
    if (FHost)
        FHost->CloseCamera();
    try {
        ShowLanguageNotice(LoadSetLanguage());
    } catch (const std::exception& e) {
        // The file is there but cannot be read: the texts stay as they are.
        ShowMessageBox(parentWidget(), Str(TStrId::ErrCap), QString::fromUtf8(e.what()), TMsgIcon::Error);
    }
    if (!FHost)
        return;
    FHost->ReloadSettings();
    FHost->ShowAgain();
    FHost->ReopenCamera();
}
