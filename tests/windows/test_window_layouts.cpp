// Every window but the main one, as a user sees it in each shipped language: its captions are
// the language file's texts, no control outside its window or its panel, none over another, no
// caption cut off or drawn in a smaller font than its window's, no window larger than the screen.
// Without a language file the captions are the built-in English texts, and each caption follows
// its own entry of the string table. The preview runs at each capture size the
// configuration accepts, showing a loaded animation in an area at least the capture size.
// The screen is 1024 x 768, the smallest a user of the program is expected to have.
#include "AboutBox.h"
#include "AnimatedView.h"
#include "ApplicationSetup.h"
#include "ConfigDialog.h"
#include "ErrorReport.h"
#include "ExceptionDialog.h"
#include "GIFBitmap.h"
#include "GIFImage.h"
#include "GradientButton.h"
#include "LangStr.h"
#include "MailEditor.h"
#include "MessageDialog.h"
#include "PreviewWindow.h"
#include "SelectCameraDialog.h"
#include "SendToDialog.h"
#include "SplashWindow.h"
#include "TextAndFileHelpers.h"
#include "VideoSettingsWindow.h"
#include "WindowChecks.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStyleOptionSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

// One caption a window shows: what the user reads where, the string table's entry for it, and
// the program's built-in English text.
struct TCaption {
    // Names the caption in failure messages, as a fixed word such as "title" or "tab 0", or as the
    // control's object name when built by Control.
    QString Where;
    // Reads the caption from the live window; it takes a plain QWidget so that captions of
    // different window types can share one list.
    std::function<QString(QWidget&)> Shown;
    // The string table entry the caption must follow: StrKey(Id) finds its key in a language file,
    // and SetStr replaces its text.
    TStrId Id;
    // The text expected with no language file loaded; KnownText also gives it for the English
    // language.
    const char* English;
};

// One window in one state: made, filled and shown by Show, which returns it. Check holds what
// is particular to that window beyond the shared layout rules ("" when all is well); Captions
// the texts it takes from the string table.
struct TWindowCase {
    // Appears in each data tag, such as "about with credits".
    QString Name;
    // Builds the window under owner, shows it and hands back ownership; only the preview case uses
    // the capture size.
    std::function<std::unique_ptr<QWidget>(QWidget* owner, QSize capture)> Show;
    // Each size becomes its own data row in textsAndLayout, per language, while
    // textsFollowTheStringTable uses only the first size.
    QList<QSize> CaptureSizes{QSize(640, 480)};
    // An empty function means no extra check: both test functions test it before calling.
    std::function<QString(QWidget&, QSize capture)> Check;
    // A case with no captions is left out of textsFollowTheStringTable, and WrongTexts reports
    // nothing for it.
    QList<TCaption> Captions;
};

// A window with one state, checked by the shared rules alone.
TWindowCase Plain(const QString& name, std::function<std::unique_ptr<QWidget>(QWidget*, QSize)> show,
                  QList<TCaption> captions = {})
{
    // The empty braces leave Check as an empty std::function, so the tests skip it until a case
    // assigns one.
    return {name, std::move(show), {QSize(640, 480)}, {}, std::move(captions)};
}

// A caption read from a control of window type T.
template <class T>
TCaption Caption(const QString& where, std::function<QString(T&)> shown, TStrId id, const char* english)
{
    // The cast is unchecked, so the shown function must only be used for a window that Show really
    // builds as a T.
    return {where, [shown](QWidget& window) { return shown(static_cast<T&>(window)); }, id, english};
}

// The caption of the control named `name` (its object name): a button's or label's text, a
// group's title.
TCaption Control(const QString& name, TStrId id, const char* english)
{
    // Looks the control up on every read, so it sees the window as it is at check time.
    const auto shown = [name](QWidget& window) {
        // findChild searches all descendants, including those on hidden tab pages, and returns the
        // first with that object name.
        const QWidget* control = window.findChild<QWidget*>(name);
        if (const auto* button = qobject_cast<const QAbstractButton*>(control))
            return button->text();
        if (const auto* label = qobject_cast<const QLabel*>(control))
            return label->text();
        if (const auto* group = qobject_cast<const QGroupBox*>(control))
            return group->title();
        // A missing control, or one of another type, yields this marker text, so it shows up as a
        // mismatch naming the control instead of failing with a null pointer.
        return QString("(no control with a caption named %1)").arg(name);
    };
    // The object name doubles as the Where label.
    return {name, shown, id, english};
}

