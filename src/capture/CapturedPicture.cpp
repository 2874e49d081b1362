/*
 * Converts a captured RGB24 picture into a QImage.
 */
#include "CapturedPicture.h"

#include <cstring>

QImage TCapturedPicture::ToImage() const
{
    if (IsEmpty())
        return {};
    QImage image(Width, Height, QImage::Format_RGB888);
    const std::size_t rowBytes = static_cast<std::size_t>(Width) * 3;
    // Copies row by row because the picture's Stride and QImage's padded scanlines can differ;
    // only Width * 3 bytes per row are copied.
    for (int y = 0; y < Height; ++y)
        std::memcpy(image.scanLine(y), Row(y), rowBytes);
    return image;
}
