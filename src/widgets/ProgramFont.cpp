#include "ProgramFont.h"

#include "GradientButton.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

const QString kTahoma = QStringLiteral("Tahoma");
constexpr int kPointSize = 8;
constexpr int kSmallestPixelSize = 8;
// Dynamic property holding a control's own font while FitCaptions has reduced it.
constexpr const char* kDesignFont = "pictovaDesignFont";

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

bool IsCaptionWidget(const QWidget* w)
{
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w);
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

int CaptionWidth(const QWidget* widget)
{
    widget->ensurePolished();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().isEmpty() || label->wordWrap())
            return 0;
        return label->sizeHint().width();
    }
    if (const auto* button = qobject_cast<const TGradientButton*>(widget))
        return button->sizeHint().width();
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        // The style's size without the minimum width some styles give every button.
        QStyleOptionButton option;
        option.initFrom(button);
        const QSize caption = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        const int iconWidth = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        QStyle* style = button->style();
        return caption.width() + iconWidth + 2 * style->pixelMetric(QStyle::PM_ButtonMargin, &option, button)
               + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
    }
    if (qobject_cast<const QCheckBox*>(widget) || qobject_cast<const QRadioButton*>(widget))
        return static_cast<const QAbstractButton*>(widget)->text().isEmpty() ? 0 : widget->sizeHint().width();
    return 0;
}

void FitCaptions(QWidget* root)
{
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!IsCaptionWidget(w))
            continue;
        const QVariant design = w->property(kDesignFont);
        if (design.isValid())
            w->setFont(design.value<QFont>());
        if (CaptionWidth(w) <= w->width())
            continue;
        if (!design.isValid())
            w->setProperty(kDesignFont, w->font());
        QFont font = w->font();
        for (int px = QFontInfo(font).pixelSize() - 1; px >= kSmallestPixelSize; --px) {
            font.setPixelSize(px);
            w->setFont(font);
            if (CaptionWidth(w) <= w->width())
                break;
        }
    }
}