// The window's title as the program set it, as the native window carries it and as the desktop
// draws it in the title bar.
QList<TCaption> TitleCaptions(TStrId id, const char* english)
{
    // All three entries share one id and English text, so the Qt title, the native window's title
    // and what the window system draws must all agree.
    return {{"title", [](QWidget& window) { return window.windowTitle(); }, id, english},
            {"native title",
             [](QWidget& window) {
                 // A widget has no window handle until a native window is created for it; the
                 // marker then makes the mismatch readable.
                 return window.windowHandle() ? window.windowHandle()->title()
                                              : QString("(no native window)");
             },
             id, english},
            {"title bar", [](QWidget& window) { return TitleShownByWindowSystem(window); }, id, english}};
}

// The texts a shipped language file gives, by key: one "key=text" a line, the text shown as it is.
QHash<QString, QString> LanguageFileTexts(const QString& language)
{
    // The path is the PICTOVA_BIN_DIR environment variable plus "/Lang/<language>.ini", so
    // "Indonesia" reads Lang/Indonesia.ini there.
    QFile file(qEnvironmentVariable("PICTOVA_BIN_DIR") + "/Lang/" + language + ".ini");
    QHash<QString, QString> texts;
    // An unreadable file gives an empty hash, which textsAndLayout rejects before checking any
    // window.
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    QString content = QString::fromUtf8(file.readAll());
    // Drops a UTF-8 byte order mark, which would otherwise stick to the first key.
    if (content.startsWith(QChar(0xFEFF)))
        content.remove(0, 1);
    // Lines are split on CRLF only.
    for (const QString& line : content.split("\r\n")) {
        const qsizetype equals = line.indexOf(u'=');
        // Skips ";" comments and "[" section headers; equals > 0 needs a non-empty key, and the
        // text is all after the first "=", so "Ok=&OK=x" gives key "Ok" and text "&OK=x". A
        // repeated key keeps its last text.
        if (!line.startsWith(u';') && !line.startsWith(u'[') && equals > 0)
            texts.insert(line.left(equals), line.mid(equals + 1));
    }
    return texts;
}

// One line per caption of `window` that does not show the text `expected` gives for it.
QStringList WrongTexts(const QList<TCaption>& captions, QWidget& window,
                       const std::function<QString(const TCaption&)>& expected)
{
    // Collects every mismatch instead of stopping at the first, so one failure lists all wrong
    // captions of the window.
    QStringList wrong;
    for (const TCaption& caption : captions)
        if (const QString shown = caption.Shown(window); shown != expected(caption))
            wrong << QString("%1 shows \"%2\", not \"%3\"").arg(caption.Where, shown, expected(caption));
    return wrong;
}

// Texts a user reads in a shipped language, written out here so that a misread or missing
// language file cannot pass for a good one: English gives the built-in texts, Indonesia these.
std::optional<QString> KnownText(const QString& language, const TCaption& caption)
{
    // An English run must match the built-in text as well as the English file, so the file and the
    // program must agree.
    if (language == QLatin1String("English"))
        return QString::fromUtf8(caption.English);
    // Built once; it holds only these four entries, and every other caption gets no known text.
    static const std::map<TStrId, QString> indonesian{
        {TStrId::Cancel, "&Batal"},
        {TStrId::frmCfg_lblIdleSpeed_Caption, "Kecepatan pratinjau video saat tidak merekam (FPS)"},
        {TStrId::frmMailEdt_btnClr_Caption, "&Hapus Semua"},
        {TStrId::frmSendConf_lblSendDevDesc_Caption,
         "Kirim ke drive portabel yang tersedia dari perangkat portabel yang Anda pasang."}};
    const auto found = indonesian.find(caption.Id);
    // No value tells the caller to accept whatever the caption shows, so only listed entries are
    // held to a fixed text.
    return found == indonesian.end() ? std::nullopt : std::optional<QString>(found->second);
}

// What each of a send-to dialog's captions needs: its whole width and height, inside its panel.
QString SendToCaptionsWhole(QWidget& dialog, QSize)
{
    // Covers every descendant with a caption, hidden ones included, and gathers all faults.
    QStringList faults;
    for (const QWidget* w : dialog.findChildren<QWidget*>()) {
        if (!HasCaption(w))
            continue;
        // A caption whose text needs more width than its room is reported with both numbers, from
        // the WindowChecks helpers.
        if (NeededCaptionWidth(w) > CaptionRoom(w))
            faults << QString("%1 \"%2\" needs %3, has %4")
                          .arg(w->objectName(), CaptionOf(w))
                          .arg(NeededCaptionWidth(w))
                          .arg(CaptionRoom(w));
        // A control lower than its size hint would clip its text vertically.
        if (w->height() < w->sizeHint().height())
            faults << QString("%1 is %2 high, needs %3")
                          .arg(w->objectName())
                          .arg(w->height())
                          .arg(w->sizeHint().height());
        // geometry is in the parent's coordinates and rect() is the parent's own, so they compare
        // directly: a child at x 150 and 60 wide in a 200-wide panel ends at 209 and is reported.
        if (!w->parentWidget()->rect().contains(w->geometry()))
            faults << w->objectName() + " leaves its panel";
    }
    // No faults joins to an empty string, which the tests read as a pass.
    return faults.join("; ");
}

