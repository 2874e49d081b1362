#include "PreviewWindow.h"

#include "AnimatedView.h"
#include "ClipboardData.h"
#include "FileManager.h"
#include "FileReading.h"
#include "GIFImage.h"
#include "GradientBox.h"
#include "GradientButton.h"
#include "LangStr.h"
#include "Language.h"
#include "MailEditor.h"
#include "MessageService.h"
#include "SendFlow.h"
#include "SendToDialog.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>

#include <stdexcept>

namespace {

constexpr int kBottomHeight = 46;
constexpr int kButtonTop = 10;
constexpr int kButtonLeft = 8;
constexpr int kButtonGap = 7;       // between Delete, Open in explorer and Send to
constexpr int kOkRightMargin = 16;  // from the OK button's right to the panel's right edge
constexpr int kActionButtonWidth = 121;
constexpr int kOkButtonWidth = 100;
// Room beside a caption that needs more than the layout's width, so it does not touch the edges.
constexpr int kCaptionSlack = 8;

// A panel with the raised bevel of the program's windows.
QFrame* NewBevelPanel(QWidget* parent, const char* name)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    return panel;
}

// The whole file, or std::runtime_error with its name and the system's reason.
QByteArray ReadWholeFile(const QString& path)
{
    try {
        return ReadRegularFileAs<QByteArray>(QFile::encodeName(path).toStdString(), kGifFileLimit);
    } catch (const EFileReadError& e) {
        throw std::runtime_error(
            QString("%1: %2").arg(path, QString::fromLocal8Bit(e.Reason())).toStdString());
    }
}

}  // namespace

TPreviewWindow::TPreviewWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName("frmPrevw");
    setSizeGripEnabled(true);
    resize(635, 461);

    picturePanel = NewBevelPanel(this, "picturePanel");
    // The picture lies on the system's window background colour.
    picturePanel->setBackgroundRole(QPalette::Base);
    picturePanel->setAutoFillBackground(true);
    pictureView = new TAnimatedView(picturePanel);
    pictureView->setObjectName("pictureView");
    pictureView->setBackgroundRole(QPalette::Base);

    actCopy = new QAction(this);
    actCopy->setObjectName("actCopy");
    actCopy->setShortcut(QKeySequence::Copy);
    actCopy->setShortcutContext(Qt::WindowShortcut);
    connect(actCopy, &QAction::triggered, this, &TPreviewWindow::CopyPicture);
    addAction(actCopy);
    pictureView->addAction(actCopy);
    pictureView->setContextMenuPolicy(Qt::ActionsContextMenu);

    bottomPanel = NewBevelPanel(this, "bottomPanel");
    bottomGradient = new TGradientBox(bottomPanel);
    bottomGradient->setObjectName("bottomGradient");
    CreateButtons();
    LayOut();
}

TPreviewWindow::~TPreviewWindow() = default;

