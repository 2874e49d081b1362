// Painting the program's gradient and resolving system colours.
#include "GradientBox.h"
#include "GradientPaint.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <gtest/gtest.h>

TEST(Colours, GradientBands)
{
    QImage img(630, 4, QImage::Format_RGB32);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        DrawGradient(kGradientDark, kGradientLight, false, img.rect(), p);
        // The painter keeps the last band's colour: the end colour.
        EXPECT_EQ(p.brush().color(), ToQColor(kGradientLight));
    }
    // 630 pixels / 63 = bands of 10; step 62 ends at the right edge.
    for (int x = 0; x < 630; ++x) {
        const QColor expected = ToQColor(BlendRGB(kGradientDark, kGradientLight, x / 10));
        ASSERT_EQ(img.pixelColor(x, 0), expected) << "x=" << x;
        ASSERT_EQ(img.pixelColor(x, 3), expected) << "x=" << x;
    }
    EXPECT_NE(img.pixelColor(629, 0), ToQColor(kGradientLight));

    // Top to bottom, with rounding: 100 rows give band edges at 100*i/63 rounded.
    QImage tall(3, 100, QImage::Format_RGB32);
    QPainter p(&tall);
    DrawGradient(kGradientDark, kGradientLight, true, tall.rect(), p);
    p.end();
    for (int i = 0; i < 63; ++i) {
        const int top = (100 * i + 31) / 63;
        EXPECT_EQ(tall.pixelColor(1, top), ToQColor(BlendRGB(kGradientDark, kGradientLight, i))) << i;
    }
}

TEST(Colours, SystemColourComesFromThePalette)
{
    const TColor buttonFace = 0xFF00000F;
    EXPECT_EQ(ColorToRGB(buttonFace), FromQColor(QPalette().color(QPalette::Active, QPalette::Button)));
    EXPECT_EQ(ColorToRGB(0x8000000D), FromQColor(QPalette().color(QPalette::Active, QPalette::Highlight)));
    EXPECT_EQ(ColorToRGB(kGradientDark), kGradientDark);
}

TEST(Colours, GradientBoxPaintsItsClientArea)
{
    for (bool topToBottom : {false, true}) {
        TGradientBox box(nullptr, topToBottom);
        box.resize(126, 63);
        const QImage img = box.grab().toImage();
        // Step 62's band ends at the far edge; the first band starts at 0.
        EXPECT_EQ(img.pixelColor(0, 0), ToQColor(kGradientDark));
        EXPECT_EQ(img.pixelColor(125, 62), ToQColor(BlendRGB(kGradientDark, kGradientLight, 62)));
        const QColor mid = topToBottom ? img.pixelColor(0, 31) : img.pixelColor(63, 0);
        EXPECT_EQ(mid, ToQColor(BlendRGB(kGradientDark, kGradientLight, 31))) << topToBottom;
    }
}
