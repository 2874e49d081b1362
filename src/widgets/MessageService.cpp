/*
 * Routes every message, input, save and folder request through Ask, which hands it to an installed
 * handler if there is one, shows the real dialog directly on the main thread, or runs it on the
 * main thread through Synchronize when called from another thread. The public wrappers only fill a
 * TDialogRequest and read back the TDialogAnswer, so a handler sees exactly the request a person
 * would. The handler lives in a function-local static guarded by its own mutex; TDialogAnswerer
 * installs one on construction and restores the previous one on destruction, so answerers nest.
 */
#include "MessageService.h"

#include "LangStr.h"
#include "MessageDialog.h"
#include "QtDialogTexts.h"
#include "Synchronize.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>

namespace {

// Built on first use; C++ makes that first construction thread-safe.
std::mutex& HandlerLock()
{
    static std::mutex lock;
    return lock;
}
TDialogHandler& Handler()
{
    static TDialogHandler handler;
    return handler;
}

// "Animated GIF (*.gif)|*.gif|All (*)|*" -> "Animated GIF (*.gif);;All (*)"
QString ToQtFilter(const QString& filter)
{
    // Labels and patterns alternate, and ';' between patterns becomes a space:
    // "Pictures|*.gif;*.png" gives "Pictures (*.gif *.png)". A label that already has a '(' is
    // kept as it is, and a trailing label without a pattern is dropped.
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString label = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(u';', u' ');
        if (!label.contains(u'('))
            label += QStringLiteral(" (") + patterns + u')';
        out.append(label);
    }
    // A filter with no '|' at all, such as "*.gif", is passed on unchanged.
    if (out.isEmpty() && !filter.isEmpty())
        out.append(filter);
    return out.join(QStringLiteral(";;"));
}

QString WithDefaultExt(const QString& name, const QString& ext)
{
    if (name.isEmpty() || ext.isEmpty())
        return name;
    // Only the file name is checked, so a dot in a folder counts for nothing: "/tmp/a.b/pic" with
    // "gif" becomes "/tmp/a.b/pic.gif", while "pic.png" stays as it is.
    if (!QFileInfo(name).fileName().contains(u'.'))
        return name + u'.' + ext;
    return name;
}

TDialogAnswer ShowReal(const TDialogRequest& r)
{
    // Installed before any dialog is built, so the texts of Qt's own dialogs follow the program's
    // language.
    InstallQtDialogTexts();
    TDialogAnswer a;
    // With no QApplication (none at all, or only a core application) no widget can be shown;
    // qobject_cast also yields nullptr when there is no instance.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // No windows can be shown (a command-line run): nobody answers.
        a.Accepted = false;
        a.Result = r.Buttons == TMsgButtons::YesNo ? TMsgResult::No
                   : r.Buttons == TMsgButtons::Ok  ? TMsgResult::Ok
                                                   : TMsgResult::Cancel;
        return a;
    }
    switch (r.Kind) {
    case TDialogKind::Message: {
        TMessageDialog box(r);
        // exec runs a modal event loop until a button or closing ends it; the box lives on the
        // stack, so its result is read before it goes.
        box.exec();
        a.Result = box.Result();
        a.Accepted = a.Result == TMsgResult::Ok || a.Result == TMsgResult::Yes;
        return a;
    }
    case TDialogKind::Input: {
        const std::unique_ptr<QInputDialog> dlg = MakeInputDialog(r);
        a.Accepted = dlg->exec() == QDialog::Accepted;
        // The text is read even on Cancel; callers use it only when Accepted is true.
        a.Value = dlg->textValue();
        return a;
    }
    case TDialogKind::Save:
    case TDialogKind::Folder: {
        const std::unique_ptr<QFileDialog> dlg =
            r.Kind == TDialogKind::Save ? MakeSaveDialog(r) : MakeFolderDialog(r);
        // In this branch an accepted dialog with no selection counts as Cancel, so Value holds a
        // chosen path whenever Accepted is true.
        a.Accepted = dlg->exec() == QDialog::Accepted && !dlg->selectedFiles().isEmpty();
        if (a.Accepted)
            a.Value = dlg->selectedFiles().constFirst();
        return a;
    }
    }
    return a;
}