void TPreviewWindow::CreateButtons()
{
    auto button = [this](const char* name, TButtonGlyph glyph, int left, int width) {
        auto* b = new TGradientButton(bottomPanel, glyph);
        b->setObjectName(name);
        b->setGeometry(left, kButtonTop, width, 25);
        return b;
    };
    btnDel = button("btnDel", TButtonGlyph::None, kButtonLeft, kActionButtonWidth);
    btnExp = button("btnExp", TButtonGlyph::None, 136, kActionButtonWidth);
    btnSend = button("btnSend", TButtonGlyph::None, 264, kActionButtonWidth);
    btnOk = button("btnOk", TButtonGlyph::Ok, 519, kOkButtonWidth);
    btnOk->setDefault(true);
    connect(btnDel, &QPushButton::clicked, this, &TPreviewWindow::btnDelClick);
    connect(btnExp, &QPushButton::clicked, this, &TPreviewWindow::btnExpClick);
    connect(btnSend, &QPushButton::clicked, this, &TPreviewWindow::btnSendClick);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

void TPreviewWindow::SetSendDialogs(TSendToDialog* sendTo, TMailEditor* mailEditor)
{
    FSendTo = sendTo;
    FMailEditor = mailEditor;
}

void TPreviewWindow::LoadResult(const QString& path)
{
    const QByteArray bytes = ReadWholeFile(path);
    TGIFMemoryStream stream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    auto picture = std::make_unique<TGIFImage>();
    picture->LoadFromStream(stream);
    pictureView->SetPicture(std::move(picture));
    FFileBytes = bytes;
    ResultFile = QFileInfo(path).absoluteFilePath();
    actCopy->setEnabled(true);
    LayOut();
}

// The buttons as wide as their captions need (at least their width in the English layout),
// side by side from the left; OK at the right edge. Returns the width the row needs.
int TPreviewWindow::LayOutButtons()
{
    int left = kButtonLeft;
    for (TGradientButton* b : {btnDel, btnExp, btnSend}) {
        b->setGeometry(left, kButtonTop, qMax(kActionButtonWidth, b->sizeHint().width() + kCaptionSlack),
                       b->height());
        left = b->geometry().right() + 1 + kButtonGap;
    }
    const int okWidth = qMax(kOkButtonWidth, btnOk->sizeHint().width() + kCaptionSlack);
    btnOk->setGeometry(width() - kOkRightMargin - okWidth, kButtonTop, okWidth, btnOk->height());
    return left + okWidth + kOkRightMargin;
}

// The window's panels over its whole client area, the picture centred in its panel at its own
// size (so a window smaller than the picture shows the picture's middle part).
void TPreviewWindow::LayOut()
{
    const int w = width();
    picturePanel->setGeometry(0, 0, w, height() - kBottomHeight);
    bottomPanel->setGeometry(0, height() - kBottomHeight, w, kBottomHeight);
    bottomGradient->setGeometry(bottomPanel->contentsRect());
    LayOutButtons();
    for (QWidget* b : {static_cast<QWidget*>(btnDel), static_cast<QWidget*>(btnExp),
                       static_cast<QWidget*>(btnSend), static_cast<QWidget*>(btnOk)})
        b->raise();

    const QSize picture = PictureSize();
    const QRect client = picturePanel->contentsRect();
    pictureView->setGeometry(client.left() + (client.width() - picture.width()) / 2,
                             client.top() + (client.height() - picture.height()) / 2, picture.width(),
                             picture.height());
}

QSize TPreviewWindow::PictureSize() const
{
    const TGIFImage* picture = pictureView->Picture();
    if (!picture || picture->GetEmpty())
        return QSize(0, 0);
    return QSize(picture->GetWidth(), picture->GetHeight());
}

void TPreviewWindow::FormShow()
{
    setWindowTitle(Str(TStrId::frmPrevw_Caption));
    btnDel->setText(Str(TStrId::frmPrevw_btnDel_Caption));
    btnExp->setText(Str(TStrId::frmPrevw_btnExp_Caption));
    btnSend->setText(Str(TStrId::frmPrevw_btnSend_Caption));
    btnOk->setText(Str(TStrId::Ok));
    actCopy->setText(Str(TStrId::frmPrevw_mnuCopy_Caption));
    // The window is never narrower than its row of buttons.
    setMinimumSize(LayOutButtons(), kBottomHeight + 2 * picturePanel->frameWidth());

    // The picture area is at least the capture size, larger when the picture is or when the
    // buttons need more width.
    const QSize picture = PictureSize();
    const int frame = 2 * picturePanel->frameWidth();
    QSize client(qMax(minimumWidth(), frame + qMax(FCaptureSize.width(), picture.width())),
                 frame + qMax(FCaptureSize.height(), picture.height()) + kBottomHeight);
    QRect desktop(0, 0, client.width(), client.height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        desktop = screen->availableGeometry();
    // A picture larger than the desktop gets a window as large as the desktop; the picture's
    // middle part shows.
    // The frame the window manager draws around a window shown before counts too.
    client = client.boundedTo(desktop.size() - (frameGeometry().size() - size()));
    resize(client);
    move(desktop.left() + (desktop.width() - width()) / 2, desktop.top() + (desktop.height() - height()) / 2);
    LayOut();
}

void TPreviewWindow::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TPreviewWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    LayOut();
}

void TPreviewWindow::ReleasePicture()
{
    pictureView->Release();
    FFileBytes.clear();
    actCopy->setEnabled(false);
}

void TPreviewWindow::btnDelClick()
{
    if (ShowMessageBox(this, Str(TStrId::ConfCap), Str(TStrId::ConfDelete), TMsgIcon::Warning,
                       TMsgButtons::YesNo)
        != TMsgResult::Yes)
        return;
    // Nothing may still read the file when it goes: the painter stops with the picture.
    ReleasePicture();
    QFile file(ResultFile);
    if (file.remove()) {
        emit ResultDeleted(ResultFile);
        ShowMessageBox(this, Str(TStrId::SuccCap), Str(TStrId::DeleteOk), TMsgIcon::Information);
    } else {
        ShowMessageBox(this, Str(TStrId::ErrCap),
                       StrFormat(TStrId::ErrDelete, {ResultFile, file.errorString()}), TMsgIcon::Error);
    }
    accept();
}

void TPreviewWindow::btnExpClick()
{
    // Failing to reach a file manager is not worth a message: the user sees nothing open.
    ShowInFileManager(ResultFile);
}

void TPreviewWindow::btnSendClick()
{
    // The dialogs are made once and kept, so the chosen way stays selected within a run.
    if (!FSendTo)
        FSendTo = new TSendToDialog(parentWidget() ? parentWidget() : this);
    if (!FMailEditor)
        FMailEditor = new TMailEditor(parentWidget() ? parentWidget() : this);
    RunSendFlow(this, ResultFile, *FSendTo, *FMailEditor);
}

void TPreviewWindow::CopyPicture()
{
    if (FFileBytes.isEmpty())
        return;
    // The clipboard takes the data over.
    QGuiApplication::clipboard()->setMimeData(AnimatedGifMimeData(FFileBytes, ResultFile).release());
}
