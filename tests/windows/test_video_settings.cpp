// The video settings window against a scripted camera: each row shows what the camera reports,
// slider moves and typed values reach the camera, the boxes switch a property between the
// camera's control and the program's, and nothing changes (or is said) without controls.
#include "ApplicationSetup.h"
#include "LangStr.h"
#include "Language.h"
#include "MessageService.h"
#include "PictureControls.h"
#include "TextAndFileHelpers.h"
#include "VideoSettingsWindow.h"
#include "WindowChecks.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QtTest>

#include <array>

namespace {

struct TFakeProperty {
    bool Supported = false;
    std::int32_t Min = 0, Max = 0, Value = 0, Flags = kVideoPropFlagsManual;
    std::int32_t Caps = kVideoPropFlagsAuto | kVideoPropFlagsManual;  // the control flags it accepts
};

struct TSetCall {
    int Property;
    std::int32_t Value, Flags;
    bool operator==(const TSetCall&) const = default;
};

// A camera as a script: its properties, whether it takes values, and every Set it was asked.
struct TFakeCamera {
    std::array<TFakeProperty, kVideoPropertyCount> Props{};
    bool RefusesValues = false;
    std::vector<TSetCall> Sets;
    int ControlsTaken = 0;

    TFakeProperty& operator[](TVideoProperty p) { return Props[static_cast<int>(p)]; }
};

class TFakeControls final : public IPictureControls {
public:
    explicit TFakeControls(TFakeCamera& camera)
        : FCamera(camera)
    {
    }
    bool GetRange(TVideoProperty p, TVideoPropRange& range) override
    {
        const TFakeProperty& f = FCamera[p];
        if (!f.Supported)
            return false;
        range = {f.Min, f.Max, 1, f.Min, f.Caps};
        return true;
    }
    bool Get(TVideoProperty p, std::int32_t& value, std::int32_t& flags) override
    {
        const TFakeProperty& f = FCamera[p];
        if (!f.Supported)
            return false;
        value = f.Value;
        flags = f.Flags;
        return true;
    }
    bool Set(TVideoProperty p, std::int32_t value, std::int32_t flags) override
    {
        FCamera.Sets.push_back({static_cast<int>(p), value, flags});
        TFakeProperty& f = FCamera[p];
        // A device takes only the control it has, and a value only under its own range.
        if (!f.Supported || FCamera.RefusesValues || !(f.Caps & flags)
            || (flags == kVideoPropFlagsManual && (value < f.Min || value > f.Max)))
            return false;
        f.Flags = flags;
        if (flags == kVideoPropFlagsManual)
            f.Value = value;
        return true;
    }

private:
    TFakeCamera& FCamera;
};

constexpr int Row(TVideoProperty p)
{
    return static_cast<int>(p);
}

// The user's typing: select what the box holds and type over it (an empty text clears it).
void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
}

}  // namespace

class TestVideoSettings : public QObject {
    Q_OBJECT

    TFakeCamera FCamera;
    std::unique_ptr<TVideoSettingsWindow> FWindow;
    bool FHasControls = true;

    // A window whose controls come from the scripted camera, shown (which reads it).
    TVideoSettingsWindow& ShowWindow()
    {
        FWindow = std::make_unique<TVideoSettingsWindow>();
        FWindow->SetControlsSource([this]() -> std::unique_ptr<IPictureControls> {
            ++FCamera.ControlsTaken;
            return FHasControls ? std::make_unique<TFakeControls>(FCamera) : nullptr;
        });
        FWindow->show();
        return *FWindow;
    }

    // What a row shows, in one line, for comparisons with a readable failure.
    static QString RowState(TVideoSettingsWindow& w, int row)
    {
        return QString("%1 %2..%3 at %4, \"%5\" %6, box %7 %8")
            .arg(w.Sliders[row]->isEnabled() ? "on" : "off")
            .arg(w.Sliders[row]->minimum())
            .arg(w.Sliders[row]->maximum())
            .arg(w.Sliders[row]->value())
            .arg(w.Edits[row]->text())
            .arg(w.Edits[row]->isEnabled() ? "on" : "off")
            .arg(w.Checks[row]->isEnabled() ? "on" : "off")
            .arg(w.Checks[row]->isChecked() ? "ticked" : "unticked");
    }

private slots:
    void initTestCase() { SetUpApplication(); }

