/*
 * Paints a push button entirely by itself. It draws a black shadow right and below, a vertical
 * gradient face that lightens under the mouse and flips when pressed, and a border that marks the
 * default button. Glyph and caption are centred on the face, with a dotted frame on focus.
 * sizeHint measures with the same constants that paintEvent lays out with, and minimumSizeHint
 * returns it, so a layout does not shrink the button below its content.
 */
#include "GradientButton.h"

#include "Colors.h"
#include "GradientPaint.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStyle>

namespace {

constexpr int kBorder = 1;
constexpr int kPadding = 4;  // between the border and the glyph or caption
constexpr int kGap = 4;      // between glyph and caption
constexpr int kMinHeight = 23;

const QColor kBorderColour(0x5D, 0x8F, 0xC7);
const QColor kDefaultBorderColour(0x1F, 0x4F, 0x8F);
const QColor kCaptionColour(0x0A, 0x2B, 0x52);
const QColor kDisabledFace(0xE4, 0xEE, 0xF9);
const QColor kDisabledBorder(0xA9, 0xC3, 0xDF);
// Dark enough to read on the disabled face (about 5.8:1): a recording locks the settings,
// it does not hide them.
const QColor kDisabledCaption(0x4A, 0x5E, 0x75);

// (0x40, 0x80, 0xC0) becomes (0x9F, 0xBF, 0xDF): (64 + 255) / 2 = 159, (128 + 255) / 2 = 191, (192
// + 255) / 2 = 223.
QColor Lighter(const QColor& c)
{
    // Half way to white: the face under the mouse.
    return QColor((c.red() + 255) / 2, (c.green() + 255) / 2, (c.blue() + 255) / 2);
}

}  // namespace

TGradientButton::TGradientButton(QWidget* parent, TButtonGlyph glyph)
    : QPushButton(parent)
{
    // Hover events repaint the button when the mouse enters or leaves, which the underMouse()
    // check in paintEvent needs.
    setAttribute(Qt::WA_Hover);
    SetGlyph(glyph);
}

void TGradientButton::SetGlyph(TButtonGlyph glyph)
{
    FGlyph = glyph;
    setIcon(ButtonGlyph(glyph));
}

QSize TGradientButton::sizeHint() const
{
    // Polishing first means the font and icon size applied by the style are the ones measured.
    ensurePolished();
    const QSize caption = fontMetrics().size(Qt::TextShowMnemonic, text());
    const bool hasIcon = !icon().isNull();
    const bool hasText = !text().isEmpty();
    // The gap counts only when there are both an icon and a caption. A 16-pixel icon with a
    // 40-pixel caption gives 2 * (1 + 4) + 16 + 4 + 40 = 70, plus kShadowWidth.
    const int content = (hasIcon ? iconSize().width() : 0) + (hasIcon && hasText ? kGap : 0)
                        + (hasText ? caption.width() : 0);
    const int contentHeight = qMax(hasIcon ? iconSize().height() : 0, caption.height());
    // The height is the content plus the border and 2 pixels on each side, plus the shadow, and
    // never less than kMinHeight (23).
    return {2 * (kBorder + kPadding) + content + kShadowWidth,
            qMax(kMinHeight, contentHeight + 2 * (kBorder + 2) + kShadowWidth)};
}

QSize TGradientButton::minimumSizeHint() const
{
    return sizeHint();
}

void TGradientButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool enabled = isEnabled();
    // A checked button is drawn as pressed.
    const bool down = isDown() || isChecked();
    // The face leaves kShadowWidth at the right and bottom for the shadow.
    const QRect face = rect().adjusted(0, 0, -kShadowWidth, -kShadowWidth);

    // The shadow: the face's outline moved one pixel down and right.
    p.fillRect(QRect(face.left() + kShadowWidth, face.bottom() + 1, face.width(), kShadowWidth), Qt::black);
    p.fillRect(QRect(face.right() + 1, face.top() + kShadowWidth, kShadowWidth, face.height()), Qt::black);

    const QRect inside = face.adjusted(kBorder, kBorder, -kBorder, -kBorder);
    if (enabled) {
        QColor light = ToQColor(kGradientLight);
        QColor dark = ToQColor(kGradientDark);
        if (underMouse() && !down) {
            light = Lighter(light);
            dark = Lighter(dark);
        }
        QLinearGradient g(inside.topLeft(), inside.bottomLeft());
        // The colours swap while the button is pressed, so the face looks sunk. It is not
        // lightened then, even under the mouse.
        g.setColorAt(0, down ? dark : light);
        g.setColorAt(1, down ? light : dark);
        p.fillRect(inside, g);
    } else {
        p.fillRect(inside, kDisabledFace);
    }
    // An auto-default button that has focus also gets the dark default border.
    const bool isDefaultNow = isDefault() || (autoDefault() && hasFocus());
    p.setPen(!enabled ? kDisabledBorder : isDefaultNow ? kDefaultBorderColour : kBorderColour);
    p.setBrush(Qt::NoBrush);
    // A 1-pixel pen draws one pixel beyond the rectangle's right and bottom, hence the -1 to keep
    // the border inside the face.
    p.drawRect(face.adjusted(0, 0, -1, -1));

    // Glyph and caption, centred together; kept to the left margin when they are wider.
    const bool hasIcon = !icon().isNull();
    const bool hasText = !text().isEmpty();
    const QSize iconSz = hasIcon ? iconSize() : QSize();
    const int captionWidth = hasText ? fontMetrics().size(Qt::TextShowMnemonic, text()).width() : 0;
    const int content = iconSz.width() + (hasIcon && hasText ? kGap : 0) + captionWidth;
    // When pressed, the content moves one pixel down and right, along with the face's flipped
    // gradient.
    const QRect area = inside.adjusted(kPadding, 0, -kPadding, 0).translated(down ? 1 : 0, down ? 1 : 0);
    // When the content is wider than the area, qMax keeps it at the left margin instead of letting
    // it start left of it.
    int x = area.left() + qMax(0, (area.width() - content) / 2);
    if (hasIcon) {
        const QRect iconRect(x, area.top() + (area.height() - iconSz.height()) / 2, iconSz.width(),
                             iconSz.height());
        icon().paint(&p, iconRect, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
        x += iconSz.width() + (hasText ? kGap : 0);
    }
    if (hasText) {
        int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
        // Whether the mnemonic is underlined follows the style. The measurement always uses
        // TextShowMnemonic, so an "&" never adds width.
        flags |= style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, this) ? Qt::TextShowMnemonic
                                                                                 : Qt::TextHideMnemonic;
        p.setPen(enabled ? kCaptionColour : kDisabledCaption);
        p.drawText(QRect(x, area.top(), area.right() - x + 1, area.height()), flags, text());
    }
    if (hasFocus()) {
        p.setPen(QPen(kCaptionColour, 1, Qt::DotLine));
        // The focus frame lies one pixel inside the border. The -2 allows for the same pen
        // overhang.
        p.drawRect(inside.adjusted(1, 1, -2, -2));
    }
}
