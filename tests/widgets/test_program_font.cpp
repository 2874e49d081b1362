// The program font: Tahoma 8 pt where it can be had, captions fitted to their controls.
#include "ProgramFont.h"
#include "WindowChecks.h"

#include "TestPrint.h"
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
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

// A caption too wide for its control gets a smaller size until it fits; a short one
// later gets the control's own size back.
TEST(ProgramFont, CaptionsGetASizeThatFitsTheirControl)
{
    QWidget window;
    auto* check = new QCheckBox(&window);
    check->setGeometry(168, 32, 145, 17);
    auto* label = new QLabel(&window);
    label->setGeometry(8, 16, 70, 13);
    const int ownSize = QFontInfo(check->font()).pixelSize();

    struct Case {
        const char* Check;
        const char* Label;
        bool Reduced;  // the check box's caption needed a smaller size
    };
    const Case cases[] = {
        {"Animasi berulang tanpa batas", "Kecepatan (FPS)", true},
        {"Use LZW Compression", "Speed (FPS)", false},
        {"Animasi berulang tanpa batas", "Speed (FPS)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Check);
        check->setText(c.Check);
        label->setText(c.Label);
        FitCaptions(&window);
        for (const QWidget* w : std::initializer_list<const QWidget*>{check, label})
            EXPECT_LE(NeededCaptionWidth(w), CaptionRoom(w)) << CaptionOf(w).toStdString();
        EXPECT_EQ(QFontInfo(check->font()).pixelSize() < ownSize, c.Reduced);
        EXPECT_EQ(QFontInfo(check->font()).family(), QFontInfo(window.font()).family());
    }
}
