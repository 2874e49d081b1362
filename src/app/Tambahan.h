#pragma once
// Small helpers shared by the windows: the version text, the gradient strips
// and the folder-browse dialog.

#include <QRect>
#include <QString>
#include <cstdint>

class QPainter;
class QColor;

// Colour in the layout the configuration and the windows use: red in the
// lowest byte, then green, then blue; a value with the highest bit set names
// a system colour (0xFF000000 | index) and is converted by ColorToRGB.
using TColor = uint32_t;

inline constexpr TColor GradientDark = 0x00ECCE94;   // red 148, green 206, blue 236
inline constexpr TColor GradientLight = 0x00FCE6D4;  // red 212, green 230, blue 252

// Plain RGB value of a colour: a system colour is looked up in the current
// application palette (button face, window, highlight, ...); other values
// come back unchanged.
TColor ColorToRGB(TColor color);

// TColor <-> QColor (for painting).
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

// The program's version, compiled in from the build: "%d.%d.%d.%d" with
// missing parts as 0 (1.0.0 -> "1.0.0.0"); "0.0.0.0" when none is known.
QString GetAppVer();

// Parses a dotted version of up to four numbers into "%d.%d.%d.%d";
// "0.0.0.0" when the text is not such a version.
QString FormatAppVer(const QString& version);

// Gradients are always painted on this platform.
bool IsWindowsXpOrHigher();

// Per channel: start + (end - start) * step / 63, truncating toward zero;
// step 0 gives `start`, 63 gives `end`. The highest byte of the result is 0.
TColor BlendRGB(TColor start, TColor end, int step);

// Paints `rect` (its right and bottom edges give the width and height; the
// bands start at 0) with 64 bands from `start` toward `end`: left to right,
// or top to bottom when `topToBottom`. Band i spans [W*i/63, W*(i+1)/63)
// rounded to nearest, so the last band falls outside and the visible colour
// stops one step short of `end`. Leaves the painter's pen and brush set to
// the last band's colour.
void DrawGradient(TColor start, TColor end, bool topToBottom, const QRect& rect, QPainter& canvas);

// Lets the user pick a folder (through the message service, so tests can
// answer). Returns the chosen folder without a trailing "/" (except "/"
// itself), or an empty text when cancelled. `flags` is kept for callers that
// pass the file-system-only flag (1); only file-system folders exist here.
QString BrowseDialog(const QString& title, int flags = 1);
