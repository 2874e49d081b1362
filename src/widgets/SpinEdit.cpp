#include "SpinEdit.h"

#include "TextAndFileHelpers.h"

#include <QLineEdit>

#include <algorithm>
#include <climits>

TSpinEdit::TSpinEdit(QWidget* parent)
    : QAbstractSpinBox(parent)
{
    // The value is read when it is needed; no correction when focus leaves.
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
    SetValue(0);
}

int TSpinEdit::Value() const
{
    int value = 0;
    return TryStrToInt(text(), &value) ? value : 0;
}

void TSpinEdit::SetValue(int value)
{
    SetText(QString::number(value));
}

void TSpinEdit::SetText(const QString& text)
{
    lineEdit()->setText(text);
}

bool TSpinEdit::Admits(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == DecimalSeparator();
}

// Any text made of admitted characters is kept as it stands (an empty one too); anything
// else is refused whole, so a paste cannot bring letters in.
QValidator::State TSpinEdit::validate(QString& input, int&) const
{
    return std::all_of(input.cbegin(), input.cend(), &TSpinEdit::Admits) ? QValidator::Acceptable
                                                                         : QValidator::Invalid;
}

void TSpinEdit::stepBy(int steps)
{
    const qint64 next = qint64(Value()) + steps;
    SetValue(int(std::clamp<qint64>(next, INT_MIN, INT_MAX)));
    selectAll();
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    return StepUpEnabled | StepDownEnabled;
}
