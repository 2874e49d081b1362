#pragma once
// frmMailEdt: the subject and body of the mail that carries the result. Every showing loads
// them from the mail text files (MailTextFiles.h), so the texts of the last confirmed mail
// come back and edits of a cancelled one are lost; the send flow writes them back after OK.
#include "MailTextFiles.h"

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TGradientBox;
class TGradientButton;

class TMailEditor : public QDialog {
    Q_OBJECT
public:
    explicit TMailEditor(QWidget* parent = nullptr);

    // Folder of the mail text files; empty (the default) is the program folder.
    void SetMailFolder(const QString& folder);
    QString MailFolder() const { return FMailFolder; }

    // What the user wrote: the subject line and the body's lines (none for an empty body).
    TMailTexts Texts() const;

    // Why the mail files could not be loaded at the last showing; empty when they were.
    // A showing that fails to load closes the dialog again at once with Cancel.
    QString LoadError() const { return FLoadError; }

    // Sets the captions and loads the mail files; runs at every show. EMailFileError
    // when a file cannot be read.
    void FormShow();

    QFrame* upperPanel;
    TGradientBox* upperGradient;
    QLabel* lblSubjDesc;
    QLineEdit* edtSubj;
    QLabel* lblBodyDesc;
    QPlainTextEdit* mmBody;
    TGradientButton* btnClr;
    QFrame* bottomPanel;
    TGradientBox* bottomGradient;
    TGradientButton* btnOk;
    TGradientButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateUpperArea();
    void btnClrClick();

    QString FMailFolder;
    QString FLoadError;
};
