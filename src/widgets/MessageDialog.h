#pragma once
// The message box the program shows when no test answers for the user.
//
// The text's first paragraph is the message. What follows the first blank line
// (the list of missing keys of a language file, say) is shown below it in a part
// of its own that scrolls once it would make the box taller than the screen
// allows, so the buttons stay in reach however long the list is.
#include "MessageService.h"

#include <QDialog>

class QAbstractButton;
class QDialogButtonBox;
class QLabel;
class QScrollArea;

class TMessageDialog : public QDialog {
    Q_OBJECT
public:
    // Owner, caption, text, icon and buttons come from the request.
    explicit TMessageDialog(const TDialogRequest& request);

    // The button pressed; closing the box without one counts as Cancel, as No for a
    // Yes/No question and as OK for a box with only OK.
    TMsgResult Result() const { return FResult; }

    // The button that answers `result`, nullptr when the box has none.
    QAbstractButton* Button(TMsgResult result) const;

    QLabel* MessageLabel = nullptr;
    QScrollArea* ListArea = nullptr;  // nullptr when the text is a single paragraph
    QLabel* ListLabel = nullptr;
    QDialogButtonBox* Buttons = nullptr;

private:
    void FitToScreen();

    TMsgResult FResult;
};
