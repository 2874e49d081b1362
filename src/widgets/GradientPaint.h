#pragma once
// Painting with the program's colours: system colours from the application
// palette, and the 64-band gradient of the windows' strips.
#include "Colors.h"

#include <QRect>

class QPainter;
class QColor;

// Plain RGB value of a colour: a system colour is looked up in the current
// application palette (button face, window, highlight, ...); other values
// come back unchanged.
TColor ColorToRGB(TColor color);

// TColor <-> QColor (for painting).
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

// Paints `rect` (its right and bottom edges give the width and height; the
// bands start at 0) with 64 bands from `start` toward `end` (GradientBandStart):
// left to right, or top to bottom when `topToBottom`. Leaves the painter's pen
// and brush set to the last band's colour.
void DrawGradient(TColor start, TColor end, bool topToBottom, const QRect& rect, QPainter& canvas);
