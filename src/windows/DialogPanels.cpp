/*
 * Builds and resizes the panel frame described in the header. AddGradientPanel makes a bevelled
 * panel whose contents area a gradient box fills. AddOkCancel puts the two buttons on the bottom
 * strip and connects them to accept and reject. ResizePanelDialog later fits both panels to a new
 * client size and shifts the strip's buttons by the change in width. CentreOnParent stands alone
 * and uses whatever frame size the dialog has when it is called.
 */
#include "DialogPanels.h"

#include "GradientBox.h"
#include "GradientButton.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

QFrame* AddGradientPanel(QWidget* parent, const char* name, const QRect& geometry, const char* boxName,
                         bool topToBottom, TGradientBox** box)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    // A sunken box draws a lowered line outside a raised one: the panel's two bevels.
    panel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    panel->setLineWidth(1);
    panel->setMidLineWidth(0);
    panel->setGeometry(geometry);

    *box = new TGradientBox(panel, topToBottom);
    (*box)->setObjectName(boxName);
    (*box)->setGeometry(panel->contentsRect());
    return panel;
}

void AddOkCancel(QDialog* dialog, QWidget* strip, int okLeft, TGradientButton** ok, TGradientButton** cancel)
{
    *ok = new TGradientButton(strip, TButtonGlyph::Ok);
    (*ok)->setObjectName("btnOk");
    (*ok)->setGeometry(okLeft, 10, 100, 25);
    (*ok)->setDefault(true);
    QObject::connect(*ok, &QPushButton::clicked, dialog, &QDialog::accept);

    *cancel = new TGradientButton(strip, TButtonGlyph::Cancel);
    (*cancel)->setObjectName("btnCancel");
    (*cancel)->setGeometry(okLeft + 104, 10, 100, 25);
    QObject::connect(*cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

void ResizePanelDialog(QDialog* dialog, QSize size, QFrame* upper, TGradientBox* upperBox, QFrame* bottom,
                       TGradientBox* bottomBox)
{
    // Measured before setFixedSize changes the width: a dialog going from 400 to 460 wide gives
    // 60, and each button moves 60 pixels right, keeping its gap to the right edge.
    const int widening = size.width() - dialog->width();
    dialog->setFixedSize(size);
    upper->setGeometry(0, 0, size.width(), size.height() - kBottomStripHeight);
    upperBox->setGeometry(upper->contentsRect());
    bottom->setGeometry(0, size.height() - kBottomStripHeight, size.width(), kBottomStripHeight);
    bottomBox->setGeometry(bottom->contentsRect());
    // Only direct children of the strip move; the gradient box is skipped because it was just
    // sized to the strip's contents.
    for (QWidget* button : bottom->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (button != bottomBox)
            button->move(button->x() + widening, button->y());
}

void CentreOnParent(QDialog* dialog)
{
    QRect area;
    // A parent not on screen (a window still being made) has no place to centre on.
    if (const QWidget* parent = dialog->parentWidget(); parent && parent->isVisible())
        area = parent->window()->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // With no visible parent and no primary screen the rect stays default-constructed and invalid,
    // so the dialog keeps its position.
    if (!area.isValid())
        return;
    // move() places the frame, so the frame is what is centred.
    const QSize frame = dialog->frameGeometry().size();
    // A 300 x 200 frame over an area at (100, 50) sized 800 x 600 goes to (350, 250).
    dialog->move(area.x() + (area.width() - frame.width()) / 2,
                 area.y() + (area.height() - frame.height()) / 2);
}
