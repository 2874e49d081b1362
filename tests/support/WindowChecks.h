#pragma once
// What a user sees of a window, for the GUI suites: the title the desktop shows,
// whether a control shows its whole caption, whether a picture appears in a grab.
#include "LangStr.h"
#include "Language.h"
#include "MessageService.h"
#include "TextAndFileHelpers.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSizeGrip>
#include <QTabBar>
#include <QWidget>
#include <QWindow>

#include <optional>

// The title bar's text for `widget`'s window. Qt's platform windows (X11, Wayland,
// Windows) show the window's title followed by " — " and the application display
// name when one has been set. applicationDisplayName() otherwise falls back to
// the application name, which tells the two cases apart.
inline QString TitleShownByWindowSystem(const QWidget& widget)
{
    const QWindow* window = widget.windowHandle();
    if (!window)
        return {};
    const QString title = window->title();
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(name + QStringLiteral(" (title probe)"));
    const QString display = QGuiApplication::applicationDisplayName();
    const bool displayNameSet = display != QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(name);
    if (!displayNameSet || title.endsWith(display))
        return title.isEmpty() ? name : title;
    return title.isEmpty() ? display : title + QStringLiteral(" \u2014 ") + display;
}

// The controls whose caption must be shown whole.
inline bool HasCaption(const QWidget* w)
{
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QCheckBox*>(w)
           || qobject_cast<const QRadioButton*>(w) || qobject_cast<const QPushButton*>(w);
}

// Width the caption needs, measured with the control's font: a label's text, or the
// size a button asks for with its indicator or glyph, margins and frame.
inline int NeededCaptionWidth(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->margin();
    return w->sizeHint().width();
}

// The width the control gives its caption.
inline int CaptionRoom(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->contentsRect().width();
    return w->width();
}

inline QString CaptionOf(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    return {};
}

// One line per control under `root` whose caption does not fit:
// `name "caption" needs N, has M`. Empty when every caption is shown whole.
inline QStringList ClippedCaptions(const QWidget& root)
{
    QStringList clipped;
    for (const QWidget* w : root.findChildren<QWidget*>()) {
        // A label that wraps its words fits when its lines fit its height.
        const auto* label = qobject_cast<const QLabel*>(w);
        if (label && label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height())
                clipped << QString("%1 \"%2\" needs height %3, has %4")
                               .arg(w->objectName(), label->text())
                               .arg(needed)
                               .arg(label->height());
            continue;
        }
        if (HasCaption(w) && NeededCaptionWidth(w) > CaptionRoom(w))
            clipped << QString("%1 \"%2\" needs %3, has %4")
                           .arg(w->objectName(), CaptionOf(w))
                           .arg(NeededCaptionWidth(w))
                           .arg(CaptionRoom(w));
    }
    return clipped;
}

// A control a user reads or works as one piece; the layout check looks at its outline and
// not at the parts it is built from (a spin box's edit, a combo box's list).
inline bool IsControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w)
           || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
           || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSlider*>(w)
           || qobject_cast<const QProgressBar*>(w) || qobject_cast<const QAbstractScrollArea*>(w)
           || qobject_cast<const QTabBar*>(w);
}

// The controls and containers shown under `parent`, its own children only.
inline QList<QWidget*> ShownChildren(const QWidget* parent, const QWidget& window)
{
    QList<QWidget*> shown;
    for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isWindow() && w->isVisibleTo(&window) && w->width() > 0 && w->height() > 0)
            shown << w;
    return shown;
}

inline QString Describe(const QWidget* w)
{
    const QString caption = CaptionOf(w);
    const QString name =
        w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    return caption.isEmpty() ? name : QString("%1 \"%2\"").arg(name, caption);
}

// A child that covers its whole parent, or the whole area inside the parent's frame, is a
// background (a gradient behind the controls) and may lie under its siblings.
inline bool IsBackground(const QWidget* w, const QWidget* parent)
{
    return w->geometry() == parent->rect() || w->geometry() == parent->contentsRect();
}

// A bare frame that only draws an outline (the mark around a chosen option) may enclose the
// controls it marks.
inline bool Encloses(const QWidget* outline, const QWidget* inner)
{
    return QString::fromLatin1(outline->metaObject()->className()) == QLatin1String("QFrame")
           && outline->children().isEmpty() && outline->geometry().contains(inner->geometry());
}

