/*
 * Keeps the whole text in FFullText apart from what QLabel draws, and computes the drawn, cut text
 * again whenever the text, the width, the font or the style changes, so the drawn text always
 * follows the current contents width.
 */
#include "ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>

TElidedLabel::TElidedLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    setText(text);
}

void TElidedLabel::setText(const QString& text)
{
    FFullText = text;
    Elide();
    updateGeometry();
}

QSize TElidedLabel::minimumSizeHint() const
{
    // Any width will do: the text is cut to fit.
    return {minimumWidth(), QLabel::minimumSizeHint().height()};
}

QSize TElidedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(FFullText) + 2 * margin() + m.left() + m.right(),
            QLabel::sizeHint().height()};
}

void TElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    Elide();
}

void TElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        Elide();
}

void TElidedLabel::Elide()
{
    // A label narrower than its margins gives a negative room, which qMax below turns into zero.
    const int room = contentsRect().width() - 2 * margin();
    const QString shown = fontMetrics().elidedText(FFullText, Qt::ElideRight, qMax(0, room));
    // Compared first, so a resize that keeps the same cut leaves QLabel's text untouched.
    if (shown != QLabel::text())
        QLabel::setText(shown);
    setToolTip(shown == FFullText ? QString() : FFullText);
}
