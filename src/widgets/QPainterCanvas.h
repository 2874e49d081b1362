// The painter's canvas and synchroniser on the Qt side (see src/gif/GIFPainter.h): drawing goes
// into a QImage, and painter steps run on the main thread.
#pragma once

#include <QImage>

#include "GIFBitmap.h"
#include "GIFPainter.h"

// A TBitmap as a QImage (RGB32); every pixel format of TBitmap is read through its own layout.
QImage BitmapToQImage(const TBitmap& bitmap);
// Like BitmapToQImage, but ARGB32 with the pixels where Mask (1-bit, the bitmap's size) has a set
// bit fully transparent.
QImage MaskedBitmapToQImage(const TBitmap& bitmap, const TBitmap& mask);

// A canvas over a QImage the caller owns. A widget draws through it into its backing picture, so
// that CopyArea can read back what lies under a rectangle (a widget itself cannot be read).
class TQPainterCanvas : public TPainterCanvas {
public:
    explicit TQPainterCanvas(QImage& target)
        : FTarget(&target)
    {
    }
    using TPainterCanvas::StretchDraw;
    void StretchDraw(const TRect& dest, const TBitmap& source, const TRect& sourceArea) override;
    void MaskedStretchDraw(const TRect& dest, const TBitmap& source, const TBitmap& mask) override;
    void FillRect(const TRect& area, TColor color) override;
    TBitmap CopyArea(const TRect& area) const override;
    bool Valid() const override { return FTarget && !FTarget->isNull(); }
    // The surface is gone: drawing does nothing and Valid() is false from now on.
    void Invalidate() { FTarget = nullptr; }

private:
    void DrawImage(const TRect& dest, const QImage& source, const TRect& sourceArea);
    QImage* FTarget;
};

// Runs painter steps on the main thread (Synchronize) and lets a waiting main thread run the
// steps painter threads wait for (CheckSynchronize).
class TMainThreadSynchronizer : public TPainterSynchronizer {
public:
    void Synchronize(const std::function<void()>& step) override;
    void RunPending() override;
};
