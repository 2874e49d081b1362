#pragma once
// A paint box that fills itself with the program's gradient (kGradientDark to
// kGradientLight, 64 bands, DrawGradient): the bottom strips and upper areas
// of the windows. Left to right unless TopToBottom is set.

#include "GradientPaint.h"

#include <QWidget>

// No signals or slots of its own, so no Q_OBJECT (and no moc step).
class TGradientBox : public QWidget {
public:
    explicit TGradientBox(QWidget* parent = nullptr, bool topToBottom = false);

    bool TopToBottom() const { return FTopToBottom; }
    void SetTopToBottom(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool FTopToBottom;
};
