#pragma once
// What goes onto the clipboard when the user copies a result: the animated GIF itself, so a
// chat or a document that takes pictures keeps the animation, and the file's address, so a
// file manager pastes the file.

#include <QByteArray>
#include <QMimeData>
#include <QString>

#include <memory>

// Mime data holding `gifBytes` as "image/gif", the file URI of `path` as a URL list
// ("text/uri-list"), and the same URI as "x-special/gnome-copied-files" ("copy\n<uri>"),
// the form file managers of GNOME's family paste from.
std::unique_ptr<QMimeData> AnimatedGifMimeData(const QByteArray& gifBytes, const QString& path);
