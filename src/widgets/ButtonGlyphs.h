#pragma once
// The small pictures on the program's push buttons, drawn here rather than
// loaded, so they stay sharp at any device pixel ratio.
#include <QIcon>

enum class TButtonGlyph { None, Preferences, About, Exit, Browse, Ok, Cancel };

// 16 x 16 logical pixels, with 1x and 2x renderings; a null icon for None.
QIcon ButtonGlyph(TButtonGlyph glyph);
