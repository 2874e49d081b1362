#include "QPainterCanvas.h"

#include <QPainter>

#include "Synchronize.h"

namespace {

QRect ToQRect(const TRect& Rect)
{
    return QRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
}

QRgb ToQRgb(TColor Color)
{
    const TGIFColor c = Color2RGB(Color);
    return qRgb(c.Red, c.Green, c.Blue);
}

bool MaskFits(const TBitmap& Source, const TBitmap& Mask)
{
    return Mask.Width() == Source.Width() && Mask.Height() == Source.Height() && Mask.PixelFormat() == pf1bit;
}

}  // namespace

QImage BitmapToQImage(const TBitmap& Bitmap)
{
    QImage image(Bitmap.Width(), Bitmap.Height(), QImage::Format_RGB32);
    for (int y = 0; y < Bitmap.Height(); ++y) {
        const uint8_t* row = Bitmap.ScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        switch (Bitmap.PixelFormat()) {
        case pf24bit:  // blue, green, red
            for (int x = 0; x < Bitmap.Width(); ++x)
                out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
            break;
        case pf32bit:
        case pfDevice:  // blue, green, red, 0
            for (int x = 0; x < Bitmap.Width(); ++x)
                out[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
            break;
        default:  // indexed and 15/16-bit: the bitmap knows its palette and bit layout
            for (int x = 0; x < Bitmap.Width(); ++x)
                out[x] = ToQRgb(Bitmap.GetPixel(x, y));
            break;
        }
    }
    return image;
}

QImage MaskedBitmapToQImage(const TBitmap& Bitmap, const TBitmap& Mask)
{
    QImage image = BitmapToQImage(Bitmap).convertToFormat(QImage::Format_ARGB32);
    if (!MaskFits(Bitmap, Mask))
        return image;
    for (int y = 0; y < Bitmap.Height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < Bitmap.Width(); ++x)
            if (Mask.GetIndex(x, y) != 0)
                out[x] = qRgba(0, 0, 0, 0);
    }
    return image;
}

void TQPainterCanvas::DrawImage(const TRect& Dest, const QImage& Source, const TRect& SourceArea)
{
    if (!Valid() || Dest.Width() <= 0 || Dest.Height() <= 0 || SourceArea.Width() <= 0
        || SourceArea.Height() <= 0)
        return;
    QPainter painter(FTarget);
    // Nearest pixel, as the painter's own bitmap canvas: pixel art stays sharp when stretched.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(ToQRect(Dest), Source, ToQRect(SourceArea));
}

void TQPainterCanvas::StretchDraw(const TRect& Dest, const TBitmap& Source, const TRect& SourceArea)
{
    if (Valid())
        DrawImage(Dest, BitmapToQImage(Source), SourceArea);
}

void TQPainterCanvas::MaskedStretchDraw(const TRect& Dest, const TBitmap& Source, const TBitmap& Mask)
{
    if (Valid())
        DrawImage(Dest, MaskedBitmapToQImage(Source, Mask), TRect{0, 0, Source.Width(), Source.Height()});
}

void TQPainterCanvas::FillRect(const TRect& Area, TColor Color)
{
    if (!Valid() || Area.Width() <= 0 || Area.Height() <= 0)
        return;
    QPainter painter(FTarget);
    painter.fillRect(ToQRect(Area), QColor::fromRgb(ToQRgb(Color)));
}

TBitmap TQPainterCanvas::CopyArea(const TRect& Area) const
{
    TBitmap result(std::max(Area.Width(), 0), std::max(Area.Height(), 0), pf24bit);
    if (!Valid())
        return result;  // all black: nothing is shown
    const QImage source = FTarget->convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < result.Height(); ++y) {
        const int sy = Area.Top + y;
        if (sy < 0 || sy >= source.height())
            continue;
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
        uint8_t* out = result.ScanLine(y);
        for (int x = 0; x < result.Width(); ++x) {
            const int sx = Area.Left + x;
            if (sx < 0 || sx >= source.width())
                continue;
            out[3 * x] = uint8_t(qBlue(in[sx]));
            out[3 * x + 1] = uint8_t(qGreen(in[sx]));
            out[3 * x + 2] = uint8_t(qRed(in[sx]));
        }
    }
    return result;
}

void TMainThreadSynchronizer::Synchronize(const std::function<void()>& Step)
{
    ::Synchronize(Step);
}

void TMainThreadSynchronizer::RunPending()
{
    CheckSynchronize(0);
}
