#pragma once
// A one-line label for texts of any length (status lines, a camera's name): a text wider
// than the label is cut with "…" at the label's edge, and the whole text becomes its tooltip.
// The font never changes.
#include <QLabel>
#include <QString>

class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit TElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    // The whole text; QLabel::text() is what is drawn.
    void setText(const QString& text);
    QString text() const { return FFullText; }
    bool IsElided() const { return QLabel::text() != FFullText; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Elide();

    QString FFullText;
};
