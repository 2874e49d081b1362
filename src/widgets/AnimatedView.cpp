#include "AnimatedView.h"

#include <QPaintEvent>
#include <QPainter>

#include "ComposeLimits.h"

TAnimatedView::TAnimatedView(QWidget* parent)
    : QWidget(parent)
{
}

TAnimatedView::~TAnimatedView()
{
    Release();
}

void TAnimatedView::Release()
{
    if (!FPicture)
        return;
    // The painter thread may still raise changes and run steps on the main thread: stop it (which
    // runs its pending steps) before the document goes.
    FPicture->OnChange = nullptr;
    FPicture->PaintStop();
    FPicture.reset();
    update();
}

void TAnimatedView::SetPicture(std::unique_ptr<TGIFImage> picture)
{
    Release();
    FPicture = std::move(picture);
    if (FPicture) {
        FPicture->PainterSynchronizer = &FSynchronizer;
        // Painting direct would leave the painter a canvas that lives only during one paint
        // event; the view repaints from the composite bitmap instead.
        TDrawFlags flags = FPicture->DrawFlags() & TDrawFlags(~DrawFlag(TDrawFlag::PaintDirect));
        // Playing composes on a bitmap of the logical screen's size: a screen beyond the limit
        // (a few bytes of a file can announce 65535 x 65535) shows its first frame, still.
        if (!ComposedScreenFits(FPicture->GetWidth(), FPicture->GetHeight()))
            flags &= TDrawFlags(~DrawFlag(TDrawFlag::Animate));
        FPicture->SetDrawFlags(flags);
        // Called whenever the painter changes the composite bitmap, possibly on its own thread:
        // the repaint is queued to the main thread (and dropped if the view is gone by then).
        FPicture->OnChange = [this](const void*) {
            QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
        };
    }
    updateGeometry();
    update();
}

void TAnimatedView::SetStretch(bool value)
{
    if (FStretch == value)
        return;
    FStretch = value;
    update();
}

QRect TAnimatedView::PictureRect() const
{
    if (!FPicture || FPicture->GetEmpty())
        return QRect();
    if (FStretch)
        return rect();
    const QSize size(FPicture->GetWidth(), FPicture->GetHeight());
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

QSize TAnimatedView::sizeHint() const
{
    if (!FPicture || FPicture->GetEmpty())
        return QWidget::sizeHint();
    return QSize(FPicture->GetWidth(), FPicture->GetHeight());
}

void TAnimatedView::paintEvent(QPaintEvent*)
{
    if (FBacking.size() != size())
        FBacking = QImage(size(), QImage::Format_RGB32);
    FBacking.fill(palette().color(backgroundRole()));
    const QRect area = PictureRect();
    if (FPicture && !area.isEmpty()) {
        TQPainterCanvas canvas(FBacking);
        // The first call starts the play and waits for its first frame; later calls (this repaint
        // among them) only stretch the composite bitmap again, so the animation goes on.
        FPicture->Draw(canvas, TRect{area.left(), area.top(), area.right() + 1, area.bottom() + 1});
    }
    QPainter(this).drawImage(0, 0, FBacking);
}
