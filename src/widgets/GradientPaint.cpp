#include "GradientPaint.h"

#include <QColor>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

namespace {

// System colour indices that windows may name, with the palette role that
// plays the same part here.
struct TSysColorRole {
    int Index;
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
};

const TSysColorRole kSysColors[] = {
    {5, QPalette::Active, QPalette::Base},              // window background
    {8, QPalette::Active, QPalette::Text},              // window text
    {13, QPalette::Active, QPalette::Highlight},        // highlight
    {14, QPalette::Active, QPalette::HighlightedText},  // highlighted text
    {15, QPalette::Active, QPalette::Button},           // button face
    {16, QPalette::Active, QPalette::Dark},             // button shadow
    {17, QPalette::Disabled, QPalette::Text},           // grey text
    {18, QPalette::Active, QPalette::ButtonText},       // button text
    {20, QPalette::Active, QPalette::Light},            // button highlight
    {21, QPalette::Active, QPalette::Shadow},           // 3D dark shadow
    {22, QPalette::Active, QPalette::Midlight},         // 3D light
    {23, QPalette::Active, QPalette::ToolTipText},      // info text
    {24, QPalette::Active, QPalette::ToolTipBase},      // info background
};

}  // namespace

TColor ColorToRGB(TColor color)
{
    if (!IsSystemColor(color))
        return color;
    const int index = static_cast<int>(color & 0xFF);
    QPalette palette;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        palette = QGuiApplication::palette();
    for (const TSysColorRole& s : kSysColors)
        if (s.Index == index)
            return FromQColor(palette.color(s.Group, s.Role));
    return FromQColor(palette.color(QPalette::Active, QPalette::Window));
}

QColor ToQColor(TColor color)
{
    const TColor c = ColorToRGB(color);
    return QColor(ColorChannel(c, 0), ColorChannel(c, 8), ColorChannel(c, 16));
}

TColor FromQColor(const QColor& color)
{
    return static_cast<TColor>(color.red()) | (static_cast<TColor>(color.green()) << 8)
           | (static_cast<TColor>(color.blue()) << 16);
}

void DrawGradient(TColor start, TColor end, bool topToBottom, const QRect& rect, QPainter& canvas)
{
    // Width and height are the right and bottom edges: callers pass client
    // rectangles, which start at 0.
    const int w = rect.right() + 1;
    const int h = rect.bottom() + 1;
    const TColor from = ColorToRGB(start);
    const TColor to = ColorToRGB(end);
    QColor color;
    for (int i = 0; i <= 63; ++i) {
        color = ToQColor(BlendRGB(from, to, i));
        int left = 0, top = 0, right = w, bottom = h;
        if (topToBottom) {
            top = GradientBandStart(h, i);
            bottom = GradientBandStart(h, i + 1);
        } else {
            left = GradientBandStart(w, i);
            right = GradientBandStart(w, i + 1);
        }
        if (right > left && bottom > top)
            canvas.fillRect(QRect(left, top, right - left, bottom - top), color);
    }
    canvas.setPen(QPen(color, 0));
    canvas.setBrush(QBrush(color, Qt::SolidPattern));
}
