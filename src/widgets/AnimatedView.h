// The animated picture view: shows a GIF document through the document's own Draw, which plays
// an animation on a painter thread and composes it into the document's composite bitmap.
#pragma once

#include <QWidget>
#include <memory>

#include "GIFImage.h"
#include "QPainterCanvas.h"

class TAnimatedView : public QWidget {
    Q_OBJECT
public:
    explicit TAnimatedView(QWidget* parent = nullptr);
    ~TAnimatedView() override;

    // Shows Picture (may be null). The document shown so far has its painter stopped, and is
    // destroyed only after that.
    void SetPicture(std::unique_ptr<TGIFImage> picture);
    // Stops the painter and drops the document; the view shows its background.
    void Release();
    TGIFImage* Picture() const { return FPicture.get(); }

    // Off (default): the picture at its own size, centred. On: stretched over the whole view.
    void SetStretch(bool value);
    bool Stretch() const { return FStretch; }

    // Where the picture lies in the view.
    QRect PictureRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<TGIFImage> FPicture;
    TMainThreadSynchronizer FSynchronizer;  // outlives every document the view holds
    QImage FBacking;  // what the view shows; the canvas reads back what lies under the picture
    bool FStretch = false;
};
