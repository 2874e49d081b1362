#pragma once
// The UI string table: every text the program shows comes from here. Each
// entry starts with its built-in English text; a language file may replace
// the 107 entries that carry a key (see LanguageFile.h). Windows read their
// texts in their show handlers, message boxes and progress lines when they
// are produced.
//
// Entries are named after their keys with "." written as "_":
//   Str(TStrId::ErrCap), Str(TStrId::frmMain_actRec_Hint)
//
// Thread use: the table is filled on the main thread; any thread may read it
// (the recording thread reads its progress texts while it runs). Reads and
// writes of one entry are serialised, so a reload never tears a string.

#include <QString>
#include <QStringList>

enum class TStrId : int {
    // Message and status entries, then the window captions window by window:
    // the order in which a language file is read and missing keys are listed.
    ErrCap,
    ConfCap,
    SuccCap,
    Ok,
    Cancel,
    Pause,
    Resume,
    ErrNoWebcam,
    ErrStartCap,
    ConfRRun,
    ConfDelete,
    DeleteOk,
    ReplFile,
    CopySuccess,
    CopyError,
    InRecord,
    RecPause,
    InCombine,
    InCombineRev,
    InSetDelay,
    InSetLoops,
    Saving,
    Finishing,
    SendImage,
    RecipentEnter1,
    RecipentEnter2,
    SelImgSendDest,
    Ready,
    Recording,
    Paused,
    AnimSaved,
    CameraName,
    SendMailHint,
    WebsiteHint,
    frmMain_actRec_Hint,
    frmMain_actPause_Hint,
    frmMain_actStop_Hint,
    frmMain_actAppSet_Caption,
    frmMain_actCamSrc_Caption,
    frmMain_actSetvd_Caption,
    frmMain_grpSet_Caption,
    frmMain_lblRecSpd_Caption,
    frmMain_cbxFrm_Caption,
    frmMain_cbxResz_Caption,
    frmMain_cbxCmprs_Caption,
    frmMain_cbxLoop_Caption,
    frmMain_cbxQa_Caption,
    frmMain_cbxRev_Caption,
    frmMain_grpPth_Caption,
    frmMain_btnBrsSv_Caption,
    frmMain_cbxPrev_Caption,
    frmMain_btnPref_Caption,
    frmMain_btnAbt_Caption,
    frmMain_btnExit_Caption,
    frmCfg_Caption,
    frmCfg_tbVid_Caption,
    frmCfg_tbGaly_Caption,
    frmCfg_tbLang_Caption,
    frmCfg_grpCapDev_Caption,
    frmCfg_lblCapDevDesc_Caption,
    frmCfg_grpCapWnd_Caption,
    frmCfg_lblWndW_Caption,
    frmCfg_lblWndH_Caption,
    frmCfg_cbxVsstr_Caption,
    frmCfg_grpCapSet_Caption,
    frmCfg_lblIdleSpeed_Caption,
    frmCfg_grpGalySet_Caption,
    frmCfg_lblGalySetDesc_Caption,
    frmCfg_rdAppdir_Caption,
    frmCfg_rdCusdir_Caption,
    frmCfg_btnBrowse_Caption,
    frmCfg_grpLangSet_Caption,
    frmCfg_lblLangSetDesc_Caption,
    frmSelCam_Caption,
    frmSelCam_lblCamSel_Caption,
    frmAbt_Caption,
    frmAbt_Comments_Caption,
    frmAbt_PhysMemDesc_Caption,
    frmAbt_FreeResDesc_Caption,
    frmAbt_OsNameDesc_Caption,
    frmAbt_lblUpd_Caption,
    frmAbt_btnCredits_Caption,
    frmPrevw_Caption,
    frmPrevw_btnDel_Caption,
    frmPrevw_btnExp_Caption,
    frmPrevw_btnSend_Caption,
    frmSendConf_Caption,
    frmSendConf_lblSendDesc_Caption,
    frmSendConf_rbSendMail_Caption,
    frmSendConf_lblSendMailDesc_Caption,
    frmSendConf_rbSendDev_Caption,
    frmSendConf_lblSendDevDesc_Caption,
    frmMailEdt_Caption,
    frmMailEdt_lblSubjDesc_Caption,
    frmMailEdt_lblBodyDesc_Caption,
    frmMailEdt_btnClr_Caption,
    frmSetvd_Caption,
    frmSetvd_lblBrightnessDesc_Caption,
    frmSetvd_lblContrastDesc_Caption,
    frmSetvd_lblHueDesc_Caption,
    frmSetvd_lblSaturationDesc_Caption,
    frmSetvd_lblSharpnessDesc_Caption,
    frmSetvd_lblGammaDesc_Caption,
    frmSetvd_lblColorEnableDesc_Caption,
    frmSetvd_lblWhiteBalanceDesc_Caption,
    frmSetvd_lblBacklightDesc_Caption,
    frmSetvd_lblGainDesc_Caption,
    // The one entry without a key: caption of the "missing keys" message.
    // It never changes.
    MissingKeysCap,
    // Entries added after the table above was fixed. They have keys, but a language
    // file that lacks them is not reported: older translations stay valid.
    ErrSaveAnim,
    ErrNoFrame,
    ErrDelete,
    frmPrevw_mnuCopy_Caption,
    InEncodePending,
    frmCfg_grpFileSet_Caption,
    frmCfg_cbxOptimize_Caption,
    frmCfg_lblTolerance_Caption,
    frmCfg_cbxBestColors_Caption,
    frmCfg_cbxDither_Caption,
    CamGoneChoose,
    CamGoneOther,
    ValueNotStored,
    // Texts that were fixed English before: answer buttons, the single-instance
    // warning, number errors, the language messages, the mail texts a first mail
    // starts from, the gallery folder browser and the file dialogs' own texts.
    Yes,
    No,
    WarnCap,
    ErrAnotherInstance,
    ErrNotFloat,
    ErrNotInteger,
    LangNotFound,
    LangMissingKeys,
    LangUnreadable,
    MailSubjectDefault,
    MailBodyDefault,
    SelGalleryDir,
    GifFileFilter,
    FileDialog_LookIn,
    FileDialog_FileName,
    FileDialog_FileType,
    FileDialog_Directory,
    FileDialog_Open,
    FileDialog_Save,
    FileDialog_Choose,
    FileDialog_Back,
    FileDialog_Forward,
    FileDialog_Parent,
    FileDialog_CreateFolder,
    FileDialog_ListView,
    FileDialog_DetailView,
    FileDialog_GoBack,
    FileDialog_GoForward,
    FileDialog_GoParent,
    FileDialog_CreateFolderHint,
    FileDialog_ListViewHint,
    FileDialog_DetailViewHint,
    FileDialog_NewFolder,
    FileDialog_NewFolderName,
    FileDialog_Rename,
    FileDialog_Delete,
    FileDialog_ShowHidden,
    FileDialog_AllFiles,
    FileDialog_Directories,
    FileDialog_Name,
    FileDialog_Size,
    FileDialog_Type,
    FileDialog_Modified,
    FileDialog_Computer,
    FileDialog_Folder,
    ErrOpenFile,
    ErrReadFile,
    ErrCreateFile,
    ErrWriteFile,
    ErrIniWrite,
    ErrRecTarget,
    AskSaveElsewhere,
    ErrMailToolExit,
    ErrMailToolStart,
    ErrMailToolCrash,
    ErrMailBackslash,
    ErrMailControlChar,
    ErrFrameSize,
    GalleryInPictures,
    CamStopped,
    CamStoppedSaved,
    NoCameraPicture,
    CamUnreachable,
    NoCamera,
    frmCfg_cbxMaxSize_Caption,
    frmCfg_lblMaxSizeUnit_Caption,
    InFitSize,
    ErrSizeNotReached,
    AskSaveOverLimit,
    EstFileSize,
    EstFileSizeLimited,
    Count
};

inline constexpr int kKeyedStrCount = static_cast<int>(TStrId::MissingKeysCap);  // 107
inline constexpr int kFirstOptionalStr = static_cast<int>(TStrId::MissingKeysCap) + 1;
inline constexpr int kStrCount = static_cast<int>(TStrId::Count);  // 139

// Current text of an entry.
QString Str(TStrId id);

// Key of an entry as a language file names it ("frmMain.actRec.Hint"); empty
// for MissingKeysCap.
QString StrKey(TStrId id);

// Built-in English text of an entry.
QString StrDefault(TStrId id);

// The entry whose key equals `key` without regard to letter case (otherwise
// exactly: spaces count). Returns false when no keyed entry has that key.
bool FindStrByKey(const QString& key, TStrId* id);

// Replaces the text of a keyed entry (MissingKeysCap cannot be changed).
void SetStr(TStrId id, const QString& text);

// Puts every entry back to its English default.
void ResetStrings();