TDialogAnswer Ask(const TDialogRequest& request)
{
    // The handler is copied under the lock and called after it is released, so a handler may
    // itself call SetDialogHandler without deadlocking on the non-recursive mutex, and other
    // threads are not held while it answers.
    TDialogHandler handler;
    {
        std::lock_guard<std::mutex> guard(HandlerLock());
        handler = Handler();
    }
    // An installed handler answers on the calling thread, whatever thread that is, with no
    // main-thread dispatch.
    if (handler)
        return handler(request);
    if (IsMainThread())
        return ShowReal(request);
    TDialogAnswer answer;
    // The lambda writes the answer by reference, and it is returned once Synchronize returns.
    Synchronize([&] { answer = ShowReal(request); });
    return answer;
}

}  // namespace

std::unique_ptr<QInputDialog> MakeInputDialog(const TDialogRequest& r)
{
    auto dlg = std::make_unique<QInputDialog>(r.Owner);
    dlg->setWindowTitle(r.Caption);
    dlg->setLabelText(r.Text);
    dlg->setInputMode(QInputDialog::TextInput);
    dlg->setTextValue(r.Value);
    dlg->setOkButtonText(Str(TStrId::Ok));
    dlg->setCancelButtonText(Str(TStrId::Cancel));
    return dlg;
}

// Qt's own file dialog rather than the desktop's: its texts follow the program's language
// (QtDialogTexts.h), where a desktop dialog would follow the system's.
std::unique_ptr<QFileDialog> MakeSaveDialog(const TDialogRequest& r)
{
    InstallQtDialogTexts();
    auto dlg = std::make_unique<QFileDialog>(r.Owner, r.Caption, QString(), ToQtFilter(r.Filter));
    dlg->setOption(QFileDialog::DontUseNativeDialog, true);
    dlg->setAcceptMode(QFileDialog::AcceptSave);
    dlg->setFileMode(QFileDialog::AnyFile);
    dlg->setOption(QFileDialog::DontConfirmOverwrite, true);
    dlg->setDefaultSuffix(r.DefaultExt);
    if (!r.Value.isEmpty())
        dlg->selectFile(r.Value);
    return dlg;
}

std::unique_ptr<QFileDialog> MakeFolderDialog(const TDialogRequest& r)
{
    InstallQtDialogTexts();
    // Value is the folder the dialog opens in.
    auto dlg = std::make_unique<QFileDialog>(r.Owner, r.Caption, r.Value);
    dlg->setOption(QFileDialog::DontUseNativeDialog, true);
    dlg->setFileMode(QFileDialog::Directory);
    dlg->setOption(QFileDialog::ShowDirsOnly, true);
    return dlg;
}

