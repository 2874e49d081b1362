// Program entry: one instance per executable name, the language, then the main window.
#include "AboutBox.h"
#include "ApplicationSetup.h"
#include "ConfigDialog.h"
#include "ExceptionHandling.h"
#include "LangStr.h"
#include "Language.h"
#include "MailEditor.h"
#include "MainWindow.h"
#include "MessageService.h"
#include "PreviewWindow.h"
#include "QtDialogTexts.h"
#include "ReplacingFile.h"
#include "ReportingApplication.h"
#include "SelectCameraDialog.h"
#include "SendToDialog.h"
#include "SingleInstance.h"
#include "SplashWindow.h"
#include "VideoSettingsWindow.h"

#include <QApplication>
#include <QScreen>

#include <memory>

int main(int argc, char** argv)
{
    IgnoreFileSizeSignal();
    TReportingApplication app(argc, argv);
    // The language first, so that even the second-instance warning and Qt's own dialogs
    // speak it; what loading had to say is shown once the splash is up. Loading never
    // throws: an unreadable file is reported and the built-in texts stay.
    const TLanguageNotice languageNotice = LoadSetLanguage();
    InstallQtDialogTexts();
    // "--record" is the desktop entry's Record action: record at once, or have the running
    // copy record.
    const bool recordAtStart = QCoreApplication::arguments().contains(QStringLiteral("--record"));
    const TInstanceRequest request = recordAtStart ? TInstanceRequest::Record : TInstanceRequest::Activate;
    // The lock is named after the executable, before the program sets its own name.
    if (!EnsureFirstInstance({}, request))
        return 0;
    SetUpApplication();
    InitializeHandler();
    // The splash fades in while the language and the windows are made.
    auto frmSplsh = std::make_unique<TSplashWindow>();
    frmSplsh->ShowSplash();

    std::unique_ptr<TMainWindow> frmMain;
    try {
        ShowLanguageNotice(languageNotice);
        frmMain = std::make_unique<TMainWindow>();
        // No capture device: the window has said so and the program ends.
        if (!frmMain->Created())
            return 0;
        // The other windows, each created once and only shown and hidden afterwards.
        auto* frmSelCam = new TSelectCameraDialog(frmMain.get());
        frmMain->SetSelCamDialog(frmSelCam);
        auto* frmPrevw = new TPreviewWindow(frmMain.get());
        frmPrevw->SetSendDialogs(new TSendToDialog(frmMain.get()), new TMailEditor(frmMain.get()));
        frmMain->SetPreviewWindow(frmPrevw);
        auto* frmAbt = new TAboutBox(frmMain.get());
        frmMain->SetAboutBox(frmAbt);
        auto* frmSetvd = new TVideoSettingsWindow(frmMain.get());
        frmMain->SetVideoSettingsWindow(frmSetvd);
        auto* frmCfg = new TConfigDialog(frmMain.get());
        frmMain->SetConfigDialog(frmCfg);
    } catch (...) {
        // The program goes on with the windows that exist.
        ExceptionHandler(std::current_exception());
    }
    frmSplsh.reset();
    if (!frmMain)
        return 0;
    SetActivationWindow(frmMain.get());
    SetRecordHandler([window = frmMain.get()] { window->RecordWhenReady(); });
    frmMain->show();
    if (QScreen* screen = frmMain->screen()) {
        QRect r = frmMain->frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        frmMain->move(r.topLeft());
    }
    if (recordAtStart)
        frmMain->RecordWhenReady();
    app.exec();
    frmMain.reset();
    UnInitializeHandler();
    ReleaseFirstInstanceLock();
    return 0;
}