// Every part of the configuration page shown, visible or not, inside its group or control.
QString ConfigPageInsideItsGroups(QWidget& window, QSize)
{
    // Only the tab page currently shown is checked; each configuration case selects its own page.
    const QWidget* page = static_cast<TConfigDialog&>(window).pgcCfg->currentWidget();
    for (const QWidget* w : page->findChildren<QWidget*>())
        if (const QWidget* group = w->parentWidget(); group != page && !group->rect().contains(w->geometry()))
            return w->objectName() + " leaves " + group->objectName();
    return {};
}

// The camera prompt shown whole and inside the dialog.
QString CameraPromptWhole(QWidget& window, QSize)
{
    const QLabel* prompt = static_cast<TSelectCameraDialog&>(window).lblCamSel;
    // Narrower than its size hint means the prompt's text is cut off.
    if (prompt->width() < prompt->sizeHint().width())
        return QString("lblCamSel is %1 wide, needs %2").arg(prompt->width()).arg(prompt->sizeHint().width());
    // right() is x + width - 1, so a value of the dialog's width or more lies past its right edge.
    if (prompt->geometry().right() >= window.width())
        return "lblCamSel leaves the dialog";
    return {};
}

// The camera choice window's title, prompt and two buttons.
QList<TCaption> CameraChoiceCaptions()
{
    return TitleCaptions(TStrId::frmSelCam_Caption, "Select Webcam")
           + QList<TCaption>{Control("lblCamSel", TStrId::frmSelCam_lblCamSel_Caption,
                                     "Select webcam that do you want to use"),
                             Control("btnOk", TStrId::Ok, "&OK"),
                             Control("btnCancel", TStrId::Cancel, "&Cancel")};
}

QList<TCaption> VideoSettingsCaptions()
{
    // Row order must match the window's Labels, and kVideoPropertyCount must not exceed these ten
    // rows, since rows[row] is read without a bound check.
    const std::pair<TStrId, const char*> rows[] = {
        {TStrId::frmSetvd_lblBrightnessDesc_Caption, "Brightness"},
        {TStrId::frmSetvd_lblContrastDesc_Caption, "Contrast"},
        {TStrId::frmSetvd_lblHueDesc_Caption, "Hue"},
        {TStrId::frmSetvd_lblSaturationDesc_Caption, "Saturation"},
        {TStrId::frmSetvd_lblSharpnessDesc_Caption, "Sharpness"},
        {TStrId::frmSetvd_lblGammaDesc_Caption, "Gamma"},
        {TStrId::frmSetvd_lblColorEnableDesc_Caption, "Color Enable"},
        {TStrId::frmSetvd_lblWhiteBalanceDesc_Caption, "White Balance"},
        {TStrId::frmSetvd_lblBacklightDesc_Caption, "Backlight"},
        {TStrId::frmSetvd_lblGainDesc_Caption, "Gain"}};
    QList<TCaption> captions = TitleCaptions(TStrId::frmSetvd_Caption, "Video Settings");
    // Each label is reached through the window's Labels list, not by object name, and is named
    // "row N label" in failures.
    for (int row = 0; row < kVideoPropertyCount; ++row)
        captions << Caption<TVideoSettingsWindow>(
            QString("row %1 label").arg(row),
            [row](TVideoSettingsWindow& w) { return w.Labels[row]->text(); }, rows[row].first,
            rows[row].second);
    return captions;
}