// What a user would call a broken layout in `window`, one line a fault: a control that
// lies (partly) outside its parent or its window, two controls of one parent that
// overlap, a caption drawn in a smaller font than the window's, a caption cut off, and a
// window larger than the screen's available area. Backgrounds, outlines and the window's size
// grip (drawn over its corner) may lie under or over their siblings.
inline QStringList LayoutFaults(const QWidget& window)
{
    QStringList faults;
    const int windowFont = QFontInfo(window.font()).pixelSize();
    if (const QScreen* screen = window.screen()) {
        const QRect available = screen->availableGeometry();
        if (window.frameGeometry().width() > available.width()
            || window.frameGeometry().height() > available.height())
            faults << QString("window %1x%2 is larger than the screen's %3x%4")
                          .arg(window.frameGeometry().width())
                          .arg(window.frameGeometry().height())
                          .arg(available.width())
                          .arg(available.height());
    }
    QList<const QWidget*> parents{&window};
    while (!parents.isEmpty()) {
        const QWidget* parent = parents.takeFirst();
        const QList<QWidget*> children = ShownChildren(parent, window);
        QList<QWidget*> placed;
        for (QWidget* w : children) {
            const QRect inWindow(w->mapTo(&window, QPoint(0, 0)), w->size());
            if (!parent->rect().contains(w->geometry()))
                faults << QString("%1 at %2,%3 %4x%5 lies outside %6 (%7x%8)")
                              .arg(Describe(w))
                              .arg(w->x())
                              .arg(w->y())
                              .arg(w->width())
                              .arg(w->height())
                              .arg(Describe(parent))
                              .arg(parent->width())
                              .arg(parent->height());
            else if (!window.rect().contains(inWindow))
                faults << QString("%1 lies outside the window").arg(Describe(w));
            if (HasCaption(w) && QFontInfo(w->font()).pixelSize() < windowFont)
                faults << QString("%1 drawn at %2 px, the window at %3 px")
                              .arg(Describe(w))
                              .arg(QFontInfo(w->font()).pixelSize())
                              .arg(windowFont);
            if (!IsBackground(w, parent) && !qobject_cast<const QSizeGrip*>(w))
                placed << w;
            if (!IsControl(w))
                parents << w;
        }
        for (int i = 0; i < placed.size(); ++i)
            for (int j = i + 1; j < placed.size(); ++j)
                if (placed[i]->geometry().intersects(placed[j]->geometry()) && !Encloses(placed[i], placed[j])
                    && !Encloses(placed[j], placed[i]))
                    faults << QString("%1 overlaps %2").arg(Describe(placed[i]), Describe(placed[j]));
    }
    for (const QString& clipped : ClippedCaptions(window))
        faults << QString("cut off: %1").arg(clipped);
    return faults;
}

// Where `picture`'s opaque pixels appear unchanged in `image`, if anywhere.
inline std::optional<QPoint> FindPicture(const QImage& image, const QImage& picture)
{
    const QImage hay = image.convertToFormat(QImage::Format_ARGB32);
    const QImage needle = picture.convertToFormat(QImage::Format_ARGB32);
    std::vector<QPoint> opaque;
    for (int y = 0; y < needle.height(); ++y)
        for (int x = 0; x < needle.width(); ++x)
            if (qAlpha(needle.pixel(x, y)) == 255)
                opaque.emplace_back(x, y);
    if (opaque.size() < 8)
        return std::nullopt;  // nothing recognisable to look for
    const auto close = [](QRgb a, QRgb b) {
        return qAbs(qRed(a) - qRed(b)) <= 2 && qAbs(qGreen(a) - qGreen(b)) <= 2
               && qAbs(qBlue(a) - qBlue(b)) <= 2;
    };
    for (int oy = 0; oy + needle.height() <= hay.height(); ++oy) {
        for (int ox = 0; ox + needle.width() <= hay.width(); ++ox) {
            bool all = true;
            for (const QPoint& p : opaque) {
                if (!close(hay.pixel(ox + p.x(), oy + p.y()), needle.pixel(p))) {
                    all = false;
                    break;
                }
            }
            if (all)
                return QPoint(ox, oy);
        }
    }
    return std::nullopt;
}

// Loads one of the language files the build puts beside the program; false when
// loading had anything to tell (a missing file or missing keys). It leaves the
// program folder pointing at the build's: a test that needs another sets it after.
// In the texts tests a stand-in language file gives each entry `replacement`, a space and
// its key; with an empty `replacement` the built-in English texts stay.
inline QString ReplacedText(const QString& replacement, TStrId id)
{
    return replacement + QStringLiteral(" ") + StrKey(id);
}

// What a control shows for entry `id`: its replaced text, or `english` when nothing was replaced.
inline QString ExpectedText(const QString& replacement, TStrId id, const char* english)
{
    return replacement.isEmpty() ? QString::fromUtf8(english) : ReplacedText(replacement, id);
}

inline bool LoadShippedLanguage(const QString& name)
{
    SetExeFileName(qEnvironmentVariable("PICTOVA_BIN_DIR") + "/pictova");
    TDialogAnswerer answers;
    ShowLanguageNotice(LoadLanguage(name));
    return answers.Requests().empty();
}