    void init()
    {
        FCamera = {};
        FHasControls = true;
        FCamera[TVideoProperty::Brightness] = {true, -64, 64, 0, kVideoPropFlagsManual};
        FCamera[TVideoProperty::Contrast] = {true, 0, 100, 50, kVideoPropFlagsManual};
        FCamera[TVideoProperty::WhiteBalance] = {true, 2800, 6500, 4600, kVideoPropFlagsAuto};
        FCamera[TVideoProperty::Gain] = {true, 0, 255, 32, kVideoPropFlagsManual};
    }

    void cleanup()
    {
        FWindow.reset();
        ResetStrings();
    }

    void layoutAndNames()
    {
        TVideoSettingsWindow w;
        QCOMPARE(w.objectName(), QString("frmSetvd"));
        QCOMPARE(w.size(), QSize(310, 289));
        QVERIFY(w.windowFlags() & Qt::Tool);
        QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(w.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!w.isModal());
        QCOMPARE(w.grpVidSet->geometry(), QRect(8, 8, 292, 273));
        QVERIFY(w.grpVidSet->title().isEmpty());
        const char* names[] = {"Brightness", "Contrast",    "Hue",          "Saturation", "Sharpness",
                               "Gamma",      "ColorEnable", "WhiteBalance", "Backlight",  "Gain"};
        for (int row = 0; row < kVideoPropertyCount; ++row) {
            const QString n = names[row];
            QCOMPARE(w.findChild<QLabel*>("lbl" + n + "Desc"), w.Labels[row]);
            QCOMPARE(w.findChild<QSlider*>("tr" + n), w.Sliders[row]);
            QCOMPARE(w.findChild<QLineEdit*>("edt" + n), w.Edits[row]);
            QCOMPARE(w.findChild<QCheckBox*>("cbx" + n), w.Checks[row]);
            for (QWidget* c : std::initializer_list<QWidget*>{w.Sliders[row], w.Edits[row], w.Checks[row]})
                QCOMPARE(c->property("Tag").toInt(), row);
            const int y = 24 + 24 * row;
            QCOMPARE(w.Sliders[row]->geometry(), QRect(88, y, 120, 17));
            QCOMPARE(w.Edits[row]->geometry(), QRect(215, y, 41, 17));
            QCOMPARE(w.Checks[row]->geometry(), QRect(263, y, 17, 17));
            QCOMPARE(w.Edits[row]->text(), QString("0"));
            QVERIFY(w.Checks[row]->text().isEmpty());
        }
        // Tab order: sliders, then boxes, then values.
        QCOMPARE(w.Sliders[9]->nextInFocusChain(), static_cast<QWidget*>(w.Checks[0]));
        QCOMPARE(w.Checks[9]->nextInFocusChain(), static_cast<QWidget*>(w.Edits[0]));
    }