QList<TCaption> ConfigCaptions()
{
    using T = TConfigDialog;
    // The three tabs are read by index, matching pages 0 to 2 that WindowCases shows; every page's
    // case checks the whole list, hidden pages included.
    return TitleCaptions(TStrId::frmCfg_Caption, "Configuration")
           + QList<TCaption>{
               Caption<T>(
                   "tab 0", [](T& d) { return d.pgcCfg->tabText(0); }, TStrId::frmCfg_tbVid_Caption, "Video"),
               Caption<T>(
                   "tab 1", [](T& d) { return d.pgcCfg->tabText(1); }, TStrId::frmCfg_tbGaly_Caption,
                   "Gallery"),
               Caption<T>(
                   "tab 2", [](T& d) { return d.pgcCfg->tabText(2); }, TStrId::frmCfg_tbLang_Caption,
                   "Language"),
               Control("grpCapDev", TStrId::frmCfg_grpCapDev_Caption, "Capture Device"),
               Control("lblCapDevDesc", TStrId::frmCfg_lblCapDevDesc_Caption,
                       "Select the default capture device you use"),
               Control("grpCapWnd", TStrId::frmCfg_grpCapWnd_Caption, "Capture Window"),
               Control("lblWndW", TStrId::frmCfg_lblWndW_Caption, "Window Width"),
               Control("lblWndH", TStrId::frmCfg_lblWndH_Caption, "Window Height"),
               Control("cbxVsstr", TStrId::frmCfg_cbxVsstr_Caption, "Show Video Settings when startup"),
               Control("grpCapSet", TStrId::frmCfg_grpCapSet_Caption, "Capture Settings"),
               Control("lblIdleSpeed", TStrId::frmCfg_lblIdleSpeed_Caption,
                       "Preview video speed when not recorded (FPS)"),
               Control("grpGalySet", TStrId::frmCfg_grpGalySet_Caption, "Gallery location"),
               Control("lblGalySetDesc", TStrId::frmCfg_lblGalySetDesc_Caption,
                       "Select the default location of Gallery"),
               Control("rdAppdir", TStrId::frmCfg_rdAppdir_Caption, "In application folder"),
               Control("rdCusdir", TStrId::frmCfg_rdCusdir_Caption, "Other location"),
               Control("btnBrowse", TStrId::frmCfg_btnBrowse_Caption, "Browse"),
               Control("grpFileSet", TStrId::frmCfg_grpFileSet_Caption, "Animation file"),
               Control("cbxOptimize", TStrId::frmCfg_cbxOptimize_Caption,
                       "O&ptimize for size (store only the pixels that change)"),
               Control("lblTolerance", TStrId::frmCfg_lblTolerance_Caption,
                       "Colour tolerance (0 = lossless):"),
               Control("cbxBestColors", TStrId::frmCfg_cbxBestColors_Caption,
                       "&Best colours (slower, truer palette)"),
               Control("cbxDither", TStrId::frmCfg_cbxDither_Caption, "&Dither the best colours"),
               Control("cbxMaxSize", TStrId::frmCfg_cbxMaxSize_Caption, "&Keep files under"),
               Control("lblMaxSizeUnit", TStrId::frmCfg_lblMaxSizeUnit_Caption, "MB"),
               Control("grpLangSet", TStrId::frmCfg_grpLangSet_Caption, "Language"),
               Control("lblLangSetDesc", TStrId::frmCfg_lblLangSetDesc_Caption,
                       "Select the interface language"),
               Control("btnOk", TStrId::Ok, "&OK"),
               Control("btnCancel", TStrId::Cancel, "&Cancel")};
}

// The about box's title, texts and two buttons.
QList<TCaption> AboutCaptions()
{
    return TitleCaptions(TStrId::frmAbt_Caption, "About")
           + QList<TCaption>{
               Control("Comments", TStrId::frmAbt_Comments_Caption,
                       "Critics and feedback are open to eMail that shown in bottom or enter to our site."),
               Control("PhysMemDesc", TStrId::frmAbt_PhysMemDesc_Caption, "Physical Memory Available:"),
               Control("FreeResDesc", TStrId::frmAbt_FreeResDesc_Caption, "Memory in Use:"),
               Control("OsNameDesc", TStrId::frmAbt_OsNameDesc_Caption, "Operating System:"),
               Control("lblUpd", TStrId::frmAbt_lblUpd_Caption,
                       "Check and update to the latest version now!"),
               Control("btnCredits", TStrId::frmAbt_btnCredits_Caption, "&Credits"),
               Control("btnOk", TStrId::Ok, "&OK")};
}

QList<TCaption> PreviewCaptions()
{
    using T = TPreviewWindow;
    // The Copy text belongs to an action, not a widget, so it is read from actCopy directly
    // instead of through Control.
    return TitleCaptions(TStrId::frmPrevw_Caption, "Preview Result")
           + QList<TCaption>{Control("btnDel", TStrId::frmPrevw_btnDel_Caption, "&Delete"),
                             Control("btnExp", TStrId::frmPrevw_btnExp_Caption, "Open in &explorer"),
                             Control("btnSend", TStrId::frmPrevw_btnSend_Caption, "&Send to..."),
                             Control("btnOk", TStrId::Ok, "&OK"),
                             Caption<T>(
                                 "Copy", [](T& w) { return w.actCopy->text(); },
                                 TStrId::frmPrevw_mnuCopy_Caption, "&Copy")};
}

