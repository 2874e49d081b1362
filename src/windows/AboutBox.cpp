/*
 * Builds the fixed-size About dialog from absolutely placed labels in three panels: product and
 * facts side by side, and a credits panel over both areas that the credits button swaps in. Every
 * showing runs FormShow, which re-reads the UI texts, fills the fixed texts and pictures at the
 * first showing, and reads the memory and kernel facts afresh. One event filter handles hovering
 * and clicking the three link labels and a Ctrl+click on the logo, which loads an animation into
 * burstView. F9 opens a keyword box answered by ReplyToKeyword.
 */
#include "AboutBox.h"

#include "AnimatedView.h"
#include "AppVersion.h"
#include "GIFImage.h"
#include "GradientButton.h"
#include "GradientPaint.h"
#include "LangStr.h"
#include "Language.h"
#include "MessageService.h"
#include "ProgramPictures.h"
#include "SystemFacts.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QUrl>

namespace {

// What the keyword box's replies are signed with.
constexpr const char* kReplySignature = "Pictova";

// Creates a child label at (x, y); the caller sets its size or calls adjustSize once the text is
// known.
QLabel* AboutLabel(QWidget* parent, const char* name, int x, int y, bool bold = false)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->move(x, y);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

// A link: blue, underlined, hand cursor.
void MakeLink(QLabel* label)
{
    label->setCursor(Qt::PointingHandCursor);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(palette);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
}

// setFont replaces the whole font, so underline is set again to keep the look MakeLink gave.
void SetLinkBold(QLabel* label, bool bold)
{
    QFont font = label->font();
    font.setBold(bold);
    font.setUnderline(true);
    label->setFont(font);
}

// Auto-filled background so the panel paints its palette over the gradient the dialog draws behind
// it.
QFrame* AboutPanel(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    panel->setGeometry(geometry);
    panel->setAutoFillBackground(true);
    return panel;
}

}  // namespace

// "close" is checked before the table and returns CloseProgram with no text. For example,
// "quality" gives the table's reply, while "Quality" or an empty answer falls through to the
// default text.
TKeywordReply ReplyToKeyword(const QString& answer)
{
    // Compared exactly, letter case included; the first match decides.
    static const struct {
        const char* Keyword;
        const char* Reply;
    } kReplies[] = {
        {"nwvidunqzbf", "Don't worry about love, God will makes your love if possible :)"},
        {"jihzggihd", "Forget it and just make new relationship with other people :p"},
        {"orvantek",
         "Orvantek means a vantage point over the world: tools that look out through your camera."},
        {"quality", "Quality! Not Quantity!"},
        {"dev", "Developed by the Orvantek Pictova team."},
        {"wcgbyfoxhjdfsbqqufzboxykqrvhctvczjbenliqaqlxy", "Damn 2 VAREVU!"},
        {"receipe", "Just using your brain man!"},
    };
    if (answer == QLatin1String("close"))
        return {true, {}};
    for (const auto& r : kReplies)
        if (answer == QLatin1String(r.Keyword))
            return {false, QString::fromUtf8(r.Reply)};
    return {false, QStringLiteral("Nothing magic man!")};
}

// Truncates to whole KiB, e.g. 8388608000 bytes gives 8192000, shown as "8,192,000 KB" in an
// English locale.
QString MemoryText(quint64 totalBytes)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::DefaultNumberOptions);  // with the group separator
    return locale.toString(totalBytes / 1024) + QStringLiteral(" KB");
}

