#include "ProgramFont.h"

#include <QFontDatabase>

namespace {

const QString kTahoma = QStringLiteral("Tahoma");
constexpr int kPointSize = 8;

bool Installed(const QString& family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

// Debian's fonts-wine puts a Tahoma with the original's metrics where fontconfig
// does not look; the program loads it from there. Only the regular face: the
// package's bold face draws strokes no heavier than the regular one at the sizes
// the windows use, while the bold Qt derives from the regular face reads as bold.
bool LoadTahoma()
{
    static const bool loaded = [] {
        if (Installed(kTahoma))
            return true;
        return QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf")) >= 0
               && Installed(kTahoma);
    }();
    return loaded;
}

}  // namespace

QFont ProgramFont()
{
    QFont font;
    if (LoadTahoma()) {
        font.setFamily(kTahoma);
    } else {
        font.setFamily(QStringLiteral("Sans Serif"));
        for (const char* narrow :
             {"Liberation Sans Narrow", "DejaVu Sans Condensed", "Nimbus Sans Narrow", "Arial Narrow"}) {
            if (Installed(QString::fromLatin1(narrow))) {
                font.setFamily(QString::fromLatin1(narrow));
                break;
            }
        }
    }
    font.setPointSize(kPointSize);
    return font;
}
