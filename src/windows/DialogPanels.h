#pragma once
// The frame the send-to dialog and the mail editor share: an upper area and a bottom strip,
// each a bevelled panel filled with the program's gradient, and OK and Cancel at the right
// of the strip.
#include <QFrame>

class QDialog;
class TGradientBox;
class TGradientButton;

inline constexpr int kBottomStripHeight = 46;

// A panel with a lowered outer and a raised inner bevel, filled by a gradient box
// (`boxName`) that is returned in `box`. Controls placed on the panel later lie above the
// gradient.
QFrame* AddGradientPanel(QWidget* parent, const char* name, const QRect& geometry, const char* boxName,
                         bool topToBottom, TGradientBox** box);

// OK (the default button, accepts `dialog`) and Cancel (rejects it), 100 x 25 each, side by
// side on `strip` with their left edges at `okLeft` and `okLeft + 104`.
void AddOkCancel(QDialog* dialog, QWidget* strip, int okLeft, TGradientButton** ok, TGradientButton** cancel);

// Gives `dialog` (made with AddGradientPanel and AddOkCancel) the client size `size`: the upper
// panel over all but the bottom strip, the strip along the bottom, each gradient filling its
// panel, and the strip's buttons keeping their distance to the right edge.
void ResizePanelDialog(QDialog* dialog, QSize size, QFrame* upper, TGradientBox* upperBox, QFrame* bottom,
                       TGradientBox* bottomBox);

// Puts `dialog` in the middle of its parent window, or of the screen when it has none.
void CentreOnParent(QDialog* dialog);
