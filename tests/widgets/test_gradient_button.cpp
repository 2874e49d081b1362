// The program's push button: glyph and caption on the gradient face with its shadow.
#include "ButtonGlyphs.h"
#include "Colors.h"
#include "GradientButton.h"
#include "GradientPaint.h"
#include "WindowChecks.h"

#include "TestPrint.h"
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Pairs each glyph with the caption its button carries; the ampersand marks the mnemonic letter,
// as in a real button's text.
struct TGlyphCase {
    TButtonGlyph Glyph;
    const char* Caption;
};
// Six cases, used both to find each glyph on its own button and to check that none of the other
// five shows up there.
const TGlyphCase kGlyphs[] = {
    {TButtonGlyph::Preferences, "&Preferences"},
    {TButtonGlyph::About, "&About"},
    {TButtonGlyph::Exit, "E&xit"},
    {TButtonGlyph::Browse, "&Browse"},
    {TButtonGlyph::Ok, "&OK"},
    {TButtonGlyph::Cancel, "&Cancel"},
};

::testing::AssertionResult Near(const QColor& seen, TColor expected, int tolerance = 6)
{
    // Compares red, green and blue separately, each within the tolerance. With the default of 6,
    // an expected red of 100 passes when 104 is seen and fails at 107.
    const QColor e = ToQColor(expected);
    if (qAbs(seen.red() - e.red()) <= tolerance && qAbs(seen.green() - e.green()) <= tolerance
        && qAbs(seen.blue() - e.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "saw " << seen.name().toStdString() << ", expected about " << e.name().toStdString();
}

// Builds a parentless button of 100 by 23 pixels and renders it with grab, so no window has to be
// shown on screen.
QImage Grab(TButtonGlyph glyph, const char* caption)
{
    TGradientButton button(nullptr, glyph);
    button.setText(caption);
    button.resize(100, 23);
    return button.grab().toImage();
}

}  // namespace

TEST(GradientButton, GlyphOnAGradientFaceWithABlackShadow)
{
    for (const TGlyphCase& c : kGlyphs) {
        SCOPED_TRACE(c.Caption);
        const QImage shown = Grab(c.Glyph, c.Caption);
        const QImage glyph = ButtonGlyph(c.Glyph).pixmap(16).toImage();
        // The 16-pixel glyph must appear somewhere in the rendered button, wherever the layout
        // puts it.
        EXPECT_TRUE(FindPicture(shown, glyph).has_value());
        // The face, in a column right of the caption: light at the top, dark at the bottom.
        const int x = 100 - TGradientButton::kShadowWidth - 4;
        // Row 2 lies near the top of the face and row 23 - kShadowWidth - 3 just above the bottom
        // shadow. The tolerance allows for the gradient still moving between band and pixel.
        EXPECT_TRUE(Near(shown.pixelColor(x, 2), kGradientLight));
        EXPECT_TRUE(Near(shown.pixelColor(x, 23 - TGradientButton::kShadowWidth - 3), kGradientDark));
        // The shadow along the right and bottom edges.
        EXPECT_EQ(shown.pixelColor(99, 12), QColor(Qt::black));
        EXPECT_EQ(shown.pixelColor(50, 22), QColor(Qt::black));
        // Column 98 not being black keeps the right-hand shadow at row 12 to the last column only.
        EXPECT_NE(shown.pixelColor(98, 12), QColor(Qt::black));
    }
}

TEST(GradientButton, EachGlyphIsAPictureOfItsOwn)
{
    for (const TGlyphCase& shown : kGlyphs) {
        const QImage button = Grab(shown.Glyph, shown.Caption);
        for (const TGlyphCase& other : kGlyphs) {
            if (other.Glyph == shown.Glyph)
                continue;
            // Every other glyph must be absent from this button, so no two glyphs are alike enough
            // to be mistaken for one another.
            EXPECT_FALSE(FindPicture(button, ButtonGlyph(other.Glyph).pixmap(16).toImage()).has_value())
                << other.Caption << " on " << shown.Caption;
        }
    }
}
