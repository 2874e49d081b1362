/*
 * Builds the dialog that asks how the result is sent: an upper gradient panel with two bold radio
 * buttons, their descriptions and a raised frame, and a bottom gradient strip with OK and Cancel.
 * The constructor places English captions at fixed positions. Each show runs FormShow, which puts
 * in the current language's strings and calls LayOut to widen everything to fit, and then centres
 * the dialog on its parent. Checking a radio button moves the frame over that way, and MailChosen
 * reads the result from the mail button.
 */
#include "SendToDialog.h"

#include "DialogPanels.h"
#include "GradientBox.h"
#include "GradientButton.h"
#include "LangStr.h"

#include <QFrame>
#include <QLabel>
#include <QRadioButton>

namespace {

// The English size. LayOut only ever adds to the width; the height never changes.
constexpr int kSendConfWidth = 388;
constexpr int kSendConfHeight = 243;
// bvSel's top over the mail way and over the drive way.
constexpr int kMailMarkTop = 48;
// Each mark top is 8 pixels above its radio button's top (48 over 56, 112 over 120).
constexpr int kDriveMarkTop = 112;
constexpr int kMarkLeft = 16;
constexpr int kMarkWidth = 353;
// Each way starts at x 24 and ends at 361 in the English layout.
constexpr int kWayWidth = 337;
// Descriptions may run up to bvSel's raised edge.
constexpr int kCaptionRight = kMarkLeft + kMarkWidth - 2;

}  // namespace

TSendToDialog::TSendToDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("frmSendConf");
    setFixedSize(kSendConfWidth, kSendConfHeight);
    CreateUpperArea();
    CreateBottomStrip();
}

// The two ways, each a bold radio button with a description below, and the raised frame
// that marks the chosen one.
void TSendToDialog::CreateUpperArea()
{
    // The upper panel fills the dialog above the bottom strip.
    upperPanel = AddGradientPanel(this, "upperPanel",
                                  QRect(0, 0, kSendConfWidth, kSendConfHeight - kBottomStripHeight),
                                  "upperGradient", true, &upperGradient);

    bvSel = new QFrame(upperPanel);
    bvSel->setObjectName("bvSel");
    bvSel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // The frame starts over the mail way, which is the way checked at construction.
    bvSel->setGeometry(kMarkLeft, kMailMarkTop, kMarkWidth, 57);

    lblSendDesc = AddDescription(16, 16, "lblSendDesc", "Select the ways to send your result!");
    QFont heading;  // the face stays the program font's
    heading.setBold(true);
    heading.setPixelSize(13);
    lblSendDesc->setFont(heading);
    // The label is re-fitted to the taller bold font, because AddDescription sized it with the
    // default font.
    lblSendDesc->resize(lblSendDesc->width(), lblSendDesc->sizeHint().height());

    rbSendMail = AddWay(56, "rbSendMail", "Send to Mail");
    // The mail way is checked before the handler is connected, so no handler runs here; the frame
    // is already at kMailMarkTop.
    rbSendMail->setChecked(true);
    // toggled fires for the button being unchecked as well, so only the newly checked one moves
    // the frame.
    connect(rbSendMail, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rbSendMailClick();
    });
    lblSendMailDesc =
        AddDescription(40, 80, "lblSendMailDesc", "Send via e-Mail through your default mail client.");

    rbSendDev = AddWay(120, "rbSendDev", "Send to portable drive");
    connect(rbSendDev, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rbSendDevClick();
    });
    lblSendDevDesc = AddDescription(40, 144, "lblSendDevDesc",
                                    "Send to aviable portable drive from protable device you attached.");
}

void TSendToDialog::CreateBottomStrip()
{
    bottomPanel =
        AddGradientPanel(this, "bottomPanel",
                         QRect(0, kSendConfHeight - kBottomStripHeight, kSendConfWidth, kBottomStripHeight),
                         "bottomGradient", false, &bottomGradient);
    AddOkCancel(this, bottomPanel, 176, &btnOk, &btnCancel);
}

