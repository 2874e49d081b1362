#pragma once
// The program's font and the fit of captions to the controls that show them.
//
// The windows' positions were laid out for Tahoma 8 pt. Where Tahoma is missing a
// condensed face of the same size stands in, and a caption that is still too wide
// for its control (a longer translation, a wider face) gets a smaller size of the
// same face rather than being cut off.
#include <QFont>

class QWidget;

// Tahoma 8 pt when it is installed or can be loaded from a font folder known to
// hold it (Debian's fonts-wine); otherwise the first condensed family installed,
// at 8 pt; otherwise the default sans serif face at 8 pt.
QFont ProgramFont();

// Width `widget` (a label, check box, radio button or push button) needs to show
// its whole caption with its font: the caption's text width plus the indicator,
// glyph, margins and frame its kind draws; 0 for other widgets.
int CaptionWidth(const QWidget* widget);

// Each label, check box, radio button and push button under `root` whose caption
// is wider than the control gets its font reduced a pixel at a time (down to
// 8 pixels) until the caption fits. A control reduced before starts again from
// its own font, so a shorter caption (another language) gets its size back.
void FitCaptions(QWidget* root);
