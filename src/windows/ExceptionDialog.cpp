/*
 * Shows a report of an unhandled error: a short text beside a critical icon, and a details memo
 * that can be collapsed, filled in two steps. SetError stores the error and shows its short text
 * and the report head at once. The first show then beeps, disables Send and queues CreateDetails,
 * which appends the environment facts. FinishDetails then enables the buttons, appends the report
 * to the day's exception log and emits DetailsComplete. The report as text joins the short text
 * and the details, and it is what Ctrl+C copies and Send mails.
 */
#include "ExceptionDialog.h"

#include "AppFolders.h"
#include "AppVersion.h"
#include "ExceptionLog.h"
#include "GradientButton.h"
#include "MailHandOver.h"
#include "MessageService.h"
#include "SystemBeep.h"
#include "TextAndFileHelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>

namespace {

// Layout of the expanded dialog (client area 483 x 283).
constexpr int kReportClientWidth = 483;
constexpr int kReportClientHeight = 283;
constexpr int kTextMemoLeft = 56;
// Gaps LayOut keeps to the right edge: the memo's right end at 56 + 332 = 388 leaves 95 pixels,
// and the buttons' left edge at 403 leaves 80.
constexpr int kTextMemoRightGap = kReportClientWidth - (56 + 332);
constexpr int kButtonRightGap = kReportClientWidth - 403;
constexpr int kDetailsTop = 129;
constexpr int kDetailsBottomGap = 3;
constexpr int kIconGap = 15;

QString WithLf(const QString& text)
{
    // CRLF pairs become single LF line breaks before the text goes into a memo.
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QPlainTextEdit* NewMemo(QWidget* parent, const char* name)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    // Tab moves on to the next control instead of being typed into the read-only box.
    memo->setTabChangesFocus(true);
    return memo;
}

// The lines the text takes in `memo` at its present width, word wrap included.
int WrappedLineCount(const QPlainTextEdit& memo)
{
    const QFontMetrics metrics(memo.font());
    const int margin = static_cast<int>(memo.document()->documentMargin());
    // The memo's own box, not its viewport: that one is laid out only once the memo shows.
    const int width = qMax(1, memo.contentsRect().width() - 2 * margin);
    int lines = 0;
    for (const QString& line : memo.toPlainText().split(u'\n')) {
        // Each line is measured on its own with word wrap in a box of unlimited height, and the
        // bounding height divided by the line height gives its wrapped lines, at least one so
        // empty lines count. A line needing 45 pixels at a 15-pixel line height counts as 3.
        const QRect bounds = metrics.boundingRect(QRect(0, 0, width, INT_MAX), Qt::TextWordWrap, line);
        lines += qMax(1, bounds.height() / qMax(1, metrics.height()));
    }
    return lines;
}

}  // namespace

// Walks from the focused widget up through its parents, one entry per widget as class name and
// quoted object name, stopping after the first window; a null widget gives an empty list.
QStringList FocusChain(const QWidget* focused)
{
    QStringList chain;
    for (const QWidget* w = focused; w; w = w->parentWidget()) {
        chain << QStringLiteral("%1 \"%2\"")
                     .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
        if (w->isWindow())
            break;
    }
    return chain;
}

TExceptionDialog::TExceptionDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("ExceptionDialog");
    setSizeGripEnabled(false);
    setMinimumWidth(200);
    resize(kReportClientWidth, kReportClientHeight);
    CreateControls();
    LayOut();
    // FormCreate: the layout's height is the expanded height; the dialog starts collapsed.
    FExpandedHeight = height();
    // The first collapse also fixes the collapsed height at the divider's top, so this must follow
    // the controls' creation and LayOut.
    SetDetailsVisible(false);
    setWindowTitle(QStringLiteral("%1 - application error").arg(QString::fromLatin1(kApplicationTitle)));
}

TExceptionDialog::~TExceptionDialog() = default;

