#pragma once
// frmSetvd: the picture controls of the open camera (brightness ... gain), one row each with
// a slider, the value and a box that is ticked while the program, not the camera, controls the
// property. Every change goes to the camera at once; nothing is stored. A small tool window
// that stays on top and is not modal; created once and only shown and hidden afterwards.
#include "PictureControls.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSlider;

class TVideoSettingsWindow : public QWidget {
    Q_OBJECT
public:
    // Gives the controls of the open camera, taken anew for every read and every change;
    // nullptr when there are none (no camera open, or one without controls).
    using TControlsSource = std::function<std::unique_ptr<IPictureControls>()>;

    explicit TVideoSettingsWindow(QWidget* parent = nullptr);

    void SetControlsSource(TControlsSource source);

    // Captions, the top-left corner of the screen and the camera's values; runs at every show.
    void FormShow();
    // Reads all ten rows from the camera; with no controls every row keeps what it shows.
    void ReadVideoProp();
    // The property of a row: rows 0 to 9 are properties 0 to 9.
    static TVideoProperty GetVideoPropIdx(int row) { return static_cast<TVideoProperty>(row); }
    // The control flags of a row as last read or chosen with its box (0 before the first read).
    std::int32_t PropFlags(int row) const { return FPropFlags.at(row); }

    // One row each, top to bottom; the row number is each control's "Tag" property.
    std::array<QLabel*, kVideoPropertyCount> Labels{};
    std::array<QSlider*, kVideoPropertyCount> Sliders{};
    std::array<QLineEdit*, kVideoPropertyCount> Edits{};
    std::array<QCheckBox*, kVideoPropertyCount> Checks{};
    QFrame* settingsPanel = nullptr;  // object name "pSet"
    QGroupBox* grpVidSet = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateRow(int row);
    void LayOut();
    void GetProperties(int row, IPictureControls& controls);
    void VideoPropChange(QObject* sender);
    std::optional<std::int32_t> GetFromEdit(QLineEdit* edit, int row);
    void UpdateSetting(int row, std::int32_t value, bool typed);
    void EditFinished(int row);
    void AutoSettingCheck(QObject* sender);
    static int RowOf(const QObject* sender);

    TControlsSource FControls;
    std::array<std::int32_t, kVideoPropertyCount> FPropFlags{};
    // The control flags each property accepts, as the device reported them at the last read.
    std::array<std::int32_t, kVideoPropertyCount> FCaps{};
    // A row answers its controls only after it has been read from a camera once.
    std::array<bool, kVideoPropertyCount> FRowLive{};
    // True while the window itself changes what a row shows: filling rows from the camera, or
    // showing a value the camera has just taken. Nothing is sent back to the camera then.
    bool FShowingValues = false;
};
