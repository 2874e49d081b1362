#pragma once
// frmCfg: edits the settings the main window does not show (default capture device,
// capture size, video settings at start, preview rate, gallery folder and how the animation
// file is written, language). Every
// show reads the configuration file anew; OK stores what the fields hold, unchecked, and
// has the host put it into effect; Cancel and the close box change nothing.
#include <QDialog>

#include "Config.h"

class IConfigHost;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QWidget;
class TGradientBox;
class TGradientButton;
class TSpinEdit;

class TConfigDialog : public QDialog {
    Q_OBJECT
public:
    explicit TConfigDialog(QWidget* parent = nullptr);

    // The window whose camera and settings OK applies to; without one OK only stores.
    void SetHost(IConfigHost* host) { FHost = host; }
    IConfigHost* Host() const { return FHost; }

    // Texts, the lists and the stored values; runs at every show.
    void FormShow();
    // Handlers, public so tests can run them without a mouse.
    void DirSelectClick();
    void btnBrowseClick();
    void btnOkClick();

    // What the fields hold, as OK stores it.
    TDialogSettings FieldSettings() const;

    QWidget* pagesPanel = nullptr;
    QTabWidget* pgcCfg = nullptr;
    QWidget* tbVid = nullptr;
    QGroupBox* grpCapDev = nullptr;
    QLabel* lblCapDevDesc = nullptr;
    QComboBox* cbxCam = nullptr;
    QGroupBox* grpCapWnd = nullptr;
    QLabel* lblWndW = nullptr;
    QLabel* lblWndH = nullptr;
    TSpinEdit* spWndW = nullptr;
    TSpinEdit* spWndH = nullptr;
    QCheckBox* cbxVsstr = nullptr;
    QGroupBox* grpCapSet = nullptr;
    QLabel* lblIdleSpeed = nullptr;
    TSpinEdit* spIdleSpd = nullptr;
    QWidget* tbGaly = nullptr;
    QGroupBox* grpGalySet = nullptr;
    QLabel* lblGalySetDesc = nullptr;
    QRadioButton* rdAppdir = nullptr;
    QRadioButton* rdCusdir = nullptr;
    QLineEdit* edtGally = nullptr;
    TGradientButton* btnBrowse = nullptr;
    QGroupBox* grpFileSet = nullptr;
    QCheckBox* cbxOptimize = nullptr;
    QLabel* lblTolerance = nullptr;
    QSpinBox* spTolerance = nullptr;
    QCheckBox* cbxBestColors = nullptr;
    QCheckBox* cbxDither = nullptr;
    QCheckBox* cbxMaxSize = nullptr;
    QDoubleSpinBox* spMaxSize = nullptr;
    QLabel* lblMaxSizeUnit = nullptr;
    QWidget* tbLang = nullptr;
    QGroupBox* grpLangSet = nullptr;
    QLabel* lblLangSetDesc = nullptr;
    QComboBox* cbxLang = nullptr;
    QWidget* buttonPanel = nullptr;
    TGradientBox* buttonGradient = nullptr;
    TGradientButton* btnOk = nullptr;
    TGradientButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateVideoPage();
    void CreateGalleryPage();
    void CreateFileGroup();
    void FileOptionsClick();
    void CreateLanguagePage();
    void CreateButtons();
    void ApplyTexts();
    void ShowSettings(const TDialogSettings& settings);
    void ApplySettings();

    IConfigHost* FHost = nullptr;
};
