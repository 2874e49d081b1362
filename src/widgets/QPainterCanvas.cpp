/*
 * Paints the program's TBitmap pictures and colours onto a target image through QPainter. Bitmaps
 * are first converted to opaque 32-bit QImages, or to ARGB ones whose 1-bit mask becomes
 * transparent pixels, and DrawImage scales a source area into the destination with nearest-pixel
 * sampling. CopyArea reads pixels back into a 24-bit bitmap, and TMainThreadSynchronizer forwards
 * to the global main-thread functions.
 */
#include "QPainterCanvas.h"

#include <QPainter>

#include "Synchronize.h"

namespace {

QRect ToQRect(const TRect& rect)
{
    return QRect(rect.Left, rect.Top, rect.Width(), rect.Height());
}

QRgb ToQRgb(TColor color)
{
    const TGIFColor c = Color2RGB(color);
    return qRgb(c.Red, c.Green, c.Blue);
}

bool MaskFits(const TBitmap& source, const TBitmap& mask)
{
    // The mask is used only when it is 1 bit deep and exactly the source's size; otherwise
    // MaskedBitmapToQImage draws the picture unmasked.
    return mask.Width() == source.Width() && mask.Height() == source.Height()
           && mask.PixelFormat() == TPixelFormat::Bits1;
}

}  // namespace

QImage BitmapToQImage(const TBitmap& bitmap)
{
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        switch (bitmap.PixelFormat()) {
        // Three bytes per pixel stored blue, green, red: pixel x starts at byte 3x.
        case TPixelFormat::Bits24:  // blue, green, red
            for (int x = 0; x < bitmap.Width(); ++x)
                out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
            break;
        case TPixelFormat::Bits32:
        // Four bytes per pixel; the fourth is ignored and the result is opaque.
        case TPixelFormat::Device:  // blue, green, red, 0
            for (int x = 0; x < bitmap.Width(); ++x)
                out[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
            break;
        default:  // indexed and 15/16-bit: the bitmap knows its palette and bit layout
            for (int x = 0; x < bitmap.Width(); ++x)
                out[x] = ToQRgb(bitmap.GetPixel(x, y));
            break;
        }
    }
    return image;
}

QImage MaskedBitmapToQImage(const TBitmap& bitmap, const TBitmap& mask)
{
    // ARGB32 so masked pixels can carry zero alpha.
    QImage image = BitmapToQImage(bitmap).convertToFormat(QImage::Format_ARGB32);
    if (!MaskFits(bitmap, mask))
        return image;
    // A mask pixel with a nonzero index makes that pixel fully transparent; index 0 keeps the
    // picture's colour.
    for (int y = 0; y < bitmap.Height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < bitmap.Width(); ++x)
            if (mask.GetIndex(x, y) != 0)
                out[x] = qRgba(0, 0, 0, 0);
    }
    return image;
}

void TQPainterCanvas::DrawImage(const TRect& dest, const QImage& source, const TRect& sourceArea)
{
    // Empty destination or source areas draw nothing, which also keeps drawImage from scaling to
    // or from zero size.
    if (!Valid() || dest.Width() <= 0 || dest.Height() <= 0 || sourceArea.Width() <= 0
        || sourceArea.Height() <= 0)
        return;
    // One painter per call, ended when the function returns, so the target never keeps an active
    // painter between calls.
    QPainter painter(FTarget);
    // Nearest pixel, as the painter's own bitmap canvas: pixel art stays sharp when stretched.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // SourceOver leaves the target unchanged under transparent mask pixels.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(ToQRect(dest), source, ToQRect(sourceArea));
}

void TQPainterCanvas::StretchDraw(const TRect& dest, const TBitmap& source, const TRect& sourceArea)
{
    if (Valid())
        DrawImage(dest, BitmapToQImage(source), sourceArea);
}

void TQPainterCanvas::MaskedStretchDraw(const TRect& dest, const TBitmap& source, const TBitmap& mask)
{
    if (Valid())
        DrawImage(dest, MaskedBitmapToQImage(source, mask), TRect{0, 0, source.Width(), source.Height()});
}

void TQPainterCanvas::FillRect(const TRect& area, TColor color)
{
    if (!Valid() || area.Width() <= 0 || area.Height() <= 0)
        return;
    QPainter painter(FTarget);
    painter.fillRect(ToQRect(area), QColor::fromRgb(ToQRgb(color)));
}

TBitmap TQPainterCanvas::CopyArea(const TRect& area) const
{
    // The bitmap always has the requested size, negative width or height clamped to 0; parts of
    // the area outside the target keep the new bitmap's initial pixels.
    TBitmap result(std::max(area.Width(), 0), std::max(area.Height(), 0), TPixelFormat::Bits24);
    if (!Valid())
        return result;  // all black: nothing is shown
    // Converting once to RGB32 gives one 32-bit word per pixel whatever the target's format.
    const QImage source = FTarget->convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < result.Height(); ++y) {
        const int sy = area.Top + y;
        if (sy < 0 || sy >= source.height())
            continue;
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
        uint8_t* out = result.ScanLine(y);
        for (int x = 0; x < result.Width(); ++x) {
            const int sx = area.Left + x;
            if (sx < 0 || sx >= source.width())
                continue;
            // Written blue, green, red, the order BitmapToQImage reads 24-bit rows in.
            out[3 * x] = uint8_t(qBlue(in[sx]));
            out[3 * x + 1] = uint8_t(qGreen(in[sx]));
            out[3 * x + 2] = uint8_t(qRed(in[sx]));
        }
    }
    return result;
}

// The global qualifier is needed: an unqualified Synchronize would call this member again.
void TMainThreadSynchronizer::Synchronize(const std::function<void()>& step)
{
    ::Synchronize(step);
}

void TMainThreadSynchronizer::RunPending()
{
    CheckSynchronize(0);
}