void TExceptionDialog::CreateControls()
{
    TextMemo = NewMemo(this, "TextMemo");
    TextMemo->setFrameShape(QFrame::NoFrame);
    TextMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TextMemo->setBackgroundRole(QPalette::Window);
    QPalette palette = TextMemo->palette();
    // Base takes the window colour, so the read-only text looks like part of the dialog rather
    // than an edit box.
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    TextMemo->setPalette(palette);
    TextMemo->setToolTip(QStringLiteral("Use Ctrl+C to copy the report to the clipboard"));
    TextMemo->setGeometry(kTextMemoLeft, 8, 332, 105);

    auto button = [this](const char* name, TButtonGlyph glyph, const char* caption, int top,
                         const char* hint) {
        auto* b = new TGradientButton(this, glyph);
        b->setObjectName(name);
        b->setText(QString::fromLatin1(caption));
        // Each button starts at x 403 and width 75; LayOut moves it to keep 80 pixels to the right
        // edge.
        b->setGeometry(403, top, 75, 25);
        if (hint)
            b->setToolTip(QString::fromLatin1(hint));
        return b;
    };
    OkBtn = button("OkBtn", TButtonGlyph::Ok, "OK", 4, nullptr);
    OkBtn->setDefault(true);
    SendBtn = button("SendBtn", TButtonGlyph::None, "&Send", 32, "Send bug report using default mail client");
    // The hint's text after "|" is the long form, which this program has no place for.
    DetailsBtn =
        button("DetailsBtn", TButtonGlyph::None, "&Details", 88, "Show or hide additional information");
    // Details stays off until FinishDetails, so the memo cannot be opened before CreateDetails has
    // run.
    DetailsBtn->setEnabled(false);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(SendBtn, &QPushButton::clicked, this, &TExceptionDialog::SendBtnClick);
    connect(DetailsBtn, &QPushButton::clicked, this, &TExceptionDialog::DetailsBtnClick);

    BevelDetails = new QFrame(this);
    BevelDetails->setObjectName("BevelDetails");
    BevelDetails->setFrameShape(QFrame::HLine);
    BevelDetails->setFrameShadow(QFrame::Sunken);
    BevelDetails->setGeometry(3, 119, 473, 2);

    DetailsMemo = NewMemo(this, "DetailsMemo");
    DetailsMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    DetailsMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DetailsMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont courier(QStringLiteral("Courier New"), 8);
    courier.setStyleHint(QFont::TypeWriter);  // a fixed-pitch face where Courier New is missing
    DetailsMemo->setFont(courier);
    DetailsMemo->setGeometry(4, kDetailsTop, 472, 147);

    // Keys reach the dialog first, whichever control has the focus (Ctrl+C).
    installEventFilter(this);
    // Installed on each child existing at this point, so this must run after every control above
    // is made.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

// Controls anchored at the right edge move with it; the memos stretch.
void TExceptionDialog::LayOut()
{
    const int w = width();
    // qMax keeps widths from going negative; at the minimum width of 200 the text memo is 200 - 56
    // - 95 = 49 wide.
    TextMemo->resize(qMax(0, w - kTextMemoLeft - kTextMemoRightGap), TextMemo->height());
    for (TGradientButton* b : {OkBtn, SendBtn, DetailsBtn})
        b->move(w - kButtonRightGap, b->y());
    BevelDetails->resize(qMax(0, w - 10), BevelDetails->height());
    // The details memo fills the height below its top; collapsed at 119 that gives 119 - 129 - 3,
    // below zero, and qMax makes it 0.
    DetailsMemo->resize(qMax(0, w - 11), qMax(0, height() - kDetailsTop - kDetailsBottomGap));
}

void TExceptionDialog::SetError(const TErrorFacts& error, QWidget* focused)
{
    FError = error;
    FFocused = focused;
    FShortText = ShortText(error);
    TextMemo->setPlainText(WithLf(FShortText));
    UpdateTextMemoScrollbars();
    // Only the head is built here; CreateDetails appends the rest after the dialog shows.
    FDetails = ReportHead(error, ProgramFacts(), QDateTime::currentDateTime());
    ShowDetailsText();
}

void TExceptionDialog::ShowDetailsText()
{
    DetailsMemo->setPlainText(WithLf(FDetails));
}

QString TExceptionDialog::GetReportAsText() const
{
    return ReportText(FShortText, FDetails);
}

void TExceptionDialog::CopyReportToClipboard()
{
    QGuiApplication::clipboard()->setText(GetReportAsText());
}

void TExceptionDialog::SetDetailsVisible(bool shown)
{
    // The arrows of the last state are stripped first, so toggling never piles them up: "<<
    // &Details" and "&Details >>" both give "&Details".
    QString caption = DetailsBtn->text();
    caption.remove(u'<').remove(u'>');
    caption = caption.trimmed();
    if (shown) {
        // Expanded, the height may lie between 100 pixels past the collapsed height and the
        // screen's available height.
        setMinimumHeight(FCollapsedHeight + 100);
        const QScreen* screen = this->screen();
        setMaximumHeight(screen ? screen->availableGeometry().height() : QWIDGETSIZE_MAX);
        DetailsBtn->setText(QStringLiteral("<< ") + caption);
        resize(width(), FExpandedHeight);
    } else {
        // The height before collapsing is kept, so an expanded window the user resized comes back
        // at that size.
        FExpandedHeight = height();
        DetailsBtn->setText(caption + QStringLiteral(" >>"));
        // The first collapse fixes the collapsed height at the divider's top; later collapses
        // reuse it.
        if (FCollapsedHeight < 0)
            FCollapsedHeight = BevelDetails->y();
        setMinimumHeight(FCollapsedHeight);
        setMaximumHeight(FCollapsedHeight);
        resize(width(), FCollapsedHeight);
    }
    FDetailsShown = shown;
    // LayOut runs here as well as in resizeEvent, because a hidden dialog's resize does not
    // deliver its resize event at once.
    LayOut();
    DetailsMemo->setEnabled(shown);
    // The collapsed window ends at the divider's top: neither the line nor the memo below it
    // is part of it.
    BevelDetails->setVisible(shown);
    DetailsMemo->setVisible(shown);
}

void TExceptionDialog::DetailsBtnClick()
{
    SetDetailsVisible(!FDetailsShown);
}

// A vertical scroll bar only when the lines are taller than the box.
void TExceptionDialog::UpdateTextMemoScrollbars()
{
    TextMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QFontMetrics metrics(TextMemo->font());
    const int margins = 2 * static_cast<int>(TextMemo->document()->documentMargin());
    // Example: 8 wrapped lines at 15 pixels plus 8 pixels of margins need 128 pixels, more than
    // the frameless 105-pixel box, so the bar shows.
    const bool tooTall =
        WrappedLineCount(*TextMemo) * metrics.height() + margins > TextMemo->contentsRect().height();
    TextMemo->setVerticalScrollBarPolicy(tooTall ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TExceptionDialog::showEvent(QShowEvent* event)
{
    // Centred on the primary screen, not on the parent, before the base show.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
    // Later shows skip the details work: it is queued once and built once.
    if (FDetailsQueued || FDetailsCreated)
        return;
    SendBtn->setEnabled(false);
    SystemBeep();
    // The details take a moment: build them once the window has appeared.
    FDetailsQueued = true;
    // Queued so the window appears before the slow gathering; CreateDetails runs from the event
    // loop after this returns.
    QMetaObject::invokeMethod(this, &TExceptionDialog::CreateDetails, Qt::QueuedConnection);
}

void TExceptionDialog::CreateDetails()
{
    // Paints now, so the window is drawn while the details are gathered.
    repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Memo updates stay off while the text changes; FinishDetails turns them back on, on both
    // paths.
    DetailsMemo->setUpdatesEnabled(false);
    try {
        const QScreen* screen = QGuiApplication::primaryScreen();
        std::optional<TDisplayFacts> display;
        // Without a primary screen the display facts stay empty.
        if (screen)
            display = TDisplayFacts{screen->geometry().width(), screen->geometry().height(), screen->depth()};
        FDetails += ReportRest(FError, GatherEnvironment(ProgramFacts(), display, FocusChain(FFocused)));
        ShowDetailsText();
        // The view starts at the top of the report.
        DetailsMemo->moveCursor(QTextCursor::Start);
        DetailsMemo->ensureCursorVisible();
        SendBtn->setEnabled(true);
    } catch (...) {
        FinishDetails();
        throw;
    }
    FinishDetails();
}

// Whatever became of the details: the dialog can be used and the report is logged.
void TExceptionDialog::FinishDetails()
{
    DetailsMemo->setUpdatesEnabled(true);
    OkBtn->setEnabled(true);
    DetailsBtn->setEnabled(true);
    OkBtn->setFocus();
    FDetailsCreated = true;
    // The report is logged with whatever details exist, complete or not.
    SaveToLogFile();
    QApplication::restoreOverrideCursor();
    emit DetailsComplete();
}

void TExceptionDialog::SaveToLogFile()
{
    const QDateTime now = QDateTime::currentDateTime();
    // The log file is chosen by today's date, and the report is appended with the same timestamp.
    AppendToExceptionLog(ExceptionLogFile(now.date()), GetReportAsText(), now);
}

void TExceptionDialog::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // The layout leaves 56 pixels left of the text: room for a 32-pixel icon and its gap. A
    // style's larger message-box icon would be cut off at the window's edge.
    const int size = qMin(32, style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this));
    const QPixmap icon =
        style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(size, size);
    QPainter painter(this);
    painter.drawPixmap(TextMemo->x() - size - kIconGap, TextMemo->y(), icon);
}

void TExceptionDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    LayOut();
    // A change of width rewraps the short text, so the scroll bar is decided again.
    UpdateTextMemoScrollbars();
}

