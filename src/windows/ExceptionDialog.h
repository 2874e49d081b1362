#pragma once
// ExceptionDialog: tells the user that an error escaped and the program may have become
// unstable, and keeps the detailed report (error, stacks, system, modules, focused controls)
// that Details shows, Ctrl+C copies, Send mails and the daily log receives. One dialog exists
// per error; ExceptionHandling.h creates, shows and destroys it.
//
// The short text and the first lines of the details are filled before the dialog shows; the
// rest (stacks, system facts, modules) is built once the window is on screen, and the complete
// report is then appended to the log once.
#include "ErrorReport.h"
#include "ProgramLog.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <optional>

class QFrame;
class QPlainTextEdit;
class TGradientButton;

// Where Send addresses error reports.
inline constexpr const char* kBugReportAddress = "bugs@orvantek.example";

class TExceptionDialog : public QDialog {
    Q_OBJECT
public:
    explicit TExceptionDialog(QWidget* parent = nullptr);
    ~TExceptionDialog() override;

    // The error to report and the control that had the focus when it was taken up. Fills the
    // short text and the details' first lines.
    void SetError(const TErrorFacts& error, QWidget* focused);

    // Short text, a line break, the details: what Ctrl+C copies, Send mails and the log holds.
    QString GetReportAsText() const;
    void CopyReportToClipboard();

    void SetDetailsVisible(bool shown);
    bool DetailsVisible() const { return FDetailsShown; }
    // True once the whole report is built (and logged).
    bool DetailsCreated() const { return FDetailsCreated; }
    int CollapsedHeight() const { return FCollapsedHeight; }
    int ExpandedHeight() const { return FExpandedHeight; }

    // Handlers, public so tests can press them without a mouse.
    void DetailsBtnClick();
    void SendBtnClick();

    QPlainTextEdit* TextMemo = nullptr;
    TGradientButton* OkBtn = nullptr;
    TGradientButton* SendBtn = nullptr;
    TGradientButton* DetailsBtn = nullptr;
    QFrame* BevelDetails = nullptr;
    QPlainTextEdit* DetailsMemo = nullptr;

signals:
    // The whole report is built and logged; the dialog is still open.
    void DetailsComplete();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void LayOut();
    void UpdateTextMemoScrollbars();
    // Builds report lines 8 to 18, then enables the buttons and writes the log.
    void CreateDetails();
    void FinishDetails();
    void ShowDetailsText();
    void SaveToLogFile();

    TErrorFacts FError;
    QPointer<QWidget> FFocused;
    QString FShortText;
    QString FDetails;
    bool FDetailsShown = false;
    bool FDetailsCreated = false;
    bool FDetailsQueued = false;
    int FExpandedHeight = 0;
    int FCollapsedHeight = -1;  // client height with the details hidden; -1 until first measured
};

// "<class> \"<object name>\"" for `focused` and each of its parents up to its window.
QStringList FocusChain(const QWidget* focused);
