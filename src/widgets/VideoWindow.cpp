#include "VideoWindow.h"

#include "CameraPipeline.h"

#include <QMetaObject>
#include <QPainter>
#include <QRegion>

TVideoWindow::TVideoWindow(QWidget* parent)
    : QWidget(parent)
    , FRepaintPending(std::make_shared<std::atomic_bool>(false))
{
    setObjectName("vWnd");
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
}

TVideoWindow::~TVideoWindow()
{
    SetPipeline(nullptr);
}

void TVideoWindow::SetPipeline(TCameraPipeline* pipeline)
{
    if (TCameraPipeline* old = Pipeline())
        old->SetPictureListener(nullptr);
    FPipeline = pipeline;
    FAlive = pipeline ? pipeline->AliveToken() : std::weak_ptr<void>();
    if (FPipeline) {
        // The listener runs on a streaming thread. Detaching (above, or in the destructor) waits
        // for a running call, so `this` is alive inside it; a queued call whose context object
        // has been destroyed is dropped by Qt.
        auto pending = FRepaintPending;
        FPipeline->SetPictureListener([this, pending] {
            // Coalesce: one queued repaint at a time, however fast pictures come.
            if (pending->exchange(true))
                return;
            QMetaObject::invokeMethod(
                this,
                [this, pending] {
                    pending->store(false);
                    update();
                },
                Qt::QueuedConnection);
        });
    }
    update();
}

void TVideoWindow::SetNotice(const QString& text)
{
    FNotice = text;
    update();
}

void TVideoWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!FNotice.isEmpty()) {
        painter.fillRect(rect(), Qt::black);
        painter.setPen(Qt::white);
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, FNotice);
        return;
    }
    TCameraPipeline* pipeline = Pipeline();
    TCapturedPicture latest;
    if (!pipeline || !pipeline->CopyLatestPicture(latest) || latest.IsEmpty()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    const QRect target = PictureRect(QSize(latest.Width, latest.Height));
    // Black around the picture where the widget's shape differs from the picture's.
    const QRegion around = QRegion(rect()).subtracted(target);
    for (const QRect& r : around)
        painter.fillRect(r, Qt::black);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, PictureImage(latest));
}

QRect TVideoWindow::PictureRect(const QSize& picture) const
{
    if (picture.isEmpty())
        return rect();
    const QSize shown = picture.scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

QImage PictureImage(const TCapturedPicture& picture)
{
    if (picture.IsEmpty())
        return {};
    return QImage(picture.Pixels.data(), picture.Width, picture.Height, picture.Stride,
                  QImage::Format_RGB888);
}
