/*
 * Puts a copied GIF into a single QMimeData in three forms: its bytes, a URL list and GNOME's
 * copied-files text. The caller owns the result.
 */
#include "ClipboardData.h"

#include <QUrl>

std::unique_ptr<QMimeData> AnimatedGifMimeData(const QByteArray& gifBytes, const QString& path)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("image/gif"), gifBytes);
    const QUrl url = QUrl::fromLocalFile(path);
    data->setUrls({url});
    data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url.toEncoded());
    return data;
}
