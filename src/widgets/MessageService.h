#pragma once
// Every message box, input box, save dialog and folder dialog of the program
// goes through here, so that tests can answer them without a person:
//
//   TDialogAnswerer answers;            // replaces the real dialogs while alive
//   answers.Push(TDialogAnswer::Button(TMsgResult::Yes));
//   ... code under test shows a question ...
//   answers.Requests()[0].Text          // what the user would have seen
//
// Without an answerer the real dialogs are shown: messages in the program's
// own box (MessageDialog.h), input, save and folder dialogs of Qt, all with the
// texts of the current language. Calls from a
// thread other than the main thread are run on the main thread (Synchronize).

#include "Language.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QFileDialog;
class QInputDialog;
class QWidget;

enum class TMsgIcon { None, Information, Warning, Error, Question };
enum class TMsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class TMsgResult { Ok, Cancel, Yes, No };

enum class TDialogKind { Message, Input, Save, Folder };

// What the program asks.
struct TDialogRequest {
    TDialogKind Kind = TDialogKind::Message;
    QWidget* Owner = nullptr;  // nullptr: no owner window
    QString Caption;           // window title
    QString Text;              // message text, input prompt
    TMsgIcon Icon = TMsgIcon::None;
    TMsgButtons Buttons = TMsgButtons::Ok;
    QString Value;       // input: the proposed text; save/folder: the start name/folder
    QString Filter;      // save: "Animated GIF (*.gif)|*.gif" (pairs of label|pattern)
    QString DefaultExt;  // save: appended (after a ".") to a name without extension
};

// How the (test) user answered.
struct TDialogAnswer {
    TMsgResult Result = TMsgResult::Ok;  // for messages: the button pressed
    bool Accepted = true;                // input/save/folder: false = Cancel
    QString Value;                       // input text, chosen file or folder

    static TDialogAnswer Button(TMsgResult r)
    {
        return {r, r != TMsgResult::Cancel && r != TMsgResult::No, {}};
    }
    static TDialogAnswer Accept(const QString& value) { return {TMsgResult::Ok, true, value}; }
    static TDialogAnswer Cancel() { return {TMsgResult::Cancel, false, {}}; }
};

using TDialogHandler = std::function<TDialogAnswer(const TDialogRequest&)>;

// Installs a handler that answers every dialog instead of a person; an empty
// handler restores the real dialogs. Returns the previous handler.
TDialogHandler SetDialogHandler(TDialogHandler handler);

// Message box; returns the button pressed (closing the box counts as Cancel,
// or No for a Yes/No question).
TMsgResult ShowMessageBox(QWidget* owner, const QString& caption, const QString& text, TMsgIcon icon,
                          TMsgButtons buttons = TMsgButtons::Ok);

// Input box with `caption` and `prompt`, starting with `value`; true and the
// new text in `value` on OK, false (value unchanged) on Cancel.
bool InputQuery(QWidget* owner, const QString& caption, const QString& prompt, QString& value);

// Save dialog starting with `fileName`; on OK true and the chosen name in
// `fileName` (with "." + defaultExt appended when it has no extension).
// Choosing an existing file is not questioned. `filter` is "label|pattern"
// pairs separated by "|".
bool SaveFileDialog(QWidget* owner, const QString& caption, QString& fileName, const QString& filter,
                    const QString& defaultExt);

// Folder dialog; the chosen folder, or empty when cancelled.
QString FolderDialog(QWidget* owner, const QString& title, const QString& startDir = {});

// Lets the user pick a folder. Returns the chosen folder without a trailing
// "/" (except "/" itself), or an empty text when cancelled. `flags` is kept
// for callers that pass the file-system-only flag (1); only file-system
// folders exist here.
QString BrowseDialog(const QString& title, int flags = 1);

// The real input, save and folder dialogs for a request, not yet shown (tests read their
// texts). Their buttons and labels are in the current language.
std::unique_ptr<QInputDialog> MakeInputDialog(const TDialogRequest& request);
std::unique_ptr<QFileDialog> MakeSaveDialog(const TDialogRequest& request);
std::unique_ptr<QFileDialog> MakeFolderDialog(const TDialogRequest& request);

// Shows what loading a language had to tell (nothing for TLanguageNotice::TKind::None):
// a missing file as information without an owner, missing keys as an error
// over the active window, an unreadable file as an error without an owner.
void ShowLanguageNotice(const TLanguageNotice& notice);

// Test helper: while alive, answers dialogs from a queue (an empty queue
// answers Cancel / the box's default) and records every request.
class TDialogAnswerer {
public:
    TDialogAnswerer();
    ~TDialogAnswerer();
    TDialogAnswerer(const TDialogAnswerer&) = delete;
    TDialogAnswerer& operator=(const TDialogAnswerer&) = delete;

    void Push(const TDialogAnswer& answer);
    std::vector<TDialogRequest> Requests() const;
    void Clear();

private:
    mutable std::mutex FLock;
    std::deque<TDialogAnswer> FAnswers;
    std::vector<TDialogRequest> FRequests;
    TDialogHandler FPrevious;
};