TDialogHandler SetDialogHandler(TDialogHandler handler)
{
    std::lock_guard<std::mutex> guard(HandlerLock());
    // Swapped under the lock Ask reads under, so Ask sees either the old or the new handler, never
    // one half-assigned.
    TDialogHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

TMsgResult ShowMessageBox(QWidget* owner, const QString& caption, const QString& text, TMsgIcon icon,
                          TMsgButtons buttons)
{
    TDialogRequest r;
    r.Kind = TDialogKind::Message;
    r.Owner = owner;
    r.Caption = caption;
    r.Text = text;
    r.Icon = icon;
    r.Buttons = buttons;
    // Only the button is returned; Accepted is not consulted here.
    return Ask(r).Result;
}

bool InputQuery(QWidget* owner, const QString& caption, const QString& prompt, QString& value)
{
    TDialogRequest r;
    r.Kind = TDialogKind::Input;
    r.Owner = owner;
    r.Caption = caption;
    r.Text = prompt;
    r.Buttons = TMsgButtons::OkCancel;
    r.Value = value;
    const TDialogAnswer a = Ask(r);
    if (a.Accepted)
        value = a.Value;
    return a.Accepted;
}

bool SaveFileDialog(QWidget* owner, const QString& caption, QString& fileName, const QString& filter,
                    const QString& defaultExt)
{
    TDialogRequest r;
    r.Kind = TDialogKind::Save;
    r.Owner = owner;
    r.Caption = caption;
    r.Buttons = TMsgButtons::OkCancel;
    r.Value = fileName;
    r.Filter = filter;
    r.DefaultExt = defaultExt;
    const TDialogAnswer a = Ask(r);
    // An accepted but empty answer, which a handler can give, is treated as Cancel and leaves
    // fileName unchanged.
    if (!a.Accepted || a.Value.isEmpty())
        return false;
    // Handler answers never pass through the dialog's default suffix; WithDefaultExt gives them
    // the extension too and leaves a name that already has one alone.
    fileName = WithDefaultExt(a.Value, defaultExt);
    return true;
}

QString FolderDialog(QWidget* owner, const QString& title, const QString& startDir)
{
    TDialogRequest r;
    r.Kind = TDialogKind::Folder;
    r.Owner = owner;
    r.Caption = title;
    r.Buttons = TMsgButtons::OkCancel;
    r.Value = startDir;
    const TDialogAnswer a = Ask(r);
    return a.Accepted ? a.Value : QString();
}

QString BrowseDialog(const QString& title, int flags)
{
    Q_UNUSED(flags);
    QString dir = FolderDialog(nullptr, title);
    // Trailing slashes go but a lone "/" stays: "/home/x//" becomes "/home/x".
    while (dir.size() > 1 && dir.endsWith(u'/'))
        dir.chop(1);
    return dir;
}

void ShowLanguageNotice(const TLanguageNotice& notice)
{
    // TKind::None matches no branch, so nothing is shown for it.
    if (notice.Kind == TLanguageNotice::TKind::NotFound)
        ShowMessageBox(nullptr, notice.Caption, notice.Text, TMsgIcon::Information);
    else if (notice.Kind == TLanguageNotice::TKind::MissingKeys)
        ShowMessageBox(QApplication::activeWindow(), notice.Caption, notice.Text, TMsgIcon::Error);
    else if (notice.Kind == TLanguageNotice::TKind::Unreadable)
        ShowMessageBox(nullptr, notice.Caption, notice.Text, TMsgIcon::Error);
}

// ---------------------------------------------------------------- answerer

TDialogAnswerer::TDialogAnswerer()
{
    // The previous handler is kept for the destructor to restore, so an inner answerer hands back
    // to an outer one. The lambda captures this, so the answerer must outlive every dialog call it
    // answers.
    FPrevious = SetDialogHandler([this](const TDialogRequest& r) {
        // Ask calls the handler on whichever thread asks, so the queue and the record are guarded
        // by FLock.
        std::lock_guard<std::mutex> guard(FLock);
        // Every request is recorded, including those answered from the queue.
        FRequests.push_back(r);
        if (!FAnswers.empty()) {
            // Answers are used in the order they were pushed.
            TDialogAnswer a = FAnswers.front();
            FAnswers.pop_front();
            return a;
        }
        // Nobody said otherwise: the box's safe choice.
        if (r.Kind == TDialogKind::Message)
            return TDialogAnswer::Button(r.Buttons == TMsgButtons::Ok      ? TMsgResult::Ok
                                         : r.Buttons == TMsgButtons::YesNo ? TMsgResult::No
                                                                           : TMsgResult::Cancel);
        // Input, save and folder requests with no queued answer are cancelled: Accepted is false,
        // so the callers keep their values.
        return TDialogAnswer::Cancel();
    });
}

TDialogAnswerer::~TDialogAnswerer()
{
    SetDialogHandler(std::move(FPrevious));
}

void TDialogAnswerer::Push(const TDialogAnswer& answer)
{
    std::lock_guard<std::mutex> guard(FLock);
    FAnswers.push_back(answer);
}

std::vector<TDialogRequest> TDialogAnswerer::Requests() const
{
    std::lock_guard<std::mutex> guard(FLock);
    // A copy, so the caller can read it while other threads add requests.
    return FRequests;
}

void TDialogAnswerer::Clear()
{
    std::lock_guard<std::mutex> guard(FLock);
    FRequests.clear();
    FAnswers.clear();
}
