#pragma once
// The live preview (object name "vWnd"). Paints the pipeline's latest picture scaled to fit
// the widget, keeping its aspect ratio and centred on black; repaints when a streaming thread
// reports a new picture. Only the view is scaled: the pipeline's pictures keep their size.
#include "CapturedPicture.h"

#include <QImage>
#include <QWidget>

#include <atomic>
#include <memory>

class TCameraPipeline;

class TVideoWindow : public QWidget {
    Q_OBJECT
public:
    explicit TVideoWindow(QWidget* parent = nullptr);
    ~TVideoWindow() override;

    // Shows the pictures of that pipeline (nullptr: black). The pipeline may be destroyed
    // before the widget; the widget then shows black.
    void SetPipeline(TCameraPipeline* pipeline);
    TCameraPipeline* Pipeline() const { return FAlive.expired() ? nullptr : FPipeline; }

    // A text shown on black instead of any picture (empty: the pictures again). Used while the
    // camera is gone, so that its last picture is not taken for a live one.
    void SetNotice(const QString& text);
    QString Notice() const { return FNotice; }

    // Where a picture of that size is shown: as large as fits the widget without changing
    // its aspect ratio, centred.
    QRect PictureRect(const QSize& picture) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PictureArrived();  // any thread

    TCameraPipeline* FPipeline = nullptr;
    std::weak_ptr<void> FAlive;  // expires with FPipeline
    std::shared_ptr<std::atomic_bool> FRepaintPending;
    QString FNotice;
};

// The picture as a QImage that shares its pixels: valid while `picture` lives unchanged.
QImage PictureImage(const TCapturedPicture& picture);
