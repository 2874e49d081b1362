#include "VideoSettingsWindow.h"

#include "LangStr.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QSlider>

namespace {

constexpr int kSetvdClientWidth = 310;
constexpr int kSetvdClientHeight = 289;
constexpr int kSetvdGroupWidth = 292;
constexpr int kSetvdRowTop = 24;
constexpr int kSetvdRowHeight = 24;
constexpr int kSetvdLabelLeft = 16;
constexpr int kSetvdSliderLeft = 88;
// Free room between the longest caption and the sliders.
constexpr int kSetvdLabelGap = 6;

// The part of each control's name after its prefix, row by row.
constexpr const char* kSetvdRowNames[kVideoPropertyCount] = {
    "Brightness", "Contrast",    "Hue",          "Saturation", "Sharpness",
    "Gamma",      "ColorEnable", "WhiteBalance", "Backlight",  "Gain"};

constexpr TStrId kSetvdRowCaptions[kVideoPropertyCount] = {
    TStrId::frmSetvd_lblBrightnessDesc_Caption,  TStrId::frmSetvd_lblContrastDesc_Caption,
    TStrId::frmSetvd_lblHueDesc_Caption,         TStrId::frmSetvd_lblSaturationDesc_Caption,
    TStrId::frmSetvd_lblSharpnessDesc_Caption,   TStrId::frmSetvd_lblGammaDesc_Caption,
    TStrId::frmSetvd_lblColorEnableDesc_Caption, TStrId::frmSetvd_lblWhiteBalanceDesc_Caption,
    TStrId::frmSetvd_lblBacklightDesc_Caption,   TStrId::frmSetvd_lblGainDesc_Caption};

template <typename T>
T* NamedRowControl(T* widget, const char* prefix, int row, const char* suffix = "")
{
    widget->setObjectName(QString::fromLatin1(prefix) + kSetvdRowNames[row] + suffix);
    widget->setProperty("Tag", row);
    return widget;
}

}  // namespace

TVideoSettingsWindow::TVideoSettingsWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName("frmSetvd");
    setFixedSize(kSetvdClientWidth, kSetvdClientHeight);

    settingsPanel = new QFrame(this);
    settingsPanel->setObjectName("pSet");
    settingsPanel->setFrameStyle(QFrame::Box | QFrame::Sunken);  // lowered outside, raised inside
    grpVidSet = new QGroupBox(settingsPanel);
    grpVidSet->setObjectName("grpVidSet");
    for (int row = 0; row < kVideoPropertyCount; ++row)
        CreateRow(row);

    // Tab order: the sliders, then the boxes, then the values.
    QWidget* previous = nullptr;
    for (const auto& column : {std::vector<QWidget*>(Sliders.begin(), Sliders.end()),
                               std::vector<QWidget*>(Checks.begin(), Checks.end()),
                               std::vector<QWidget*>(Edits.begin(), Edits.end())}) {
        for (QWidget* w : column) {
            if (previous)
                setTabOrder(previous, w);
            previous = w;
        }
    }
    LayOut();
}

void TVideoSettingsWindow::CreateRow(int row)
{
    Labels[row] = NamedRowControl(new QLabel(grpVidSet), "lbl", row, "Desc");

    QSlider* slider = NamedRowControl(new QSlider(Qt::Horizontal, grpVidSet), "tr", row);
    slider->setTickPosition(QSlider::NoTicks);
    Sliders[row] = slider;

    QLineEdit* edit = NamedRowControl(new QLineEdit(QStringLiteral("0"), grpVidSet), "edt", row);
    edit->setFixedHeight(17);
    QPalette face = edit->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    edit->setPalette(face);
    Edits[row] = edit;

    Checks[row] = NamedRowControl(new QCheckBox(grpVidSet), "cbx", row);

    // A slider answers every change of its position (the user's, or one the window makes while
    // no value is being shown); a value box only what the user types.
    connect(slider, &QSlider::valueChanged, this, [this, slider] { VideoPropChange(slider); });
    connect(edit, &QLineEdit::textEdited, this, [this, edit] { VideoPropChange(edit); });
    connect(edit, &QLineEdit::editingFinished, this, [this, row] { EditFinished(row); });
    connect(Checks[row], &QCheckBox::clicked, this, [this, box = Checks[row]] { AutoSettingCheck(box); });
}