// The send-to dialog's title, description, both choices with their descriptions, and the two
// buttons.
QList<TCaption> SendToCaptions()
{
    return TitleCaptions(TStrId::frmSendConf_Caption, "Send to...")
           + QList<TCaption>{
               Control("lblSendDesc", TStrId::frmSendConf_lblSendDesc_Caption,
                       "Select the ways to send your result!"),
               Control("rbSendMail", TStrId::frmSendConf_rbSendMail_Caption, "Send to Mail"),
               Control("lblSendMailDesc", TStrId::frmSendConf_lblSendMailDesc_Caption,
                       "Send via e-Mail through your default mail client."),
               Control("rbSendDev", TStrId::frmSendConf_rbSendDev_Caption, "Send to portable drive"),
               Control("lblSendDevDesc", TStrId::frmSendConf_lblSendDevDesc_Caption,
                       "Send to available portable drive from portable device you attached."),
               Control("btnOk", TStrId::Ok, "&OK"),
               Control("btnCancel", TStrId::Cancel, "&Cancel")};
}

// The mail editor's title, field labels and three buttons.
QList<TCaption> MailEditorCaptions()
{
    return TitleCaptions(TStrId::frmMailEdt_Caption, "Mail Editor")
           + QList<TCaption>{Control("lblSubjDesc", TStrId::frmMailEdt_lblSubjDesc_Caption, "Subject"),
                             Control("lblBodyDesc", TStrId::frmMailEdt_lblBodyDesc_Caption, "Body"),
                             Control("btnClr", TStrId::frmMailEdt_btnClr_Caption, "C&lear All"),
                             Control("btnOk", TStrId::Ok, "&OK"),
                             Control("btnCancel", TStrId::Cancel, "&Cancel")};
}

