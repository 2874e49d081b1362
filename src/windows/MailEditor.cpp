/*
 * Builds the fixed-size editor for the mail subject and body. Every show reloads both from the
 * mail text files. A load failure is kept as LoadError instead of escaping, and the dialog then
 * cancels itself.
 */
#include "MailEditor.h"

#include "DialogPanels.h"
#include "GradientBox.h"
#include "GradientButton.h"
#include "LangStr.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

constexpr int kMailEdtWidth = 418;
constexpr int kMailEdtHeight = 320;

// The caption gets a bold font at x 16 and 385 wide, the same as the fields under it; its height
// follows the font's size hint.
QLabel* AddFieldCaption(QWidget* parent, int top, const char* name, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    QFont bold;
    bold.setBold(true);
    label->setFont(bold);
    label->setGeometry(16, top, 385, label->sizeHint().height());
    return label;
}

}  // namespace

TMailEditor::TMailEditor(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("frmMailEdt");
    setFixedSize(kMailEdtWidth, kMailEdtHeight);
    CreateUpperArea();
    bottomPanel = AddGradientPanel(
        this, "bottomPanel", QRect(0, kMailEdtHeight - kBottomStripHeight, kMailEdtWidth, kBottomStripHeight),
        "bottomGradient", false, &bottomGradient);
    AddOkCancel(this, bottomPanel, 203, &btnOk, &btnCancel);
}

void TMailEditor::CreateUpperArea()
{
    upperPanel =
        AddGradientPanel(this, "upperPanel", QRect(0, 0, kMailEdtWidth, kMailEdtHeight - kBottomStripHeight),
                         "upperGradient", true, &upperGradient);

    // These English captions are placeholders; FormShow replaces them with the current language's
    // texts.
    lblSubjDesc = AddFieldCaption(upperPanel, 16, "lblSubjDesc", "Subject");
    edtSubj = new QLineEdit(upperPanel);
    edtSubj->setObjectName("edtSubj");
    edtSubj->setGeometry(16, 32, 385, 21);

    lblBodyDesc = AddFieldCaption(upperPanel, 64, "lblBodyDesc", "Body");
    mmBody = new QPlainTextEdit(upperPanel);
    mmBody->setObjectName("mmBody");
    mmBody->setGeometry(16, 80, 385, 153);
    // Tab moves on to the buttons, as in the other fields.
    mmBody->setTabChangesFocus(true);

    btnClr = new TGradientButton(upperPanel);
    btnClr->setObjectName("btnClr");
    btnClr->setText("Clear All");
    btnClr->setGeometry(16, 240, 100, 23);
    connect(btnClr, &QPushButton::clicked, this, &TMailEditor::btnClrClick);
}

void TMailEditor::SetMailFolder(const QString& folder)
{
    FMailFolder = folder;
    // A slash is added so file names can be appended directly: "mail" becomes "mail/", while
    // "mail/" stays as it is. An empty folder stays empty.
    if (!FMailFolder.isEmpty() && !FMailFolder.endsWith(u'/'))
        FMailFolder += u'/';
}

TMailTexts TMailEditor::Texts() const
{
    TMailTexts texts;
    texts.Subject = edtSubj->text();
    // The memo's lines as the user sees them; a memo without text has none.
    if (!mmBody->document()->isEmpty())
        texts.BodyLines = mmBody->toPlainText().split(u'\n');
    return texts;
}

// Empties the fields only: the mail files change when the editor is confirmed.
void TMailEditor::btnClrClick()
{
    edtSubj->clear();
    mmBody->clear();
}

void TMailEditor::FormShow()
{
    setWindowTitle(Str(TStrId::frmMailEdt_Caption));
    lblSubjDesc->setText(Str(TStrId::frmMailEdt_lblSubjDesc_Caption));
    lblBodyDesc->setText(Str(TStrId::frmMailEdt_lblBodyDesc_Caption));
    btnClr->setText(Str(TStrId::frmMailEdt_btnClr_Caption));
    btnOk->setText(Str(TStrId::Ok));
    btnCancel->setText(Str(TStrId::Cancel));

    // If LoadMailTexts throws, control leaves here before the fields change; showEvent then clears
    // them.
    const TMailTexts texts = LoadMailTexts(FMailFolder);
    edtSubj->setText(texts.Subject);
    mmBody->setPlainText(texts.BodyLines.join(u'\n'));
}

void TMailEditor::showEvent(QShowEvent* event)
{
    // The error is cleared first, so LoadError describes only this showing.
    FLoadError.clear();
    try {
        FormShow();
    } catch (const EMailFileError& e) {
        // No exception may pass through Qt's event handling: the dialog closes itself once
        // its loop runs, and the send flow reports the error.
        FLoadError = QString::fromUtf8(e.what());
        edtSubj->clear();
        mmBody->clear();
        // The reject is queued so it runs after the show completes and exec's loop is running. The
        // isVisible check skips it if the dialog has already closed by then.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isVisible())
                    reject();
            },
            Qt::QueuedConnection);
    }
    // The dialog is centred whether or not the load succeeded.
    CentreOnParent(this);
    QDialog::showEvent(event);
}