bool TExceptionDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+C from any control, with Shift or Alt held as well, copies the full report; the
        // beep confirms it.
        if (key->key() == Qt::Key_C && (key->modifiers() & Qt::ControlModifier)) {
            CopyReportToClipboard();
            SystemBeep();
            return true;  // the memo must not copy its selection over the report
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TExceptionDialog::SendBtnClick()
{
    TMailMessage mail;
    mail.To = QString::fromLatin1(kBugReportAddress);
    mail.Subject = QStringLiteral("Report bugs of %1").arg(QString::fromLatin1(kApplicationTitle));
    mail.Body = GetReportAsText();
    // The program's windows wait for the mail client; their enabled states come back after.
    QList<QPointer<QWidget>> disabled;
    // Only windows enabled now are disabled and later enabled again, so those already off stay
    // off; QPointer skips any deleted meanwhile.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isEnabled()) {
            disabled << window;
            window->setEnabled(false);
        }
    }
    QString failure, failureCaption;
    // The failure is only recorded inside the callback and shown after the windows are enabled
    // again.
    SendEMail(mail, [&](const QString& text, const QString& caption) {
        failure = text;
        failureCaption = caption;
    });
    for (const QPointer<QWidget>& window : disabled)
        if (window)
            window->setEnabled(true);
    // An empty failure text means SendEMail reported no failure.
    if (!failure.isEmpty())
        ShowMessageBox(this, failureCaption, failure, TMsgIcon::Error);
}
