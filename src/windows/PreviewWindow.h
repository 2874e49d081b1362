#pragma once
// frmPrevw: shows a finished recording as a running animation, centred and never scaled, and
// offers what can be done with its file: delete it, show it in the file manager, send it
// (mail or a folder), copy it to the clipboard, or close the window. Created once and then
// only shown and hidden; the picture stays (and plays on) until the next result replaces it.
#include <QByteArray>
#include <QDialog>
#include <QSize>
#include <QString>

class QAction;
class QFrame;
class TAnimatedView;
class TGradientBox;
class TGradientButton;
class TMailEditor;
class TSendToDialog;

class TPreviewWindow : public QDialog {
    Q_OBJECT
public:
    explicit TPreviewWindow(QWidget* parent = nullptr);
    ~TPreviewWindow() override;

    // Loads the GIF file `path` as the picture and makes it the result file. Throws
    // std::exception (with the reader's or the system's reason) when it cannot be read; the
    // picture shown so far then stays.
    void LoadResult(const QString& path);

    // The smallest picture area: the capture size of the main window (640 x 480 unless
    // configured otherwise).
    void SetCaptureSize(QSize size) { FCaptureSize = size; }
    // The dialogs of the send flow (made on first use when none are given).
    void SetSendDialogs(TSendToDialog* sendTo, TMailEditor* mailEditor);

    // Captions, then size and centre the window; runs at every show.
    void FormShow();
    // Button handlers, public so tests can press them without a mouse.
    void btnDelClick();
    void btnExpClick();
    void btnSendClick();
    // The animated GIF onto the clipboard: its bytes as image/gif and the file's address.
    void CopyPicture();

    // The full path of the file shown.
    QString ResultFile;

    QFrame* picturePanel = nullptr;
    TAnimatedView* pictureView = nullptr;
    QFrame* bottomPanel = nullptr;
    TGradientBox* bottomGradient = nullptr;
    TGradientButton* btnDel = nullptr;
    TGradientButton* btnExp = nullptr;
    TGradientButton* btnSend = nullptr;
    TGradientButton* btnOk = nullptr;
    QAction* actCopy = nullptr;

signals:
    // The file shown was deleted (Delete, confirmed and done).
    void ResultDeleted(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateButtons();
    void LayOut();
    int LayOutButtons();
    // The animation's logical screen; empty without a picture.
    QSize PictureSize() const;
    void ReleasePicture();

    QSize FCaptureSize{640, 480};
    QByteArray FFileBytes;  // the shown file as it was read: what Copy puts on the clipboard
    TSendToDialog* FSendTo = nullptr;
    TMailEditor* FMailEditor = nullptr;
};