QString OperatingSystemText(const QString& kernelName, const QString& kernelRelease)
{
    // "6.1.0-13-amd64": major, minor and build numbers, then what the distribution added.
    static const QRegularExpression version(
        QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?[-+._~]?(.*)$"));
    // The digits are required at the start, so a release such as "abc" does not match and every
    // capture is empty.
    const QRegularExpressionMatch m = version.match(kernelRelease);
    const int major = m.captured(1).toInt();
    const int minor = m.captured(2).toInt();
    const int build = m.captured(3).toInt();
    // With no match, the whole release string becomes the update part and all three numbers read
    // 0, e.g. "Linux 0.0 (Build 0), Update abc.".
    const QString update = m.hasMatch() ? m.captured(4) : kernelRelease;
    // Missing minor or build parts read 0: "5.10" gives "Linux 5.10 (Build 0)." with no update
    // part.
    QString text = QStringLiteral("%1 %2.%3 (Build %4)").arg(kernelName).arg(major).arg(minor).arg(build);
    if (!update.isEmpty())
        text += QStringLiteral(", Update ") + update;
    return text + u'.';
}

// Only the title and close button are requested, so the window has no minimise or maximise
// buttons; all child geometry below assumes the fixed 626×314 size.
TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("frmAbt");
    setFixedSize(626, 314);

    imgLogo = AboutLabel(this, "imgLogo", 8, 8);
    imgLogo->resize(256, 256);
    burstView = new TAnimatedView(this);
    burstView->setObjectName("burstView");
    // Lies inside the logo's 256×256 area, and the logo's event filter tests clicks against this
    // rectangle.
    burstView->setGeometry(144, 72, 96, 90);
    // Hidden until it holds the animation: the logo underneath takes the clicks meant for it.
    burstView->hide();
    imgLogo->installEventFilter(this);

    auto* bevel = new QFrame(this);
    bevel->setObjectName("Bevel1");
    bevel->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    bevel->setGeometry(8, 272, 609, 2);

    lblUpd = AboutLabel(this, "lblUpd", 8, 288);
    lblUpd->resize(337, 13);
    lblUpd->setAlignment(Qt::AlignCenter);
    MakeLink(lblUpd);

    CreateProductPanel();
    CreateFactsPanel();
    CreateCreditsPanel();

    btnCredits = new TGradientButton(this);
    btnCredits->setObjectName("btnCredits");
    btnCredits->setGeometry(360, 281, 122, 25);
    // Enter closes the box wherever the focus is; only a click shows the credits.
    btnCredits->setAutoDefault(false);
    connect(btnCredits, &QPushButton::clicked, this, &TAboutBox::btnCreditsClick);
    btnOk = new TGradientButton(this, TButtonGlyph::Ok);
    btnOk->setObjectName("btnOk");
    btnOk->setGeometry(488, 281, 122, 25);
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

    // lblMail and lblWeb are created in CreateProductPanel, so this loop must run after it.
    for (QLabel* link : {lblMail, lblWeb, lblUpd})
        link->installEventFilter(this);
    // Mouse tracking makes MouseMove arrive without a button held, so moving off a link onto the
    // dialog or the product panel clears its bold.
    setMouseTracking(true);
    productPanel->setMouseTracking(true);
    productPanel->installEventFilter(this);
    installEventFilter(this);
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::CreateProductPanel()
{
    productPanel = AboutPanel(this, "productPanel", QRect(272, 8, 345, 137));
    ProgramIcon = AboutLabel(productPanel, "ProgramIcon", 24, 16);
    ProgramIcon->resize(32, 32);
    ProgramIcon->setScaledContents(true);
    ProductName = AboutLabel(productPanel, "ProductName", 88, 16, true);
    ProductName->setText(QString::fromUtf8(kProductName));
    Version = AboutLabel(productPanel, "Version", 88, 32);
    Version->setText(QStringLiteral("Version %1").arg(GetAppVer()));
    LegalNotice = AboutLabel(productPanel, "LegalNotice", 8, 56);
    LegalNotice->setText(QString::fromUtf8(kLegalNotice));
    Comments = AboutLabel(productPanel, "Comments", 8, 72);
    Comments->resize(329, 33);
    Comments->setWordWrap(true);
    Comments->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblMail = AboutLabel(productPanel, "lblMail", 8, 112);
    MakeLink(lblMail);
    lblWeb = AboutLabel(productPanel, "lblWeb", 208, 112);
    lblWeb->resize(128, 13);
    lblWeb->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    MakeLink(lblWeb);
    // These texts are fixed at creation; lblMail is sized again in FormShow once its text is set.
    for (QLabel* label : {ProductName, Version, LegalNotice, lblMail})
        label->adjustSize();
}

// The labels stay empty here; FormShow sets the captions and ReadFacts the values, then all six
// are resized to fit.
void TAboutBox::CreateFactsPanel()
{
    factsPanel = AboutPanel(this, "factsPanel", QRect(272, 152, 345, 113));
    PhysMemDesc = AboutLabel(factsPanel, "PhysMemDesc", 8, 8, true);
    PhysMem = AboutLabel(factsPanel, "PhysMem", 8, 24);
    FreeResDesc = AboutLabel(factsPanel, "FreeResDesc", 8, 40, true);
    FreeRes = AboutLabel(factsPanel, "FreeRes", 8, 56);
    OsNameDesc = AboutLabel(factsPanel, "OsNameDesc", 8, 72, true);
    OsName = AboutLabel(factsPanel, "OsName", 8, 88);
}

void TAboutBox::CreateCreditsPanel()
{
    // Spans y 8 to 265, covering both the product panel (8 to 145) and the facts panel (152 to
    // 265), so only one view is visible at a time.
    pnlCredits = AboutPanel(this, "pnlCredits", QRect(272, 8, 345, 257));
    creds = new QPlainTextEdit(pnlCredits);
    creds->setObjectName("creds");
    creds->setGeometry(8, 8, 329, 241);
    creds->setReadOnly(true);
    creds->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    creds->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    creds->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    creds->setBackgroundRole(QPalette::Button);
    QPalette palette = creds->palette();
    // The text area takes the button colour as its base, so the read-only credits read as part of
    // the panel.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    creds->setPalette(palette);
    pnlCredits->hide();
}

// Texts come from the string table at every showing, so a language change appears the next time
// the box opens.
void TAboutBox::FormShow()
{
    setWindowTitle(Str(TStrId::frmAbt_Caption));
    Comments->setText(Str(TStrId::frmAbt_Comments_Caption));
    PhysMemDesc->setText(Str(TStrId::frmAbt_PhysMemDesc_Caption));
    FreeResDesc->setText(Str(TStrId::frmAbt_FreeResDesc_Caption));
    OsNameDesc->setText(Str(TStrId::frmAbt_OsNameDesc_Caption));
    lblUpd->setText(Str(TStrId::frmAbt_lblUpd_Caption));
    btnCredits->setText(Str(TStrId::frmAbt_btnCredits_Caption));
    btnOk->setText(Str(TStrId::Ok));

    // What changes with neither the language nor the moment is filled at the first showing
    // (not at start-up, when the box is made).
    if (imgLogo->pixmap().isNull()) {
        creds->setPlainText(CreditsText());
        lblMail->setText(QString::fromUtf8(kContactMail));
        lblMail->adjustSize();
        lblWeb->setText(QString::fromUtf8(kWebAddress));
        imgLogo->setPixmap(QPixmap::fromImage(ProgramLogo()));
        ProgramIcon->setPixmap(::ProgramIcon().pixmap(32, 32));
    }
    // Each showing starts on the product view, even if it was closed while the credits were shown.
    pnlCredits->hide();
    productPanel->show();
    factsPanel->show();

    lblMail->setToolTip(StrFormat(TStrId::SendMailHint, {QString::fromUtf8(kContactMail)}));
    lblWeb->setToolTip(StrFormat(TStrId::WebsiteHint, {QString::fromUtf8(kWebAddress)}));
    HoverLinks(nullptr);

    ReadFacts();
    for (QLabel* label : {PhysMemDesc, PhysMem, FreeResDesc, FreeRes, OsNameDesc, OsName})
        label->adjustSize();
}

void TAboutBox::ReadFacts()
{
    const TMemoryFacts memory = ReadMemoryFacts();
    PhysMem->setText(MemoryText(memory.TotalBytes));
    // The part of the memory in use: not available to new programs.
    int load = 0;
    // A zero total would divide by zero, and more available than total would wrap the unsigned
    // subtraction; either case shows 0 %. Example: 8 GiB total and 2 GiB available give 75 %.
    if (memory.TotalBytes > 0 && memory.AvailableBytes <= memory.TotalBytes)
        load = int((memory.TotalBytes - memory.AvailableBytes) * 100 / memory.TotalBytes);
    FreeRes->setText(QStringLiteral("%1 %").arg(load));
    const TKernelFacts kernel = ReadKernelFacts();
    // An unreadable kernel name leaves the line empty instead of showing "0.0 (Build 0)".
    OsName->setText(kernel.Name.isEmpty() ? QString() : OperatingSystemText(kernel.Name, kernel.Release));
}

// FormShow runs before the base showEvent, so the texts and sizes are set before the first paint;
// the box is then centred on the primary screen's available area.
void TAboutBox::showEvent(QShowEvent* event)
{
    FormShow();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->availableGeometry();
        move(desktop.left() + (desktop.width() - width()) / 2,
             desktop.top() + (desktop.height() - height()) / 2);
    }
    QDialog::showEvent(event);
    btnOk->setFocus(Qt::ActiveWindowFocusReason);
}

void TAboutBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawGradient(kGradientDark, kGradientLight, false, rect(), painter);
}

void TAboutBox::keyPressEvent(QKeyEvent* event)
{
    // The keyword box opens with F9 while the box is open (a held key cannot be asked for
    // here, so pressing it is the signal).
    if (event->key() == Qt::Key_F9) {
        OpenKeywordBox();
        return;
    }
    QDialog::keyPressEvent(event);
}

// accept and reject both end here, so every way of closing drops the animation and hides its view
// until the next Ctrl+click.
void TAboutBox::done(int result)
{
    // The animation is gone at the next opening.
    burstView->Release();
    burstView->hide();
    QDialog::done(result);
}

// Toggles by the credits panel's current visibility; the other two panels always take the opposite
// state.
void TAboutBox::btnCreditsClick()
{
    const bool showCredits = pnlCredits->isHidden();
    pnlCredits->setVisible(showCredits);
    productPanel->setVisible(!showCredits);
    factsPanel->setVisible(!showCredits);
}

void TAboutBox::burstViewClick(Qt::KeyboardModifiers modifiers)
{
    // A plain click on the logo does nothing; only Ctrl+click loads the animation.
    if (!(modifiers & Qt::ControlModifier))
        return;
    const QByteArray bytes = CameraBurstGif();
    // The embedded GIF is copied and decoded again on each Ctrl+click, and the new picture
    // replaces the one the view held.
    TGIFMemoryStream stream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    auto picture = std::make_unique<TGIFImage>();
    picture->LoadFromStream(stream);
    burstView->SetPicture(std::move(picture));
    burstView->show();
    // Once shown and raised over the logo, the view itself takes clicks in its area, so the logo's
    // filter no longer sees them.
    burstView->raise();
}