// Each row: label, slider, value, box. The sliders start after the longest caption (never
// left of their place in the English layout), and the group and the window widen by as much.
void TVideoSettingsWindow::LayOut()
{
    int captionWidth = 0;
    for (QLabel* label : Labels)
        captionWidth = qMax(captionWidth, label->text().isEmpty() ? 0 : label->sizeHint().width());
    const int widening = qMax(0, kSetvdLabelLeft + captionWidth + kSetvdLabelGap - kSetvdSliderLeft);
    setFixedSize(kSetvdClientWidth + widening, kSetvdClientHeight);
    settingsPanel->setGeometry(rect());
    grpVidSet->setGeometry(8, 8, kSetvdGroupWidth + widening, height() - 16);
    for (int row = 0; row < kVideoPropertyCount; ++row) {
        const int y = kSetvdRowTop + kSetvdRowHeight * row;
        const int labelHeight = qMax(13, Labels[row]->sizeHint().height());
        Labels[row]->setGeometry(kSetvdLabelLeft, y + (17 - labelHeight) / 2,
                                 kSetvdSliderLeft + widening - kSetvdLabelGap - kSetvdLabelLeft, labelHeight);
        Sliders[row]->setGeometry(kSetvdSliderLeft + widening, y, 120, 17);
        Edits[row]->setGeometry(215 + widening, y, 41, 17);
        Checks[row]->setGeometry(263 + widening, y, 17, 17);
    }
}

void TVideoSettingsWindow::SetControlsSource(TControlsSource source)
{
    FControls = std::move(source);
}

// A shown window takes the keyboard, so that its keys (Alt+F4, the arrows on a slider) act on
// it and not on the window behind.
void TVideoSettingsWindow::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        FormShow();
    QWidget::showEvent(event);
    raise();
    activateWindow();
    if (!focusWidget() || !focusWidget()->isEnabled()) {
        for (QSlider* slider : Sliders) {
            if (slider->isEnabled()) {
                slider->setFocus(Qt::ActiveWindowFocusReason);
                break;
            }
        }
    }
}

void TVideoSettingsWindow::FormShow()
{
    setWindowTitle(Str(TStrId::frmSetvd_Caption));
    for (int row = 0; row < kVideoPropertyCount; ++row)
        Labels[row]->setText(Str(kSetvdRowCaptions[row]));
    LayOut();
    move(0, 0);
    ReadVideoProp();
}

// Filling the rows sends nothing back: the camera would only receive its own values, and a
// slider whose new range cuts off its old position would otherwise write that position.
void TVideoSettingsWindow::ReadVideoProp()
{
    std::unique_ptr<IPictureControls> controls = FControls ? FControls() : nullptr;
    if (!controls)
        return;
    FShowingValues = true;
    for (int row = 0; row < kVideoPropertyCount; ++row)
        GetProperties(row, *controls);
    FShowingValues = false;
}

// A row offers what the device offers for its property: the slider and the value while the
// program can set it (manual control), the box only when the device can also adjust it by
// itself; a property with neither is greyed like one the device does not have.
void TVideoSettingsWindow::GetProperties(int row, IPictureControls& controls)
{
    const TVideoProperty property = GetVideoPropIdx(row);
    QSlider* slider = Sliders[row];
    QLineEdit* edit = Edits[row];
    QCheckBox* check = Checks[row];
    TVideoPropRange range;
    const bool present = controls.GetRange(property, range);
    FCaps[row] = present ? range.Caps & (kVideoPropFlagsAuto | kVideoPropFlagsManual) : 0;
    if (FCaps[row] == 0) {
        slider->setEnabled(false);
        edit->setEnabled(false);
        edit->setText(QStringLiteral("0"));
        check->setEnabled(false);
        check->setChecked(false);
        FRowLive[row] = false;
        return;
    }
    const bool settable = FCaps[row] & kVideoPropFlagsManual;
    // A camera that lists a property but cannot say its value: its default, under the control
    // the property allows (the program's when it can).
    std::int32_t value = range.Default;
    std::int32_t flags = settable ? kVideoPropFlagsManual : kVideoPropFlagsAuto;
    controls.Get(property, value, flags);
    FPropFlags[row] = flags;

    slider->setEnabled(settable);
    edit->setEnabled(settable);
    check->setEnabled(FCaps[row] == (kVideoPropFlagsAuto | kVideoPropFlagsManual));
    check->setChecked(flags == kVideoPropFlagsManual);
    slider->setRange(range.Min, range.Max);
    slider->setSingleStep(qMax(1, range.Step));
    slider->setPageStep(qMax(qMax(1, range.Step), (range.Max - range.Min) / 10));
    slider->setValue(value);
    edit->setText(QString::number(value));
    FRowLive[row] = true;
}

