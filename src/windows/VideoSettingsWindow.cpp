#include "VideoSettingsWindow.h"

#include "LangStr.h"
#include "ProgramFont.h"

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

// The part of each control's name after its prefix, row by row.
constexpr const char* kSetvdRowNames[VideoPropertyCount] = {
    "Brightness", "Contrast",    "Hue",          "Saturation", "Sharpness",
    "Gamma",      "ColorEnable", "WhiteBalance", "Backlight",  "Gain"};

constexpr TStrId kSetvdRowCaptions[VideoPropertyCount] = {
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

    pSet = new QFrame(this);
    pSet->setObjectName("pSet");
    pSet->setFrameStyle(QFrame::Box | QFrame::Sunken);  // lowered outside, raised inside
    grpVidSet = new QGroupBox(pSet);
    grpVidSet->setObjectName("grpVidSet");
    for (int row = 0; row < VideoPropertyCount; ++row)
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
    connect(Checks[row], &QCheckBox::clicked, this, [this, box = Checks[row]] { AutoSettingCheck(box); });
}

// The group fills the panel (the window keeps its size); each row: label, slider, value, box.
void TVideoSettingsWindow::LayOut()
{
    pSet->setGeometry(rect());
    grpVidSet->setGeometry(8, 8, kSetvdGroupWidth, height() - 16);
    for (int row = 0; row < VideoPropertyCount; ++row) {
        const int y = kSetvdRowTop + kSetvdRowHeight * row;
        Labels[row]->setGeometry(16, y + 2, 72, 13);
        Sliders[row]->setGeometry(88, y, 120, 17);
        Edits[row]->setGeometry(215, y, 41, 17);
        Checks[row]->setGeometry(263, y, 17, 17);
    }
}

void TVideoSettingsWindow::SetControlsSource(TControlsSource source)
{
    FControls = std::move(source);
}

void TVideoSettingsWindow::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        FormShow();
    QWidget::showEvent(event);
}

void TVideoSettingsWindow::FormShow()
{
    setWindowTitle(Str(TStrId::frmSetvd_Caption));
    for (int row = 0; row < VideoPropertyCount; ++row)
        Labels[row]->setText(Str(kSetvdRowCaptions[row]));
    FitCaptions(this);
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
    for (int row = 0; row < VideoPropertyCount; ++row)
        GetProperties(row, *controls);
    FShowingValues = false;
}

void TVideoSettingsWindow::GetProperties(int row, IPictureControls& controls)
{
    const TVideoProperty property = GetVideoPropIdx(row);
    QSlider* slider = Sliders[row];
    QLineEdit* edit = Edits[row];
    QCheckBox* check = Checks[row];
    TVideoPropRange range;
    if (!controls.GetRange(property, range)) {
        slider->setEnabled(false);
        edit->setEnabled(false);
        edit->setText(QStringLiteral("0"));
        check->setEnabled(false);
        check->setChecked(false);
        return;
    }
    // A camera that lists a property but cannot say its value: its default, under the
    // program's control, rather than flags that no camera accepts.
    std::int32_t value = range.Default;
    std::int32_t flags = VideoPropFlagsManual;
    controls.Get(property, value, flags);
    FPropFlags[row] = flags;

    slider->setEnabled(true);
    edit->setEnabled(true);
    check->setEnabled(true);
    check->setChecked(flags == VideoPropFlagsManual);
    slider->setRange(range.Min, range.Max);
    slider->setValue(value);
    edit->setText(QString::number(value));
    FRowLive[row] = true;
}

int TVideoSettingsWindow::RowOf(const QObject* sender)
{
    bool ok = false;
    const int row = sender ? sender->property("Tag").toInt(&ok) : -1;
    return ok && row >= 0 && row < VideoPropertyCount ? row : -1;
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
    UpdateSetting(row, *value);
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

// A value the camera refuses leaves the screen as the user made it; the next show reads the
// camera again.
void TVideoSettingsWindow::UpdateSetting(int row, std::int32_t value)
{
    std::unique_ptr<IPictureControls> controls = FControls ? FControls() : nullptr;
    if (!controls || !controls->Set(GetVideoPropIdx(row), value, FPropFlags[row]))
        return;
    FShowingValues = true;
    Edits[row]->setText(QString::number(value));
    Sliders[row]->setValue(value);
    FShowingValues = false;
}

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
    FPropFlags[row] = check->isChecked() ? VideoPropFlagsManual : VideoPropFlagsAuto;
    controls->Set(property, value, FPropFlags[row]);
}
