#include "SendFlow.h"

#include "LangStr.h"
#include "Language.h"
#include "MailEditor.h"
#include "MailHandOver.h"
#include "MailTextFiles.h"
#include "MessageService.h"
#include "ReplacingFile.h"
#include "SendToDialog.h"
#include "TextAndFileHelpers.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {

// While alive, every top-level window of the application that was enabled is disabled, so
// that nothing can be started twice while the mail client takes over. Ending the guard
// enables exactly those windows again, however the hand-over ended.
class TDisabledWindows {
public:
    TDisabledWindows()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isEnabled()) {
                FDisabled.append(window);
                window->setEnabled(false);
            }
        }
    }
    ~TDisabledWindows()
    {
        for (const QPointer<QWidget>& window : FDisabled) {
            if (window)
                window->setEnabled(true);
        }
    }
    TDisabledWindows(const TDisabledWindows&) = delete;
    TDisabledWindows& operator=(const TDisabledWindows&) = delete;

private:
    QList<QPointer<QWidget>> FDisabled;
};

// The recipient, or empty when the user gave none or cancelled.
QString AskRecipient(QWidget* owner)
{
    QString to;
    if (!InputQuery(owner, Str(TStrId::SendImage),
                    Str(TStrId::RecipentEnter1) + u'\n' + Str(TStrId::RecipentEnter2), to))
        return {};
    return to;
}

// Recipient, then the texts; the texts are stored before the mail client gets the mail,
// whatever becomes of the hand-over.
void SendByMail(QWidget* owner, const QString& resultFile, TMailEditor& mailEditor)
{
    const QString to = AskRecipient(owner);
    if (to.isEmpty())
        return;
    const int answer = mailEditor.exec();
    if (!mailEditor.LoadError().isEmpty())
        throw EMailFileError(mailEditor.LoadError().toStdString());
    if (answer != QDialog::Accepted)
        return;
    const TMailTexts texts = mailEditor.Texts();
    SaveMailTexts(texts, mailEditor.MailFolder());

    const TMailMessage message{to, texts.Subject, JoinMailBody(texts.BodyLines), {resultFile}};
    const TDisabledWindows disabled;
    // The result is not examined: a failed hand-over has been reported already.
    SendEMail(message, [owner](const QString& text, const QString& caption) {
        ShowMessageBox(owner, caption, text, TMsgIcon::Error);
    });
}

QString CopyTarget(const QString& folder, const QString& resultFile)
{
    const QString dir = folder.endsWith(u'/') ? folder : folder + u'/';
    return dir + ExtractFileName(resultFile);
}

bool SameFile(const QString& a, const QString& b)
{
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

// Writes through the program's safe-replace path (an unnamed file beside the target that
// replaces it only when complete), so a failed copy never leaves half a file, a stray
// temporary file, or destroys the file that was there.
bool CopyReplacing(const QString& source, const QString& target)
{
    if (SameFile(source, target))
        return true;  // the result is already there: nothing to copy
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    try {
        TReplacingFile out(QFile::encodeName(target).toStdString());
        constexpr qint64 kChunk = 1 << 16;
        while (!in.atEnd()) {
            const QByteArray chunk = in.read(kChunk);
            if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
                return false;  // out is dropped unless committed
            out.Write(chunk.constData(), size_t(chunk.size()));
        }
        out.Commit();
    } catch (const TFileWriteError&) {
        return false;
    }
    return true;
}

// A copy of the result in a folder the user picks, e.g. on a portable drive.
void CopyToFolder(QWidget* owner, const QString& resultFile)
{
    const QString folder = BrowseDialog(Str(TStrId::SelImgSendDest), 1);
    if (folder.isEmpty())
        return;
    const QString target = CopyTarget(folder, resultFile);
    if (FileExists(target)
        && ShowMessageBox(owner, Str(TStrId::ConfCap), StrFormat(TStrId::ReplFile, {target}),
                          TMsgIcon::Warning, TMsgButtons::YesNo)
               != TMsgResult::Yes)
        return;
    if (CopyReplacing(resultFile, target))
        ShowMessageBox(owner, Str(TStrId::SuccCap), StrFormat(TStrId::CopySuccess, {resultFile, target}),
                       TMsgIcon::Information);
    else
        ShowMessageBox(owner, Str(TStrId::ErrCap), StrFormat(TStrId::CopyError, {resultFile, target}),
                       TMsgIcon::Error);
}

}  // namespace

void RunSendFlow(QWidget* owner, const QString& resultFile, TSendToDialog& sendTo, TMailEditor& mailEditor)
{
    if (sendTo.exec() != QDialog::Accepted)
        return;
    try {
        if (sendTo.MailChosen())
            SendByMail(owner, resultFile, mailEditor);
        else
            CopyToFolder(owner, resultFile);
    } catch (const std::exception& e) {
        // Until the program has its error report dialog, errors are shown here: none may
        // reach Qt's event loop.
        ShowMessageBox(owner, Str(TStrId::ErrCap), QString::fromUtf8(e.what()), TMsgIcon::Error);
    }
}
