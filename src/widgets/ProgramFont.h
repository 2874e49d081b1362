#pragma once
// The program's font.
//
// The windows' positions were laid out for Tahoma 8 pt. Where Tahoma is missing a
// condensed face of the same size stands in; a caption that needs more room (a longer
// translation, a wider face) widens its control and window, never a smaller size.
#include <QFont>

class QWidget;

// Tahoma 8 pt when it is installed or can be loaded from a font folder known to
// hold it (Debian's fonts-wine); otherwise the first condensed family installed,
// at 8 pt; otherwise the default sans serif face at 8 pt.
QFont ProgramFont();
