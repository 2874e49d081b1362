#pragma once
// frmAbt: the about box. The logo, product name and version, contact links, a link to the
// update page, a few facts about this computer (memory, operating system), the credits, and
// two hidden amusements: Ctrl-clicking the logo plays a small animation, and F9 opens a
// keyword box. Created once; every opening reads the facts anew.
#include <QDialog>
#include <QString>

#include <functional>

class QFrame;
class QLabel;
class QPlainTextEdit;
class TAnimatedView;
class TGradientButton;

// Built-in facts about the maker.
inline constexpr const char* kProductName = "Orvantek Pictova";
inline constexpr const char* kLegalNotice = "Copyright \u00A9 2026 Orvantek. All rights reserved.";
inline constexpr const char* kContactMail = "pictova@orvantek.example";
inline constexpr const char* kWebAddress = "https://orvantek.example/";
// The update page: "pictova.html" at the root of the web address.
inline constexpr const char* kUpdatePage = "https://orvantek.example/pictova.html";

// The keyword box's answer: the reply shown, or none (and the program asked to close).
struct TKeywordReply {
    bool CloseProgram = false;
    QString Text;
};
TKeywordReply ReplyToKeyword(const QString& answer);

// "2,097,152 KB": kilobytes with the locale's thousands separator.
QString MemoryText(quint64 totalBytes);
// "Linux 6.1 (Build 0), Update 13-amd64." from a kernel name and release; without anything
// after the three numbers, "Linux 6.1 (Build 0)."
QString OperatingSystemText(const QString& kernelName, const QString& kernelRelease);

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;

    // Asked for when the keyword box gets "close": the main window closes through its
    // normal path (asking first while a recording runs).
    void SetCloseProgram(std::function<void()> closeProgram) { FCloseProgram = std::move(closeProgram); }

    // Texts, facts and pictures; runs at every opening.
    void FormShow();
    void btnCreditsClick();
    // The hidden animation, when Ctrl is held.
    void burstViewClick(Qt::KeyboardModifiers modifiers);
    void OpenKeywordBox();

    QLabel* imgLogo = nullptr;
    TAnimatedView* burstView = nullptr;
    QLabel* lblUpd = nullptr;
    QFrame* productPanel = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* LegalNotice = nullptr;
    QLabel* Comments = nullptr;
    QLabel* lblMail = nullptr;
    QLabel* lblWeb = nullptr;
    QFrame* factsPanel = nullptr;
    QLabel* PhysMemDesc = nullptr;
    QLabel* PhysMem = nullptr;
    QLabel* FreeResDesc = nullptr;
    QLabel* FreeRes = nullptr;
    QLabel* OsNameDesc = nullptr;
    QLabel* OsName = nullptr;
    QFrame* pnlCredits = nullptr;
    QPlainTextEdit* creds = nullptr;
    TGradientButton* btnCredits = nullptr;
    TGradientButton* btnOk = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateProductPanel();
    void CreateFactsPanel();
    void CreateCreditsPanel();
    void ReadFacts();
    void HoverLinks(const QLabel* over);

    std::function<void()> FCloseProgram;
};
