#pragma once
// frmSendConf: asks how the result leaves the program, as a mail attachment or as a copy in a
// folder (a portable drive). It only reports the choice; the send flow acts on it. The dialog
// lives for the whole run, so the way chosen last stays chosen for the next showing.
#include <QDialog>

class QFrame;
class QLabel;
class QRadioButton;
class TGradientBox;
class TGradientButton;

class TSendToDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSendToDialog(QWidget* parent = nullptr);

    // True when the mail way is chosen, false for the copy to a folder.
    bool MailChosen() const;

    // Prepares the dialog; runs at every show.
    void FormShow();

    QFrame* upperPanel;
    TGradientBox* upperGradient;
    QFrame* bvSel;
    QLabel* lblSendDesc;
    QRadioButton* rbSendMail;
    QLabel* lblSendMailDesc;
    QRadioButton* rbSendDev;
    QLabel* lblSendDevDesc;
    QFrame* bottomPanel;
    TGradientBox* bottomGradient;
    TGradientButton* btnOk;
    TGradientButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateUpperArea();
    void CreateBottomStrip();
    void LayOut();
    QRadioButton* AddWay(int top, const char* name, const QString& caption);
    QLabel* AddDescription(int left, int top, const char* name, const QString& caption);
    void rbSendMailClick();
    void rbSendDevClick();
};
