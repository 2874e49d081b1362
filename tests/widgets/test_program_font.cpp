// The program font: Tahoma 8 pt where it can be had, bold that reads as bold.
#include "ProgramFont.h"
#include "WindowChecks.h"

#include "TestPrint.h"
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <gtest/gtest.h>

TEST(ProgramFont, TahomaEightPointWhereItIsAvailable)
{
    if (!QFontDatabase::families().contains("Tahoma") && !QFile::exists("/usr/share/wine/fonts/tahoma.ttf"))
        GTEST_SKIP() << "no Tahoma on this machine (Debian package fonts-wine)";
    EXPECT_EQ(QFontInfo(ProgramFont()).family(), "Tahoma");
    EXPECT_EQ(ProgramFont().pointSize(), 8);
    // The program's windows get it from the application (SetUpApplication, test main).
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), "Tahoma");
    QFont bold = ProgramFont();
    bold.setBold(true);
    EXPECT_EQ(QFontInfo(bold).family(), "Tahoma");
    EXPECT_TRUE(QFontInfo(bold).bold());
}

// Bold captions (the status line, group titles, the camera prompt) must read as bold:
// the same text in the bold program font carries clearly more ink.
TEST(ProgramFont, BoldReadsAsBold)
{
    const auto ink = [](bool bold) {
        QFont font = ProgramFont();
        font.setBold(bold);
        QImage img(200, 20, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(img.rect(), Qt::AlignLeft | Qt::AlignVCenter, "Select webcam Ready");
        p.end();
        int sum = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                sum += 255 - qGray(img.pixel(x, y));
        return sum;
    };
    const int regular = ink(false);
    const int bold = ink(true);
    EXPECT_GT(bold, regular * 5 / 4) << "regular " << regular << ", bold " << bold;
}
