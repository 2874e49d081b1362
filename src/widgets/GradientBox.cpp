/*
 * Fills the whole widget with the program gradient through DrawGradient, along the direction
 * FTopToBottom picks. Changing the direction repaints it.
 */
#include "GradientBox.h"

#include <QPainter>

TGradientBox::TGradientBox(QWidget* parent, bool topToBottom)
    : QWidget(parent)
    , FTopToBottom(topToBottom)
{
    // Every pixel is painted: nothing behind needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGradientBox::SetTopToBottom(bool on)
{
    if (FTopToBottom == on)
        return;
    FTopToBottom = on;
    update();
}

void TGradientBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DrawGradient(kGradientDark, kGradientLight, FTopToBottom, rect(), p);
}