// The main window's skin, carried by the program's resources.
QString SkinStyleSheet()
{
    // Read from the compiled-in resources; a failed open gives an empty sheet, which initTestCase
    // rejects.
    QFile file(":/pictova/skin/wispblue.qss");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Writes a two-frame animation of the given size, one solid colour per frame, and returns the path
// so it can go straight into LoadResult.
QString WriteAnimation(const QString& path, QSize size)
{
    TGIFImage image;
    for (TColor colour : {TColor(0x0000FF), TColor(0x00FF00)}) {
        TBitmap frame(size.width(), size.height(), TPixelFormat::Bits24);
        // Fills pixel by pixel: at the 800 x 600 capture the animation is 400 x 300, so 120000
        // pixels per frame.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                frame.SetPixel(x, y, colour);
        image.Add(frame);
    }
    image.SaveToFile(QFile::encodeName(path).toStdString());
    return path;
}

// Shows the window and processes pending events so layout and geometry settle before the checks,
// then converts to the QWidget pointer the cases return.
template <class T>
std::unique_ptr<QWidget> Shown(std::unique_ptr<T> window)
{
    window->show();
    QCoreApplication::processEvents();
    return window;
}

// Whether a spin box draws its up arrow: dark pixels in the middle of its up button (the
// button's own edges left aside).
bool ArrowsShown(QAbstractSpinBox& box)
{
    // The style option mirrors the spin box, so the style gives the same up-button rectangle it
    // uses when painting it.
    QStyleOptionSpinBox option;
    option.initFrom(&box);
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
    option.frame = true;
    const QRect up = box.style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, &box);
    // grab renders the spin box as drawn, in widget coordinates, the same ones as up.
    const QImage image = box.grab().toImage();
    int dark = 0;
    // Skips two rows and three columns at each edge of the button so its border does not count: a
    // 16 x 10 button leaves 10 x 6 pixels sampled.
    for (int y = up.top() + 2; y <= up.bottom() - 2; ++y)
        for (int x = up.left() + 3; x <= up.right() - 3; ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    // At least three pixels darker than grey level 100 count as an arrow.
    return dark >= 3;
}

// Shows the dialog first, then switches the tab, then processes events so the chosen page is laid
// out.
std::unique_ptr<QWidget> ConfigOnPage(QWidget* owner, int page)
{
    auto dialog = std::make_unique<TConfigDialog>(owner);
    dialog->show();
    dialog->pgcCfg->setCurrentIndex(page);
    QCoreApplication::processEvents();
    return dialog;
}

std::unique_ptr<QWidget> ExceptionReport(QWidget* owner, bool details)
{
    auto dialog = std::make_unique<TExceptionDialog>(owner);
    // Throwing and catching produces a real exception pointer for DescribeError to describe.
    try {
        throw std::runtime_error("'abc' is not a valid floating point value");
    } catch (...) {
        dialog->SetError(DescribeError(std::current_exception()), nullptr);
    }
    dialog->show();
    // Delivers queued calls posted to the dialog while it was shown, before the details are
    // opened.
    QCoreApplication::sendPostedEvents(dialog.get(), QEvent::MetaCall);
    if (details)
        dialog->SetDetailsVisible(true);
    QCoreApplication::processEvents();
    return dialog;
}

QString LongMessage()
{
    // A message many times the short case's length: a formatted CopyError with two long paths,
    // followed by ConfDelete twice.
    return StrFormat(TStrId::CopyError, {QStringLiteral("/home/someone/Pictures/Gallery/ANIMATION_12.GIF"),
                                         QStringLiteral("/media/someone/PORTABLE DRIVE/Animations for the "
                                                        "holiday/ANIMATION_12.GIF")})
           + u' ' + Str(TStrId::ConfDelete) + u' ' + Str(TStrId::ConfDelete);
}

// A warning dialog titled with ConfCap, with the given text and buttons.
std::unique_ptr<QWidget> MessageBox(QWidget* owner, const QString& text, TMsgButtons buttons)
{
    TDialogRequest request;
    request.Owner = owner;
    request.Caption = Str(TStrId::ConfCap);
    request.Text = text;
    request.Icon = TMsgIcon::Warning;
    request.Buttons = buttons;
    return Shown(std::make_unique<TMessageDialog>(request));
}

// Rebuilt in each data function and each test row, and rows store only an index, so the list must
// come out in the same order every time.
QList<TWindowCase> WindowCases(const QString& folder)
{
    QList<TWindowCase> cases;
    cases << Plain(
        "camera choice",
        [](QWidget* owner, QSize) {
            auto dialog = std::make_unique<TSelectCameraDialog>(owner);
            // Gives the dialog a fixed list of two camera names.
            dialog->SetCamNamesSource([] { return QStringList{"Integrated Camera", "USB Webcam C270"}; });
            return Shown(std::move(dialog));
        },
        CameraChoiceCaptions());
    // back() is the case just added, so this sets the camera choice check.
    cases.back().Check = CameraPromptWhole;
    cases << Plain(
        "video settings",
        [](QWidget* owner, QSize) { return Shown(std::make_unique<TVideoSettingsWindow>(owner)); },
        VideoSettingsCaptions());
    // One case per configuration tab, all sharing the group check.
    for (int page = 0; page < 3; ++page) {
        cases << Plain(
            QString("configuration page %1").arg(page),
            [page](QWidget* owner, QSize) { return ConfigOnPage(owner, page); }, ConfigCaptions());
        cases.back().Check = ConfigPageInsideItsGroups;
        // Page 1 also samples its spin boxes, after the group check has passed.
        if (page == 1)
            cases.back().Check = [](QWidget& window, QSize capture) {
                auto& dialog = static_cast<TConfigDialog&>(window);
                if (const QString fault = ConfigPageInsideItsGroups(window, capture); !fault.isEmpty())
                    return fault;
                // Both boxes are checked before the arrows are sampled, so the spin boxes are
                // drawn in the state these boxes give them.
                dialog.cbxOptimize->setChecked(true);
                dialog.cbxMaxSize->setChecked(true);
                if (!ArrowsShown(*dialog.spMaxSize))
                    return QString("spMaxSize has no arrows");
                return ArrowsShown(*dialog.spTolerance) ? QString() : QString("spTolerance has no arrows");
            };
    }
    cases << Plain(
        "about", [](QWidget* owner, QSize) { return Shown(std::make_unique<TAboutBox>(owner)); },
        AboutCaptions());
    cases << Plain(
        "about with credits",
        [](QWidget* owner, QSize) {
            // The credits click runs after show, with no further event processing before the
            // checks.
            auto about = std::make_unique<TAboutBox>(owner);
            about->show();
            about->btnCreditsClick();
            return std::unique_ptr<QWidget>(std::move(about));
        },
        AboutCaptions());
    // The splash has no owner and no captions, so it is left out of textsFollowTheStringTable.
    cases << Plain("splash", [](QWidget*, QSize) {
        auto splash = std::make_unique<TSplashWindow>();
        splash->ShowSplash(0);
        return std::unique_ptr<QWidget>(std::move(splash));
    });
    // Four capture sizes, so eight rows in textsAndLayout; each row writes result.gif in the
    // temporary folder anew.
    cases << TWindowCase{"preview",
                         [folder](QWidget* owner, QSize capture) {
                             auto preview = std::make_unique<TPreviewWindow>(owner);
                             preview->SetCaptureSize(capture);
                             // The animation is half the capture size: at 320 x 240 it is 160 x
                             // 120.
                             preview->LoadResult(WriteAnimation(folder + "/result.gif", capture / 2));
                             return Shown(std::move(preview));
                         },
                         {QSize(160, 120), QSize(320, 240), QSize(640, 480), QSize(800, 600)},
                         [](QWidget& window, QSize capture) {
                             auto& preview = static_cast<TPreviewWindow&>(window);
                             const QRect area = preview.picturePanel->contentsRect();
                             // The panel's area inside its frame must hold the whole capture size,
                             // e.g. at least 320 x 240.
                             if (area.width() < capture.width() || area.height() < capture.height())
                                 return QString("picture area %1x%2").arg(area.width()).arg(area.height());
                             // The view must be visible, inside that area, and exactly half the
                             // capture size, the size of the animation written.
                             if (!preview.pictureView->isVisible()
                                 || !area.contains(preview.pictureView->geometry())
                                 || preview.pictureView->size() != capture / 2)
                                 return QString("the animation is not shown whole");
                             return QString();
                         },
                         PreviewCaptions()};
    cases << Plain(
        "send to", [](QWidget* owner, QSize) { return Shown(std::make_unique<TSendToDialog>(owner)); },
        SendToCaptions());
    // The send-to dialog takes the caption check instead of the shared layout rules alone.
    cases.back().Check = SendToCaptionsWhole;
    cases << Plain(
        "mail editor",
        [](QWidget* owner, QSize) {
            auto editor = std::make_unique<TMailEditor>(owner);
            // Points the mail editor at the PICTOVA_BIN_DIR folder.
            editor->SetMailFolder(qEnvironmentVariable("PICTOVA_BIN_DIR"));
            return Shown(std::move(editor));
        },
        MailEditorCaptions());
    // The error report with its details closed, then open.
    cases << Plain("exception report", [](QWidget* owner, QSize) { return ExceptionReport(owner, false); });
    cases << Plain("exception report with details",
                   [](QWidget* owner, QSize) { return ExceptionReport(owner, true); });
    // Four button sets, each shown with a short and a long message: eight cases.
    const std::pair<const char*, TMsgButtons> buttonSets[] = {{"OK", TMsgButtons::Ok},
                                                              {"OK Cancel", TMsgButtons::OkCancel},
                                                              {"Yes No", TMsgButtons::YesNo},
                                                              {"Yes No Cancel", TMsgButtons::YesNoCancel}};
    // Each lambda below copies buttons with an init-capture, since C++17 lambdas cannot capture
    // structured bindings.
    for (const auto& [buttonsName, buttons] : buttonSets) {
        cases << Plain(QString("short message, %1").arg(buttonsName),
                       [buttons = buttons](QWidget* owner, QSize) {
                           return MessageBox(owner, Str(TStrId::ConfDelete), buttons);
                       });
        cases << Plain(
            QString("long message, %1").arg(buttonsName),
            [buttons = buttons](QWidget* owner, QSize) { return MessageBox(owner, LongMessage(), buttons); });
    }
    // The order of appends fixes each case's index.
    return cases;
}

}  // namespace

