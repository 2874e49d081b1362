#pragma once
// The program's push button: a face running from kGradientLight at the top to
// kGradientDark at the bottom, a glyph picture before the caption, and a black
// shadow along its right and bottom edges. The windows share it.
#include "ButtonGlyphs.h"

#include <QPushButton>

class TGradientButton : public QPushButton {
    Q_OBJECT
public:
    explicit TGradientButton(QWidget* parent = nullptr, TButtonGlyph glyph = TButtonGlyph::None);

    TButtonGlyph Glyph() const { return FGlyph; }
    void SetGlyph(TButtonGlyph glyph);

    // Glyph, caption and margins, nothing else: a caption fits when this width does.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kShadowWidth = 1;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TButtonGlyph FGlyph = TButtonGlyph::None;
};