QRadioButton* TSendToDialog::AddWay(int top, const char* name, const QString& caption)
{
    auto* way = new QRadioButton(caption, upperPanel);
    way->setObjectName(name);
    way->setGeometry(24, top, kWayWidth, 17);
    QFont bold;
    bold.setBold(true);
    way->setFont(bold);
    way->setCursor(Qt::PointingHandCursor);
    return way;
}

QLabel* TSendToDialog::AddDescription(int left, int top, const char* name, const QString& caption)
{
    auto* label = new QLabel(caption, upperPanel);
    label->setObjectName(name);
    // The width runs from the label's left edge to kCaptionRight (367). For example, left 40 gives
    // a width of 327. The height is one line of the caption at that moment.
    label->setGeometry(left, top, kCaptionRight - left, label->sizeHint().height());
    return label;
}

bool TSendToDialog::MailChosen() const
{
    // Both buttons share upperPanel, so Qt makes them exclusive; false therefore means the drive
    // way.
    return rbSendMail->isChecked();
}

// Arrow keys move the choice as well as clicks do, so both handlers follow the check
// state rather than the click.
void TSendToDialog::rbSendMailClick()
{
    bvSel->move(bvSel->x(), kMailMarkTop);
}

void TSendToDialog::rbSendDevClick()
{
    bvSel->move(bvSel->x(), kDriveMarkTop);
}

void TSendToDialog::FormShow()
{
    setWindowTitle(Str(TStrId::frmSendConf_Caption));
    const std::pair<QLabel*, TStrId> labels[] = {
        {lblSendDesc, TStrId::frmSendConf_lblSendDesc_Caption},
        {lblSendMailDesc, TStrId::frmSendConf_lblSendMailDesc_Caption},
        {lblSendDevDesc, TStrId::frmSendConf_lblSendDevDesc_Caption},
    };
    for (const auto& [label, id] : labels)
        label->setText(Str(id));
    rbSendMail->setText(Str(TStrId::frmSendConf_rbSendMail_Caption));
    rbSendDev->setText(Str(TStrId::frmSendConf_rbSendDev_Caption));
    btnOk->setText(Str(TStrId::Ok));
    btnCancel->setText(Str(TStrId::Cancel));
    LayOut();
}

// The marking frame, the ways and their descriptions widen to the longest caption, and the
// dialog with them.
void TSendToDialog::LayOut()
{
    // Starting from 0 means the dialog never shrinks below its English size.
    int widening = 0;
    for (QWidget* caption : std::initializer_list<QWidget*>{lblSendDesc, lblSendMailDesc, lblSendDevDesc})
        widening = qMax(widening, caption->x() + caption->sizeHint().width() - kCaptionRight);
    for (QRadioButton* way : {rbSendMail, rbSendDev})
        widening = qMax(widening, way->sizeHint().width() - kWayWidth);
    bvSel->resize(kMarkWidth + widening, bvSel->height());
    for (QRadioButton* way : {rbSendMail, rbSendDev})
        way->resize(kWayWidth + widening, way->height());
    for (QLabel* label : {lblSendDesc, lblSendMailDesc, lblSendDevDesc})
        label->setGeometry(label->x(), label->y(), kCaptionRight + widening - label->x(),
                           label->sizeHint().height());
    // The dialog gets its new width together with both panels and their gradients; the height
    // stays fixed.
    ResizePanelDialog(this, QSize(kSendConfWidth + widening, kSendConfHeight), upperPanel, upperGradient,
                      bottomPanel, bottomGradient);
}

void TSendToDialog::showEvent(QShowEvent* event)
{
    FormShow();
    // Centring happens after LayOut, so it uses the final, possibly widened, size.
    CentreOnParent(this);
    QDialog::showEvent(event);
}