// Parameterised tests over every case from WindowCases; Qt Test runs the private slots, calling
// cleanup after each row.
class TestWindowLayouts : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;

private slots:
    // Fails at once if the temporary folder or the skin is missing, since every row needs both.
    void initTestCase()
    {
        SetUpApplication();
        QVERIFY(FDir.isValid());
        QVERIFY(!SkinStyleSheet().isEmpty());
    }
    // Undoes SetStr and language loading so no row's texts leak into the next.
    void cleanup() { ResetStrings(); }

    // Each window in each shipped language: its captions are the language file's texts, and its
    // layout has none of the faults a user would see.
    void textsAndLayout_data()
    {
        // One row per language, case and capture size, tagged e.g. "Indonesia, preview 320x240".
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("index");
        QTest::addColumn<QSize>("capture");
        const QList<TWindowCase> cases = WindowCases(FDir.path());
        for (const QString language : {"English", "Indonesia"})
            for (int i = 0; i < cases.size(); ++i)
                for (QSize capture : cases[i].CaptureSizes)
                    QTest::addRow("%s, %s %dx%d", qPrintable(language), qPrintable(cases[i].Name),
                                  capture.width(), capture.height())
                        << language << i << capture;
    }

    void textsAndLayout()
    {
        // Loads the language into the program, then reads the file separately to have texts to
        // compare against.
        QFETCH(QString, language);
        QFETCH(int, index);
        QFETCH(QSize, capture);
        QVERIFY(LoadShippedLanguage(language));
        const QHash<QString, QString> fileTexts = LanguageFileTexts(language);
        QVERIFY(!fileTexts.isEmpty());
        // The case is rebuilt and picked by its stored index.
        const TWindowCase windowCase = WindowCases(FDir.path()).at(index);
        // A fresh, unshown owner per row, so windows from earlier rows cannot affect this one.
        QWidget mainWindow;
        std::unique_ptr<QWidget> window = ShowOwned(windowCase, mainWindow, capture);
        QVERIFY(window->isVisible());
        const QStringList wrong = WrongTexts(windowCase.Captions, *window, [&](const TCaption& caption) {
            // A key missing from the file yields a marker text, so the failure names the key.
            return fileTexts.value(StrKey(caption.Id), "(no " + StrKey(caption.Id) + " in the file)");
        });
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("\n")));
        const QStringList unknown = WrongTexts(windowCase.Captions, *window, [&](const TCaption& caption) {
            // value_or is evaluated even for known texts; captions with no known text compare
            // against themselves and pass.
            return KnownText(language, caption).value_or(caption.Shown(*window));
        });
        QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join("\n")));
        // The shared layout rules come from WindowChecks; they run before Check.
        const QStringList faults = LayoutFaults(*window);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
        // PICTOVA_SCREENSHOTS=<folder>: each window as drawn, to look at (under Xvfb for real frames).
        if (const QString shots = qEnvironmentVariable("PICTOVA_SCREENSHOTS"); !shots.isEmpty())
            window->grab().save(
                QString("%1/%2.png").arg(shots, QString(QTest::currentDataTag()).replace(' ', '_')));
        // Check runs last, since page 1's check changes the window by checking boxes.
        if (windowCase.Check) {
            const QString fault = windowCase.Check(*window, capture);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
    }

    // Without a language file each caption is the built-in English text; with a stand-in file
    // that gives every entry a text of its own, each caption is its own entry's.
    void textsFollowTheStringTable_data()
    {
        // Each row pairs a replacement word with a case index.
        QTest::addColumn<QString>("replacement");  // empty: the built-in English texts
        QTest::addColumn<int>("index");
        // Only cases with captions get rows, once built in and once with the word "Ganti".
        const QList<TWindowCase> cases = WindowCases(FDir.path());
        for (const QString replacement : {"", "Ganti"})
            for (int i = 0; i < cases.size(); ++i)
                if (!cases[i].Captions.isEmpty())
                    QTest::addRow("%s, %s", replacement.isEmpty() ? "built-in" : "stand-in file",
                                  qPrintable(cases[i].Name))
                        << replacement << i;
    }

    void textsFollowTheStringTable()
    {
        QFETCH(QString, replacement);
        QFETCH(int, index);
        const TWindowCase windowCase = WindowCases(FDir.path()).at(index);
        // Texts are replaced before the window is built, so it is made with them.
        if (!replacement.isEmpty())
            for (const TCaption& caption : windowCase.Captions)
                SetStr(caption.Id, ReplacedText(replacement, caption.Id));
        QWidget mainWindow;
        // The first size is enough here: captions do not depend on the capture size.
        const QSize capture = windowCase.CaptureSizes.first();
        std::unique_ptr<QWidget> window = ShowOwned(windowCase, mainWindow, capture);
        QVERIFY(window->isVisible());
        // ExpectedText gives the built-in English text for an empty replacement, otherwise the
        // text expected for that entry.
        const QStringList wrong = WrongTexts(windowCase.Captions, *window, [&](const TCaption& caption) {
            return ExpectedText(replacement, caption.Id, caption.English);
        });
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("\n")));
        // The window-specific check must also hold with the replaced texts.
        if (windowCase.Check) {
            const QString fault = windowCase.Check(*window, capture);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
    }