    void placeAndRows_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "English";
        QTest::newRow("Indonesia") << "Indonesia";
    }

    // The window in the top-left corner, and its rows laid out after the captions of the
    // languages the program ships.
    void placeAndRows()
    {
        QFETCH(QString, language);
        QVERIFY(LoadShippedLanguage(language));
        SetExeFileName({});
        TVideoSettingsWindow& w = ShowWindow();
        w.move(200, 150);
        w.hide();
        w.show();
        QCOMPARE(w.pos(), QPoint(0, 0));
        // Each caption ends clear of its slider, whose place follows the longest one.
        for (int row = 0; row < kVideoPropertyCount; ++row) {
            const QLabel* label = w.Labels[row];
            const int textRight = label->x() + label->fontMetrics().horizontalAdvance(label->text());
            QVERIFY2(textRight + 4 <= w.Sliders[row]->x(), qPrintable(label->text()));
            QCOMPARE(w.Sliders[row]->geometry().right() + 8, w.Edits[row]->x());
            QVERIFY(w.Checks[row]->geometry().right() < w.grpVidSet->width());
        }
        QCOMPARE(w.width() - w.Checks[0]->geometry().right(), 310 - 279);
    }

    // A shown window has the keyboard, on its first row the user can change.
    void takesTheFocusWhenShown()
    {
        QWidget behind;
        behind.show();
        QVERIFY(QTest::qWaitForWindowActive(&behind));
        FCamera[TVideoProperty::Brightness].Supported = false;
        TVideoSettingsWindow& w = ShowWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(QApplication::focusWidget(),
                 static_cast<QWidget*>(w.Sliders[Row(TVideoProperty::Contrast)]));
    }

    // Every row shows the camera's range, value and control; filling sends nothing back.
    void rowsShowTheCamera_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("shown");
        QTest::newRow("brightness -64..64 at 0")
            << Row(TVideoProperty::Brightness) << "on -64..64 at 0, \"0\" on, box on ticked";
        QTest::newRow("white balance under the camera's control")
            << Row(TVideoProperty::WhiteBalance) << "on 2800..6500 at 4600, \"4600\" on, box on unticked";
        QTest::newRow("gain") << Row(TVideoProperty::Gain) << "on 0..255 at 32, \"32\" on, box on ticked";
        QTest::newRow("hue unsupported")
            << Row(TVideoProperty::Hue) << "off 0..99 at 0, \"0\" off, box off unticked";
    }

    void rowsShowTheCamera()
    {
        QFETCH(int, row);
        QFETCH(QString, shown);
        TVideoSettingsWindow& w = ShowWindow();
        QCOMPARE(RowState(w, row), shown);
        QCOMPARE(w.PropFlags(row), FCamera.Props[row].Supported ? FCamera.Props[row].Flags : 0);
        QVERIFY(FCamera.Sets.empty());
    }

    // A later show reads the camera again: a property gone is disabled with "0" and unticked,
    // one that appeared gets its range whatever the slider had before; still nothing sent back.
    void laterShowReadsAgain()
    {
        TVideoSettingsWindow& w = ShowWindow();
        w.hide();
        FCamera[TVideoProperty::Gain].Supported = false;
        FCamera[TVideoProperty::Brightness] = {true, 10, 20, 15, kVideoPropFlagsAuto};
        FCamera[TVideoProperty::Hue] = {true, -180, 180, -90, kVideoPropFlagsManual};
        w.show();
        QCOMPARE(RowState(w, Row(TVideoProperty::Gain)),
                 QString("off 0..255 at 32, \"0\" off, box off unticked"));
        QCOMPARE(RowState(w, Row(TVideoProperty::Brightness)),
                 QString("on 10..20 at 15, \"15\" on, box on unticked"));
        QCOMPARE(RowState(w, Row(TVideoProperty::Hue)),
                 QString("on -180..180 at -90, \"-90\" on, box on ticked"));
        QVERIFY(FCamera.Sets.empty());
    }

    // The user's slider moves and typing, and what the camera and the row end with.
    void changesReachTheCamera_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("slideTo");  // INT_MIN: type instead
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("cameraValue");
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<int>("sliderPos");
        QTest::addColumn<bool>("sent");  // whether the last keystroke or move sent anything
        const int brightness = Row(TVideoProperty::Brightness);
        const int wb = Row(TVideoProperty::WhiteBalance);
        QTest::newRow("drag to -10") << brightness << -10 << QString() << -10 << "-10" << -10 << true;
        QTest::newRow("white balance dragged") << wb << 3000 << QString() << 3000 << "3000" << 3000 << true;
        QTest::newRow("12a") << brightness << INT_MIN << "12a" << 12 << "12" << 12 << true;
        QTest::newRow("-5") << brightness << INT_MIN << "-5" << -5 << "-5" << -5 << true;
        QTest::newRow("cleared") << Row(TVideoProperty::Contrast) << INT_MIN << "" << 0 << "0" << 0 << true;
        QTest::newRow("lone minus kept, nothing sent")
            << brightness << INT_MIN << "-" << 0 << "-" << 0 << false;
        QTest::newRow("letters give the value back")
            << brightness << INT_MIN << "x" << 0 << "0" << 0 << false;
        // Typed digit by digit: "9" is sent, nothing after it.
        QTest::newRow("beyond 32 bits not sent")
            << brightness << INT_MIN << "99999999999" << 9 << "99999999999" << 9 << false;
        QTest::newRow("beyond the range not sent")
            << brightness << INT_MIN << "65" << 6 << "65" << 6 << false;
        // Typing a white balance passes through numbers far below its range; none is sent.
        QTest::newRow("white balance typed") << wb << INT_MIN << "3100" << 3100 << "3100" << 3100 << true;
    }

    void changesReachTheCamera()
    {
        QFETCH(int, row);
        QFETCH(int, slideTo);
        QFETCH(QString, typed);
        QFETCH(int, cameraValue);
        QFETCH(QString, boxText);
        QFETCH(int, sliderPos);
        QFETCH(bool, sent);
        FCamera[TVideoProperty::WhiteBalance].Flags = kVideoPropFlagsManual;  // takes what is set
        TVideoSettingsWindow& w = ShowWindow();
        if (slideTo != INT_MIN)
            w.Sliders[row]->setValue(slideTo);
        else
            TypeInto(w.Edits[row], typed);
        QCOMPARE(FCamera.Props[row].Value, cameraValue);
        QCOMPARE(w.Edits[row]->text(), boxText);
        QCOMPARE(w.Sliders[row]->value(), sliderPos);
        QVERIFY(!FCamera.Sets.empty() || !sent);
        if (sent) {
            const TSetCall last{row, cameraValue, FCamera.Props[row].Flags};
            QVERIFY(FCamera.Sets.back() == last);
        }
        for (const TSetCall& call : FCamera.Sets) {
            QCOMPARE(call.Property, row);  // no other row moved
            QVERIFY(call.Value >= w.Sliders[row]->minimum() && call.Value <= w.Sliders[row]->maximum());
        }
    }

    // A camera that refuses: the row shows the camera's value again, at once for a slider move,
    // when the typing ends for a typed value.
    void refusedValueShowsTheDevicesValue()
    {
        TVideoSettingsWindow& w = ShowWindow();
        FCamera.RefusesValues = true;
        const int row = Row(TVideoProperty::Gain);
        w.Sliders[row]->setValue(100);
        QVERIFY(FCamera.Sets.back() == (TSetCall{row, 100, kVideoPropFlagsManual}));
        QCOMPARE(w.Sliders[row]->value(), 32);
        QCOMPARE(w.Edits[row]->text(), QString("32"));
        TypeInto(w.Edits[row], "7");
        QVERIFY(FCamera.Sets.back() == (TSetCall{row, 7, kVideoPropFlagsManual}));
        QCOMPARE(w.Edits[row]->text(), QString("7"));  // still being typed
        QCOMPARE(w.Sliders[row]->value(), 32);
        QTest::keyClick(w.Edits[row], Qt::Key_Return);
        QCOMPARE(w.Edits[row]->text(), QString("32"));
        QCOMPARE(FCamera.Props[row].Value, 32);
        QCOMPARE(FCamera.Sets.size(), size_t(2));  // showing the camera's value sends nothing
    }

    // A row offers what the device offers for its property: the box only for a property the
    // device can both adjust itself and take from the program, the slider and the value only
    // when the program can set it, nothing for a property with no control at all.
    void rowsOfferWhatTheDeviceOffers_data()
    {
        QTest::addColumn<int>("caps");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("shown");
        const int autoOnly = kVideoPropFlagsAuto, manualOnly = kVideoPropFlagsManual,
                  both = autoOnly | manualOnly;
        QTest::newRow("both, manual") << both << manualOnly << "on 0..255 at 32, \"32\" on, box on ticked";
        QTest::newRow("both, automatic") << both << autoOnly << "on 0..255 at 32, \"32\" on, box on unticked";
        QTest::newRow("manual only") << manualOnly << manualOnly
                                     << "on 0..255 at 32, \"32\" on, box off ticked";
        QTest::newRow("automatic only")
            << autoOnly << autoOnly << "off 0..255 at 32, \"32\" off, box off unticked";
        QTest::newRow("no control") << 0 << manualOnly << "off 0..99 at 0, \"0\" off, box off unticked";
    }

    void rowsOfferWhatTheDeviceOffers()
    {
        QFETCH(int, caps);
        QFETCH(int, flags);
        QFETCH(QString, shown);
        FCamera[TVideoProperty::Gain].Caps = caps;
        FCamera[TVideoProperty::Gain].Flags = flags;
        TVideoSettingsWindow& w = ShowWindow();
        const int gain = Row(TVideoProperty::Gain);
        QCOMPARE(RowState(w, gain), shown);
        // A click on a box that is off changes nothing anywhere.
        if (!w.Checks[gain]->isEnabled()) {
            QTest::mouseClick(w.Checks[gain], Qt::LeftButton, {}, w.Checks[gain]->rect().center());
            QCOMPARE(RowState(w, gain), shown);
            QVERIFY(FCamera.Sets.empty());
        }
    }

    // A switch the device refuses puts the box back, and a move in automatic mode shows the
    // value the device keeps rather than the one the slider was moved to.
    void refusedSwitchAndAutomaticMoves()
    {
        TVideoSettingsWindow& w = ShowWindow();
        const int gain = Row(TVideoProperty::Gain);
        FCamera.RefusesValues = true;
        w.Checks[gain]->click();
        QVERIFY(FCamera.Sets.back() == (TSetCall{gain, 32, kVideoPropFlagsAuto}));
        QVERIFY(w.Checks[gain]->isChecked());
        QCOMPARE(w.PropFlags(gain), kVideoPropFlagsManual);

        FCamera.RefusesValues = false;
        w.Checks[gain]->click();
        QCOMPARE(w.PropFlags(gain), kVideoPropFlagsAuto);
        w.Sliders[gain]->setValue(200);
        QVERIFY(FCamera.Sets.back() == (TSetCall{gain, 200, kVideoPropFlagsAuto}));
        QCOMPARE(w.Sliders[gain]->value(), 32);
        QCOMPARE(w.Edits[gain]->text(), QString("32"));
    }

    // Unticking hands that property alone to the camera; a later slider move keeps it there.
    void boxesSwitchOnlyTheirProperty()
    {
        TVideoSettingsWindow& w = ShowWindow();
        const int gain = Row(TVideoProperty::Gain);
        QVERIFY(w.Checks[gain]->isChecked());
        QTest::mouseClick(w.Checks[gain], Qt::LeftButton, {}, w.Checks[gain]->rect().center());
        QVERIFY(!w.Checks[gain]->isChecked());
        QCOMPARE(FCamera.Sets, (std::vector<TSetCall>{{gain, 32, kVideoPropFlagsAuto}}));
        QCOMPARE(w.PropFlags(gain), kVideoPropFlagsAuto);
        QCOMPARE(FCamera[TVideoProperty::Gain].Flags, kVideoPropFlagsAuto);
        for (int row = 0; row < kVideoPropertyCount; ++row)
            if (row != gain)
                QCOMPARE(FCamera.Props[row].Flags, row == Row(TVideoProperty::WhiteBalance) ? 1 : 2);

        w.Sliders[gain]->setValue(40);
        QVERIFY(FCamera.Sets.back() == (TSetCall{gain, 40, kVideoPropFlagsAuto}));
        QCOMPARE(FCamera[TVideoProperty::Gain].Flags, kVideoPropFlagsAuto);

        // Ticking contrast's box changes contrast's flags only.
        FCamera.Sets.clear();
        const int contrast = Row(TVideoProperty::Contrast);
        FCamera[TVideoProperty::Contrast].Flags = kVideoPropFlagsAuto;
        w.hide();
        w.show();
        QVERIFY(!w.Checks[contrast]->isChecked());
        w.Checks[contrast]->click();
        QCOMPARE(FCamera.Sets, (std::vector<TSetCall>{{contrast, 50, kVideoPropFlagsManual}}));
        QCOMPARE(w.PropFlags(contrast), kVideoPropFlagsManual);
        QCOMPARE(w.PropFlags(gain), kVideoPropFlagsAuto);
    }

    // Without controls every row keeps what it showed, the controls send nothing and no
    // message is shown.
    void noControlsKeepsTheRows()
    {
        TDialogAnswerer answers;
        FHasControls = false;
        TVideoSettingsWindow& first = ShowWindow();
        for (int row = 0; row < kVideoPropertyCount; ++row)
            QCOMPARE(RowState(first, row), QString("on 0..99 at 0, \"0\" on, box on unticked"));
        first.Sliders[0]->setValue(30);  // no read yet: the row does not answer
        QVERIFY(FCamera.Sets.empty());

        FHasControls = true;
        TVideoSettingsWindow& w = ShowWindow();
        QStringList before;
        for (int row = 0; row < kVideoPropertyCount; ++row)
            before << RowState(w, row);
        w.hide();
        FHasControls = false;
        FCamera[TVideoProperty::Brightness].Value = 33;
        w.show();
        QStringList after;
        for (int row = 0; row < kVideoPropertyCount; ++row)
            after << RowState(w, row);
        QCOMPARE(after, before);
        w.Sliders[0]->setValue(5);
        w.Checks[Row(TVideoProperty::Gain)]->click();
        QVERIFY(FCamera.Sets.empty());
        QVERIFY(answers.Requests().empty());
    }
};

QTEST_MAIN(TestVideoSettings)
#include "test_video_settings.moc"
