/*
 * Draws each button glyph with QPainter shapes on a 16 by 16 logical grid and packs the drawings
 * into a QIcon. Render paints onto a transparent pixmap scaled by 1 or 2 and sets the pixmap's
 * device pixel ratio to match. Both renderings therefore report the same logical size, and Qt
 * picks the sharper one for the screen. A None glyph yields a null icon without drawing.
 */
#include "ButtonGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

namespace {

// Every coordinate below assumes this 0..16 grid, with its centre at 8,8.
constexpr int kGlyphSize = 16;

// A gear: eight teeth around a ring, a hole in the middle.
void DrawPreferences(QPainter& p)
{
    QPainterPath gear;
    const QPointF c(8, 8);
    // Each tooth is a 3.2 by 4 rectangle from 7.5 to 3.5 above the centre, turned in 45 degree
    // steps. It reaches from radius 3.5 out to 7.5 and overlaps the ring of radius 5.
    for (int i = 0; i < 8; ++i) {
        const qreal a = qDegreesToRadians(i * 45.0);
        QPainterPath tooth;
        tooth.addRect(QRectF(-1.6, -7.5, 3.2, 4));
        gear.addPath(QTransform().translate(c.x(), c.y()).rotateRadians(a).map(tooth));
    }
    gear.addEllipse(c, 5, 5);
    // With winding fill the overlapping teeth and ring count as filled and do not cancel.
    // simplified() then merges them into one outline before the hole of radius 2 is cut, so the
    // pen strokes only the outer edge and the hole.
    gear.setFillRule(Qt::WindingFill);
    QPainterPath hole;
    hole.addEllipse(c, 2, 2);
    p.setPen(QPen(QColor(0x2B, 0x3A, 0x4C), 0.8));
    p.setBrush(QColor(0x6E, 0x84, 0x9C));
    p.drawPath(gear.simplified().subtracted(hole));
}

// A blue disc with a white "i".
void DrawAbout(QPainter& p)
{
    p.setPen(QPen(QColor(0x10, 0x3E, 0x8C), 1));
    p.setBrush(QColor(0x2F, 0x6F, 0xD6));
    // The half-pixel coordinates put a 1-pixel pen on exactly one pixel row at scale 1.
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(7, 3.5, 2.2, 2.2));
    p.drawRect(QRectF(7, 6.8, 2.2, 5.7));
}

// A door left open and an arrow leaving through it.
void DrawExit(QPainter& p)
{
    p.setPen(QPen(QColor(0x5A, 0x36, 0x12), 1));
    p.setBrush(QColor(0xB0, 0x74, 0x38));
    // The door spans x 1.5 to 8.5. The arrow starts inside it at 7.5 and has its tip at 15.5.
    p.drawRect(QRectF(1.5, 1.5, 7, 13));
    p.setBrush(QColor(0xF2, 0xD2, 0x6B));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(6, 8, 1.6, 1.6));
    QPainterPath arrow;
    arrow.moveTo(7.5, 6.5);
    arrow.lineTo(11.5, 6.5);
    arrow.lineTo(11.5, 4);
    arrow.lineTo(15.5, 8);
    arrow.lineTo(11.5, 12);
    arrow.lineTo(11.5, 9.5);
    arrow.lineTo(7.5, 9.5);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(0x8C, 0x10, 0x10), 1));
    p.setBrush(QColor(0xE0, 0x2A, 0x2A));
    p.drawPath(arrow);
}

// A yellow folder.
void DrawBrowse(QPainter& p)
{
    const QColor edge(0x8A, 0x62, 0x0C);
    p.setPen(QPen(edge, 1));
    p.setBrush(QColor(0xE8, 0xB0, 0x30));
    QPainterPath back;
    back.moveTo(1.5, 3.5);
    back.lineTo(6, 3.5);
    back.lineTo(7.5, 5);
    back.lineTo(14.5, 5);
    back.lineTo(14.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    p.drawPath(back);
    // The front flap is drawn second, so it covers the lower part of the back shape. It slants up
    // from the bottom left to y 7.5.
    p.setBrush(QColor(0xFF, 0xD8, 0x5C));
    QPainterPath front;
    front.moveTo(1.5, 13.5);
    front.lineTo(3.5, 7.5);
    front.lineTo(15.5, 7.5);
    front.lineTo(14.5, 13.5);
    front.closeSubpath();
    p.drawPath(front);
}

// A green tick.
void DrawOk(QPainter& p)
{
    QPen pen(QColor(0x1A, 0x8C, 0x2E), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({{2.5, 8.5}, {6.5, 12.5}, {13.5, 3.5}}));
}

// A red cross.
void DrawCancel(QPainter& p)
{
    QPen pen(QColor(0xC8, 0x1E, 0x1E), 3, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
}

QPixmap Render(TButtonGlyph glyph, int scale)
{
    // At scale 2 the pixmap is 32 x 32 device pixels. The painter's scale lets the drawing code
    // stay in logical units.
    QPixmap pm(kGlyphSize * scale, kGlyphSize * scale);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    switch (glyph) {
    case TButtonGlyph::Preferences:
        DrawPreferences(p);
        break;
    case TButtonGlyph::About:
        DrawAbout(p);
        break;
    case TButtonGlyph::Exit:
        DrawExit(p);
        break;
    case TButtonGlyph::Browse:
        DrawBrowse(p);
        break;
    case TButtonGlyph::Ok:
        DrawOk(p);
        break;
    case TButtonGlyph::Cancel:
        DrawCancel(p);
        break;
    case TButtonGlyph::None:
        break;
    }
    // The painter is ended before the pixmap is changed and returned.
    p.end();
    // With ratio 2 the 32 x 32 pixmap reports a logical size of 16 x 16, matching the 1x
    // rendering.
    pm.setDevicePixelRatio(scale);
    return pm;
}

}  // namespace

QIcon ButtonGlyph(TButtonGlyph glyph)
{
    if (glyph == TButtonGlyph::None)
        return {};
    QIcon icon;
    icon.addPixmap(Render(glyph, 1));
    icon.addPixmap(Render(glyph, 2));
    return icon;
}
