#include "SelectCameraDialog.h"

#include "GradientButton.h"
#include "LangStr.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

TSelectCameraDialog::TSelectCameraDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName("frmSelCam");
    setFixedSize(291, 98);

    lblCamSel = new QLabel(this);
    lblCamSel->setObjectName("lblCamSel");
    lblCamSel->setGeometry(8, 8, 200, 13);
    QFont bold;  // only the weight: the face and size stay the program font's
    bold.setBold(true);
    lblCamSel->setFont(bold);

    cbxCam = new QComboBox(this);  // not editable: the user can only choose
    cbxCam->setObjectName("cbxCam");
    cbxCam->setGeometry(16, 32, 257, 21);

    btnOk = new TGradientButton(this, TButtonGlyph::Ok);
    btnOk->setObjectName("btnOk");
    btnOk->setGeometry(72, 64, 100, 23);
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

    btnCancel = new TGradientButton(this, TButtonGlyph::Cancel);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(176, 64, 100, 23);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSelectCameraDialog::SetCamNamesSource(std::function<QStringList()> source)
{
    FCamNames = std::move(source);
}

int TSelectCameraDialog::SelectedIndex() const
{
    return cbxCam->currentIndex();
}

void TSelectCameraDialog::FormShow()
{
    setWindowTitle(Str(TStrId::frmSelCam_Caption));
    lblCamSel->setText(Str(TStrId::frmSelCam_lblCamSel_Caption));
    // The prompt sizes itself to its text, up to the dialog's right margin.
    lblCamSel->adjustSize();
    lblCamSel->resize(qMin(lblCamSel->width(), width() - 2 * lblCamSel->x()), lblCamSel->height());
    btnOk->setText(Str(TStrId::Ok));
    btnCancel->setText(Str(TStrId::Cancel));

    cbxCam->clear();
    if (FCamNames)
        cbxCam->addItems(FCamNames());
    cbxCam->setCurrentIndex(cbxCam->count() > 0 ? 0 : -1);
}

void TSelectCameraDialog::showEvent(QShowEvent* event)
{
    FormShow();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}
