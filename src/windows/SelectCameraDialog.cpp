#include "SelectCameraDialog.h"

#include "GradientButton.h"
#include "LangStr.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace {

constexpr int kSelCamWidth = 291;
constexpr int kSelCamHeight = 98;
constexpr int kSelCamListWidth = 257;
constexpr int kSelCamOkLeft = 72;
constexpr int kSelCamCancelLeft = 176;

}  // namespace

TSelectCameraDialog::TSelectCameraDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName("frmSelCam");
    setFixedSize(kSelCamWidth, kSelCamHeight);

    lblCamSel = new QLabel(this);
    lblCamSel->setObjectName("lblCamSel");
    lblCamSel->setGeometry(8, 8, 200, 13);
    QFont bold;  // only the weight: the face and size stay the program font's
    bold.setBold(true);
    lblCamSel->setFont(bold);

    cbxCam = new QComboBox(this);  // not editable: the user can only choose
    cbxCam->setObjectName("cbxCam");
    cbxCam->setGeometry(16, 32, kSelCamListWidth, 21);

    btnOk = new TGradientButton(this, TButtonGlyph::Ok);
    btnOk->setObjectName("btnOk");
    btnOk->setGeometry(kSelCamOkLeft, 64, 100, 23);
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

    btnCancel = new TGradientButton(this, TButtonGlyph::Cancel);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(kSelCamCancelLeft, 64, 100, 23);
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
    btnOk->setText(Str(TStrId::Ok));
    btnCancel->setText(Str(TStrId::Cancel));
    LayOut();

    cbxCam->clear();
    if (FCamNames)
        cbxCam->addItems(FCamNames());
    cbxCam->setCurrentIndex(cbxCam->count() > 0 ? 0 : -1);
}

// The prompt takes the width of its text; a longer one than the layout has room for widens the
// dialog, the list with it, and the buttons keep their place at the right.
void TSelectCameraDialog::LayOut()
{
    lblCamSel->adjustSize();
    const int widening = qMax(0, 2 * lblCamSel->x() + lblCamSel->width() - kSelCamWidth);
    setFixedSize(kSelCamWidth + widening, kSelCamHeight);
    cbxCam->resize(kSelCamListWidth + widening, cbxCam->height());
    btnOk->move(kSelCamOkLeft + widening, btnOk->y());
    btnCancel->move(kSelCamCancelLeft + widening, btnCancel->y());
}

void TSelectCameraDialog::showEvent(QShowEvent* event)
{
    FormShow();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}
