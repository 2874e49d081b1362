/*
 * Builds the program's modal message box from a dialog request: an optional style icon, the first
 * paragraph of the text as a wrapping rich-text label, the rest of the text as a plain list in a
 * scroll area, and a button box with the requested standard buttons relabelled in the current
 * language. The constructor lays everything out in a fixed-size layout and only then calls
 * FitToScreen, which needs that layout to measure the box. FResult starts as the escape answer and
 * changes only when a button of the box is clicked, so closing the window keeps the escape answer.
 */
#include "MessageDialog.h"

#include "LangStr.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Room kept free for the title bar and frame the window manager adds.
constexpr int kWindowFrameAllowance = 64;

// Maps the request's icon to the style's standard message-box pixmap; the constructor calls it
// only for icons other than None, so the fallback value is never drawn.
QStyle::StandardPixmap IconPixmap(TMsgIcon icon)
{
    switch (icon) {
    case TMsgIcon::Information:
        return QStyle::SP_MessageBoxInformation;
    case TMsgIcon::Warning:
        return QStyle::SP_MessageBoxWarning;
    case TMsgIcon::Error:
        return QStyle::SP_MessageBoxCritical;
    case TMsgIcon::Question:
        return QStyle::SP_MessageBoxQuestion;
    case TMsgIcon::None:
        break;
    }
    return QStyle::SP_CustomBase;
}

// Button looks answers up through this; the box's own button() gives nullptr for a standard button
// it was not given, for example Yes in an Ok box.
QDialogButtonBox::StandardButton ToStandardButton(TMsgResult result)
{
    switch (result) {
    case TMsgResult::Ok:
        return QDialogButtonBox::Ok;
    case TMsgResult::Cancel:
        return QDialogButtonBox::Cancel;
    case TMsgResult::Yes:
        return QDialogButtonBox::Yes;
    case TMsgResult::No:
        return QDialogButtonBox::No;
    }
    return QDialogButtonBox::NoButton;
}

// What closing the box without a button means.
TMsgResult EscapeResult(TMsgButtons buttons)
{
    // Ok/Cancel and Yes/No/Cancel boxes fall through to Cancel.
    return buttons == TMsgButtons::YesNo ? TMsgResult::No
           : buttons == TMsgButtons::Ok  ? TMsgResult::Ok
                                         : TMsgResult::Cancel;
}

}  // namespace