private:
    // Every window but the splash belongs to the main window, whose skin it takes on.
    static std::unique_ptr<QWidget> ShowOwned(const TWindowCase& windowCase, QWidget& mainWindow,
                                              QSize capture)
    {
        // Names and skins the owner before Show, so the owned window is built under the skinned
        // owner.
        mainWindow.setObjectName("frmMain");
        mainWindow.setStyleSheet(SkinStyleSheet());
        return windowCase.Show(&mainWindow, capture);
    }
};

// A screen of 1024 x 768 instead of the offscreen platform's 800 x 600.
int main(int argc, char** argv)
{
    // Declared before the application, so the config file outlives it, since locals are destroyed
    // in reverse order.
    QTemporaryDir screens;
    // Only a platform set exactly to "offscreen" is reconfigured; other platforms keep their real
    // screens.
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen") && screens.isValid()) {
        QFile config(screens.filePath("screens.json"));
        if (config.open(QIODevice::WriteOnly))
            config.write(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1024, "height": 768,
                             "logicalDpi": 96, "logicalBpi": 96, "dpr": 1}]})");
        // Closing writes the file out before Qt reads it.
        config.close();
        // Must happen before QApplication is built, since the platform plugin and its screens are
        // set up then.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    }
    // Qt Test runs the slots under this application, with the configured screen.
    QApplication app(argc, argv);
    TestWindowLayouts test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_layouts.moc"
