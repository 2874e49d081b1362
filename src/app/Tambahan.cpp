/*
 * Converts between the packed TColor layout and QColor, resolving flagged system colours through
 * the application palette, and builds the gradient, version text and folder dialog on top of that.
 * ToQColor and DrawGradient both pass colours through ColorToRGB before splitting them into
 * channels, so BlendRGB only ever sees plain RGB. DrawGradient cuts the rectangle into 64 bands
 * whose edges come from MulDivRound and whose colours come from BlendRGB steps 0 to 63.
 */
#include "Tambahan.h"

#include "MessageService.h"

#include <QColor>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>

#ifndef PICTOVA_VERSION
#define PICTOVA_VERSION ""
#endif

namespace {

// System colour indices that windows may name, with the palette role that
// plays the same part here.
struct TSysColorRole {
    int Index;
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
};

// An index not listed here falls back to the palette's Window colour in ColorToRGB.
const TSysColorRole KSysColors[] = {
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

int Channel(TColor c, int shift)
{
    // Example: for 0x00ECCE94, shift 8 gives 0xCE, which is 206.
    return static_cast<int>((c >> shift) & 0xFF);
}

// Multiply then divide in 64 bits, rounding half away from zero.
int MulDivRound(int a, int b, int c)
{
    // The 64-bit product keeps w*i from overflowing int; with c = 63 half is 31, so
    // MulDivRound(100, 1, 63) = 131/63 = 2 and MulDivRound(100, 2, 63) = 231/63 = 3.
    const long long p = static_cast<long long>(a) * b;
    const long long q = (p >= 0 ? p + c / 2 : p - c / 2) / c;
    return static_cast<int>(q);
}

}  // namespace

TColor ColorToRGB(TColor color)
{
    if ((color & 0x80000000u) == 0)
        return color;
    // Only the low byte selects the system colour; bits 8 to 30 are ignored.
    const int index = static_cast<int>(color & 0xFF);
    QPalette palette;
    // With no QGuiApplication the lookup still answers, from a default-constructed QPalette.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        palette = QGuiApplication::palette();
    for (const TSysColorRole& s : KSysColors)
        if (s.Index == index)
            return FromQColor(palette.color(s.Group, s.Role));
    return FromQColor(palette.color(QPalette::Active, QPalette::Window));
}

QColor ToQColor(TColor color)
{
    const TColor c = ColorToRGB(color);
    return QColor(Channel(c, 0), Channel(c, 8), Channel(c, 16));
}

TColor FromQColor(const QColor& color)
{
    // Alpha is dropped and the highest byte is always 0, so the result never reads as a system
    // colour.
    return static_cast<TColor>(color.red()) | (static_cast<TColor>(color.green()) << 8)
           | (static_cast<TColor>(color.blue()) << 16);
}

QString FormatAppVer(const QString& version)
{
    static const QRegularExpression re(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?(?:\\.(\\d+))?$"));
    const QRegularExpressionMatch m = re.match(version.trimmed());
    if (!m.hasMatch())
        return QStringLiteral("0.0.0.0");
    QStringList parts;
    for (int i = 1; i <= 4; ++i) {
        bool ok = false;
        const int v = m.captured(i).toInt(&ok);
        // Each part is a 16-bit half of the version words.
        parts.append(QString::number(ok && v >= 0 && v <= 65535 ? v : 0));
    }
    return parts.join(u'.');
}

QString GetAppVer()
{
    return FormatAppVer(QStringLiteral(PICTOVA_VERSION));
}

bool IsWindowsXpOrHigher()
{
    return true;
}

TColor BlendRGB(TColor start, TColor end, int step)
{
    TColor result = 0;
    for (int shift : {0, 8, 16}) {
        const int s = Channel(start, shift);
        const int e = Channel(end, shift);
        // Example: start 148, end 212, step 31 gives 148 + 64*31/63 = 148 + 31 = 179; for a
        // falling channel the negative product truncates toward start.
        const int v = s + (e - s) * step / 63;  // C++ division truncates toward zero
        result |= static_cast<TColor>(v & 0xFF) << shift;
    }
    return result;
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
    // Example: with h = 126, band i covers rows 2i and 2i+1, so band 63 (rows 126 and 127) lies
    // below the rectangle.
    for (int i = 0; i <= 63; ++i) {
        color = ToQColor(BlendRGB(from, to, i));
        int left = 0, top = 0, right = w, bottom = h;
        if (topToBottom) {
            top = MulDivRound(h, i, 63);
            bottom = MulDivRound(h, i + 1, 63);
        } else {
            left = MulDivRound(w, i, 63);
            right = MulDivRound(w, i + 1, 63);
        }
        // Bands can be empty when the side is under 63 pixels: with w = 10, bands 0 and 1 both
        // have their left and right edges at 0.
        if (right > left && bottom > top)
            canvas.fillRect(QRect(left, top, right - left, bottom - top), color);
    }
    // color here is BlendRGB step 63, which is exactly `end`.
    canvas.setPen(QPen(color, 0));
    canvas.setBrush(QBrush(color, Qt::SolidPattern));
}

QString BrowseDialog(const QString& title, int flags)
{
    Q_UNUSED(flags);
    QString dir = FolderDialog(nullptr, title);
    // "/home/a//" becomes "/home/a"; a lone "/" and an empty result from a cancelled dialog are
    // kept.
    while (dir.size() > 1 && dir.endsWith(u'/'))
        dir.chop(1);
    return dir;
}