TMessageDialog::TMessageDialog(const TDialogRequest& request)
    : QDialog(request.Owner)
    , FResult(EscapeResult(request.Buttons))
{
    setObjectName(QStringLiteral("MessageDialog"));
    setWindowTitle(request.Caption);
    setModal(true);

    // Only the first blank line splits: for "Keys missing:\n\nA\n\nB" the message is "Keys
    // missing:" and the list is "A\n\nB"; a text ending in a blank line leaves an empty list after
    // trimming, so no list area is made.
    const qsizetype blank = request.Text.indexOf(QStringLiteral("\n\n"));
    const QString message = blank < 0 ? request.Text : request.Text.left(blank);
    const QString list = blank < 0 ? QString() : request.Text.mid(blank + 2).trimmed();

    auto* iconLabel = new QLabel(this);
    iconLabel->setObjectName(QStringLiteral("IconLabel"));
    if (request.Icon != TMsgIcon::None) {
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        iconLabel->setPixmap(style()->standardIcon(IconPixmap(request.Icon), nullptr, this).pixmap(size));
    }
    iconLabel->setVisible(request.Icon != TMsgIcon::None);

    // Rich text only for the line height: plain text sets wrapped lines without leading, so the
    // descenders of one line touch the next one.
    MessageLabel = new QLabel(this);
    MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
    MessageLabel->setTextFormat(Qt::RichText);
    MessageLabel->setText(QStringLiteral("<p style=\"white-space:pre-wrap; line-height:125%\">%1</p>")
                              .arg(message.toHtmlEscaped()));
    MessageLabel->setWordWrap(true);
    MessageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // As wide as a line of the message wants, within reason; longer messages wrap.
    const int lineWidth = MessageLabel->fontMetrics().horizontalAdvance(message);
    // With an average character width of 6 px the bound is 200 to 360 px: a 500 px message gets
    // 360 px and wraps, a 120 px one still gets 200 px.
    MessageLabel->setMinimumWidth(
        qBound(200, lineWidth, 60 * MessageLabel->fontMetrics().averageCharWidth()));

    auto* text = new QVBoxLayout;
    text->addWidget(MessageLabel);
    if (!list.isEmpty()) {
        // Created without a parent; setWidget below hands it to the scroll area, which then owns
        // it.
        ListLabel = new QLabel(list);
        ListLabel->setObjectName(QStringLiteral("ListLabel"));
        ListLabel->setTextFormat(Qt::PlainText);
        ListLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        ListLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        ListArea = new QScrollArea(this);
        ListArea->setObjectName(QStringLiteral("ListArea"));
        ListArea->setWidget(ListLabel);
        ListArea->setWidgetResizable(true);
        ListArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        ListArea->setFrameShape(QFrame::NoFrame);
        // The Window role gives the list the dialog's background rather than a view's base colour.
        ListArea->setBackgroundRole(QPalette::Window);
        text->addWidget(ListArea);
    }

    auto* body = new QHBoxLayout;
    body->addWidget(iconLabel, 0, Qt::AlignTop);
    body->addSpacing(8);
    body->addLayout(text, 1);

    Buttons = new QDialogButtonBox(this);
    Buttons->setObjectName(QStringLiteral("Buttons"));
    Buttons->setCenterButtons(style()->styleHint(QStyle::SH_MessageBox_CenterButtons, nullptr, this));
    switch (request.Buttons) {
    case TMsgButtons::Ok:
        Buttons->setStandardButtons(QDialogButtonBox::Ok);
        break;
    case TMsgButtons::OkCancel:
        Buttons->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        break;
    case TMsgButtons::YesNo:
        Buttons->setStandardButtons(QDialogButtonBox::Yes | QDialogButtonBox::No);
        break;
    case TMsgButtons::YesNoCancel:
        Buttons->setStandardButtons(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
        break;
    }
    // The answers in the current language, each with its own accelerator.
    for (auto [result, text] :
         {std::pair{TMsgResult::Ok, TStrId::Ok}, std::pair{TMsgResult::Cancel, TStrId::Cancel},
          std::pair{TMsgResult::Yes, TStrId::Yes}, std::pair{TMsgResult::No, TStrId::No}}) {
        // Button gives nullptr for answers the box lacks, so only the buttons present are renamed.
        if (QAbstractButton* button = Button(result))
            button->setText(Str(text));
    }
    // OK, or Yes, answers Return.
    const bool question =
        request.Buttons == TMsgButtons::YesNo || request.Buttons == TMsgButtons::YesNoCancel;
    // Yes/No and Yes/No/Cancel boxes default to Yes; Ok and Ok/Cancel boxes default to Ok.
    if (auto* accept = qobject_cast<QPushButton*>(Button(question ? TMsgResult::Yes : TMsgResult::Ok))) {
        accept->setDefault(true);
        accept->setFocus();
    }
    // A click is mapped back to its answer by asking Button for each result; a button matching
    // none leaves FResult as it was. Ok and Yes close the box as Accepted, Cancel and No as
    // Rejected.
    connect(Buttons, &QDialogButtonBox::clicked, this, [this](QAbstractButton* button) {
        for (TMsgResult r : {TMsgResult::Ok, TMsgResult::Cancel, TMsgResult::Yes, TMsgResult::No}) {
            if (Button(r) == button) {
                FResult = r;
                break;
            }
        }
        done(FResult == TMsgResult::Ok || FResult == TMsgResult::Yes ? Accepted : Rejected);
    });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(Buttons);
    // SetFixedSize pins the dialog to its size hint, so the height FitToScreen gives the list
    // decides the window's height and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Must come after the layout is set: FitToScreen reads layout() and the dialog's size hint.
    FitToScreen();
}

QAbstractButton* TMessageDialog::Button(TMsgResult result) const
{
    return Buttons->button(ToStandardButton(result));
}

// The list gets the height it needs, but no more than leaves the whole box on the
// screen; beyond that it scrolls.
void TMessageDialog::FitToScreen()
{
    // A single-paragraph message has no list and needs no fitting.
    if (!ListArea)
        return;
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    // 480 px is the height assumed when no screen is known.
    const int screenHeight = screen ? screen->availableGeometry().height() : 480;
    const int listHeight = ListLabel->sizeHint().height();
    // The list first gets its full height and the layout is activated, so the size hint counts it;
    // subtracting the list then leaves the height of everything else.
    ListArea->setFixedHeight(listHeight);
    layout()->activate();
    const int others = sizeHint().height() - listHeight;
    // On a screen 1040 px high with 200 px of icon, message and buttons, room is 1040 - 64 - 200 =
    // 776: a 1200 px list gets 776 px and scrolls, a 500 px list keeps its full height.
    const int room = screenHeight - kWindowFrameAllowance - others;
    const int lineHeight = ListLabel->fontMetrics().lineSpacing();
    if (listHeight > room) {
        ListArea->setFrameShape(QFrame::StyledPanel);
        const int frame = 2 * ListArea->frameWidth();
        // At least three lines plus the frame stay visible even when room is smaller or negative,
        // so on a very low screen the box can still be taller than the room left.
        ListArea->setFixedHeight(qMax(3 * lineHeight + frame, room));
        // Room for the vertical scroll bar beside the longest name.
        ListArea->setMinimumWidth(ListLabel->sizeHint().width() + frame
                                  + ListArea->verticalScrollBar()->sizeHint().width());
    }
}
