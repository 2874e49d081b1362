#pragma once
// The pictures and the credits text the program carries (resources/pictures, resources/
// Credits.txt, compiled in):
//   the logo       256 x 256, 24 bits: splash window and about box
//   the icon       every window's icon
//   the animation  96 x 90, 19 frames, looping: the about box's hidden camera flash
//   the credits    8-bit text with CR LF line ends: the about box's credits page

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QString>

QImage ProgramLogo();
QIcon ProgramIcon();
// The GIF file's bytes, for the program's own reader.
QByteArray CameraBurstGif();
QString CreditsText();
