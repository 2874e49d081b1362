#pragma once
// An integer box with up and down arrows and no limits, for settings whose value the
// program takes as typed. Only digits, signs and the decimal separator can be typed, so
// "1.5" or "-" can stand in the box; such a text, or one that is no 32-bit integer at
// all, reads as 0. Nothing is corrected while typing: the box keeps what the user wrote.
#include <QAbstractSpinBox>

class TSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    // The text as a whole number (TryStrToInt), 0 when it is none.
    int Value() const;
    void SetValue(int value);
    void SetText(const QString& text);

    // True when `c` can be typed: a digit, "+", "-" or the user's decimal separator.
    static bool Admits(QChar c);

    QValidator::State validate(QString& input, int& pos) const override;
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;
};