void TAboutBox::OpenKeywordBox()
{
    QString answer;
    // A cancelled query counts as an empty answer, which gets the default reply.
    if (!InputQuery(this, QStringLiteral("Get wise info"), QStringLiteral("Type the possible value here!"),
                    answer))
        answer.clear();
    const TKeywordReply reply = ReplyToKeyword(answer);
    if (reply.CloseProgram) {
        // The close request only goes through when a handler has been set; either way the box
        // opens no message.
        if (FCloseProgram)
            FCloseProgram();
        return;
    }
    ShowMessageBox(this, QString::fromUtf8(kReplySignature) + QStringLiteral(" Says.."), reply.Text,
                   TMsgIcon::Warning);
}

// Over a link: that one bold and underlined (for the mail and web links, the other one
// underlined only); anywhere else: all three underlined only.
void TAboutBox::HoverLinks(const QLabel* over)
{
    for (QLabel* link : {lblMail, lblWeb, lblUpd})
        SetLinkBold(link, link == over);
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Enter || type == QEvent::MouseMove) {
        if (watched == lblMail || watched == lblWeb || watched == lblUpd)
            HoverLinks(static_cast<QLabel*>(watched));
        else if (watched == this || watched == productPanel)
            HoverLinks(nullptr);
    } else if (type == QEvent::MouseButtonRelease) {
        // The static_cast is valid here because the type has just been checked as a mouse button
        // release.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (watched == lblMail)
            QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + QString::fromUtf8(kContactMail)));
        else if (watched == lblWeb)
            QDesktopServices::openUrl(QUrl(QString::fromUtf8(kWebAddress)));
        else if (watched == lblUpd)
            QDesktopServices::openUrl(QUrl(QString::fromUtf8(kUpdatePage)));
        else if (watched == imgLogo
                 && burstView->geometry().contains(imgLogo->mapToParent(mouse->position().toPoint())))
            burstViewClick(mouse->modifiers());
    }
    // Events are never consumed here, so the labels and the dialog still handle them normally.
    return QDialog::eventFilter(watched, event);
}
