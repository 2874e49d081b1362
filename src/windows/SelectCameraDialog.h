#pragma once
// frmSelCam: lets the user pick one capture source by name. It only reports the choice; the
// caller stores or applies it.
#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class TGradientButton;

class TSelectCameraDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSelectCameraDialog(QWidget* parent = nullptr);

    // Where each show takes the device names from (the main window's list, in device order).
    void SetCamNamesSource(std::function<QStringList()> source);
    // Position selected in cbxCam (0 = first device), -1 when the list is empty.
    int SelectedIndex() const;

    // Prepares the dialog; runs at every show.
    void FormShow();

    QLabel* lblCamSel;
    QComboBox* cbxCam;
    TGradientButton* btnOk;
    TGradientButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LayOut();

    std::function<QStringList()> FCamNames;
};