int TVideoSettingsWindow::RowOf(const QObject* sender)
{
    bool ok = false;
    const int row = sender ? sender->property("Tag").toInt(&ok) : -1;
    return ok && row >= 0 && row < kVideoPropertyCount ? row : -1;
}

void TVideoSettingsWindow::VideoPropChange(QObject* sender)
{
    const int row = RowOf(sender);
    if (row < 0 || !FRowLive[row] || FShowingValues)
        return;
    std::optional<std::int32_t> value;
    if (auto* slider = qobject_cast<QSlider*>(sender))
        value = slider->value();
    else if (auto* edit = qobject_cast<QLineEdit*>(sender))
        value = GetFromEdit(edit, row);
    // A typed number outside the row's range is not sent: it is most often a number still being
    // typed ("3" on the way to "3000"), and a camera would only clamp it.
    if (!value || *value < Sliders[row]->minimum() || *value > Sliders[row]->maximum())
        return;
    UpdateSetting(row, *value, sender == Edits[row]);
}

// The number in a value box. Everything but the digits and a leading minus is dropped from the
// box. No number comes from a lone minus (kept: the user is typing a negative number), from
// letters alone (the box goes back to the row's value) or from a number beyond 32 bits (kept
// as typed, not sent).
std::optional<std::int32_t> TVideoSettingsWindow::GetFromEdit(QLineEdit* edit, int row)
{
    const QString text = edit->text();
    if (text.isEmpty()) {
        edit->setText(QStringLiteral("0"));
        return 0;
    }
    QString kept;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if ((c >= u'0' && c <= u'9') || (c == u'-' && i == 0))
            kept += c;
    }
    if (kept.isEmpty()) {
        edit->setText(QString::number(Sliders[row]->value()));
        return std::nullopt;
    }
    if (kept != text)
        edit->setText(kept);
    bool ok = false;
    const int value = kept.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// What the screen shows after a Set is the device's own value: the one just set when the
// device took it under the program's control, otherwise (refused, or the device adjusting the
// property itself) the value read back. A value box the user is typing in keeps the typing;
// it shows the device's value when the typing ends.
void TVideoSettingsWindow::UpdateSetting(int row, std::int32_t value, bool typed)
{
    std::unique_ptr<IPictureControls> controls = FControls ? FControls() : nullptr;
    if (!controls)
        return;
    const TVideoProperty property = GetVideoPropIdx(row);
    const bool taken = controls->Set(property, value, FPropFlags[row]);
    if (!taken || FPropFlags[row] != kVideoPropFlagsManual) {
        std::int32_t flags = FPropFlags[row];
        if (!controls->Get(property, value, flags))
            value = Sliders[row]->value();
    }
    FShowingValues = true;
    if (!typed || taken)
        Edits[row]->setText(QString::number(value));
    Sliders[row]->setValue(value);
    FShowingValues = false;
}

// The end of typing in a value box: a number the device did not take gives way to its value.
void TVideoSettingsWindow::EditFinished(int row)
{
    if (!FRowLive[row] || FShowingValues)
        return;
    const QString shown = QString::number(Sliders[row]->value());
    if (Edits[row]->text() != shown)
        Edits[row]->setText(shown);
}

// The box hands the property to the device (unticked) or to the program (ticked). A switch the
// device refuses puts the box and the row back to what the device has.
void TVideoSettingsWindow::AutoSettingCheck(QObject* sender)
{
    auto* check = qobject_cast<QCheckBox*>(sender);
    const int row = RowOf(sender);
    if (!check || row < 0 || !FRowLive[row])
        return;
    std::unique_ptr<IPictureControls> controls = FControls ? FControls() : nullptr;
    if (!controls)
        return;
    const TVideoProperty property = GetVideoPropIdx(row);
    std::int32_t value = Sliders[row]->value();
    std::int32_t flags = FPropFlags[row];
    controls->Get(property, value, flags);
    const std::int32_t wanted = check->isChecked() ? kVideoPropFlagsManual : kVideoPropFlagsAuto;
    if (controls->Set(property, value, wanted)) {
        FPropFlags[row] = wanted;
        return;
    }
    FShowingValues = true;
    if (controls->Get(property, value, flags)) {
        FPropFlags[row] = flags;
        Sliders[row]->setValue(value);
        Edits[row]->setText(QString::number(value));
    }
    check->setChecked(FPropFlags[row] == kVideoPropFlagsManual);
    FShowingValues = false;
}
