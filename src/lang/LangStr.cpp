/*
 * Keeps the UI string table. Two constant tables give each entry's key and English default in
 * TStrId order: one for the entries before MissingKeysCap and one for those after it. The keyless
 * MissingKeysCap text sits between them as its own constant. Def turns a TStrId value into its
 * definition row and skips that gap. The current texts live in one table that is built on first
 * use behind a mutex: SetStr and ResetStrings change it, and Str copies from it under the same
 * lock, while StrKey, StrDefault and FindStrByKey read only the constant tables and take no lock.
 */
#include "LangStr.h"

#include <array>
#include <mutex>

namespace {

// One row of a definition table. Key is plain text read with fromLatin1 and matched by
// FindStrByKey. Text is the UTF-16 English default that Fill and StrDefault convert with
// fromUtf16. Both point at string literals, so a row never owns memory.
struct TStrDef {
    const char* Key;
    const char16_t* Text;
};

// Keys and English defaults, in table order (the order of TStrId).
const TStrDef kStrDefs[kKeyedStrCount] = {
    {"ErrCap", u"Error!"},
    {"ConfCap", u"Confirmation"},
    {"SuccCap", u"Success!"},
    {"Ok", u"&OK"},
    {"Cancel", u"&Cancel"},
    {"Pause", u"Pause"},
    {"Resume", u"Resume"},
    {"ErrNoWebcam",
     u"Sorry, you detected doesn't have any webcam! Please plug or install your webcam driver!"},
    {"ErrStartCap", u"Error while starting the recording! Maybe because you entered invalid input!"},
    {"ConfRRun", u"Animation recording process still running. Do you want to exit?"},
    {"ConfDelete", u"Do you want to delete this result?"},
    {"DeleteOk", u"File has been deleted!"},
    {"ReplFile", u"Are you sure to overwrite file \"%s\" ?"},
    {"CopySuccess", u"File copying \"%s\" to \"%s\" success!"},
    {"CopyError", u"File copying \"%s\" to \"%s\" error!"},
    {"InRecord", u"Recording time %s second, %d frame captured."},
    {"RecPause", u"Capture paused!"},
    {"InCombine", u"Combine frame %d of %d to GIF buffer..."},
    {"InCombineRev", u"Combine reversal of frame %d..."},
    {"InSetDelay", u"Setting up for animation delay..."},
    {"InSetLoops", u"Setting up for animation loops..."},
    {"Saving", u"Saving..."},
    {"Finishing", u"Finishing..."},
    {"SendImage", u"Send Image"},
    {"RecipentEnter1", u"Enter the recipient e-Mail address!"},
    {"RecipentEnter2", u"(e.g: someone@example.com)"},
    {"SelImgSendDest", u"Select the destination of Device or Directory."},
    {"Ready", u"Ready"},
    {"Recording", u"Recording..."},
    {"Paused", u"Paused"},
    {"AnimSaved", u"Animation Saved!"},
    {"CameraName", u"Camera: %s"},
    {"SendMailHint", u"Send eMail to %s"},
    {"WebsiteHint", u"Goto our website at %s"},
    {"frmMain.actRec.Hint", u"Record"},
    {"frmMain.actPause.Hint", u"Pause"},
    {"frmMain.actStop.Hint", u"Stop"},
    {"frmMain.actAppSet.Caption", u"&Application Settings"},
    {"frmMain.actCamSrc.Caption", u"Webcam &Source"},
    {"frmMain.actSetvd.Caption", u"Set &Video Settings"},
    {"frmMain.grpSet.Caption", u"Animation Settings"},
    {"frmMain.lblRecSpd.Caption", u"Speed (FPS)"},
    {"frmMain.cbxFrm.Caption", u"Limit Frame"},
    {"frmMain.cbxResz.Caption", u"Resize"},
    {"frmMain.cbxCmprs.Caption", u"Use LZW Compression"},
    {"frmMain.cbxLoop.Caption", u"Unlimited loops animation"},
    {"frmMain.cbxQa.Caption", u"High Quality Result"},
    {"frmMain.cbxRev.Caption", u"Add reversal frames"},
    {"frmMain.grpPth.Caption", u"Save to File"},
    {"frmMain.btnBrsSv.Caption", u"&Browse"},
    {"frmMain.cbxPrev.Caption", u"Preview after"},
    {"frmMain.btnPref.Caption", u"&Preferences"},
    {"frmMain.btnAbt.Caption", u"&About"},
    {"frmMain.btnExit.Caption", u"E&xit"},
    {"frmCfg.Caption", u"Configuration"},
    {"frmCfg.tbVid.Caption", u"Video"},
    {"frmCfg.tbGaly.Caption", u"Gallery"},
    {"frmCfg.tbLang.Caption", u"Language"},
    {"frmCfg.grpCapDev.Caption", u"Capture Device"},
    {"frmCfg.lblCapDevDesc.Caption", u"Select the default capture device you use"},
    {"frmCfg.grpCapWnd.Caption", u"Capture Window"},
    {"frmCfg.lblWndW.Caption", u"Window Width"},
    {"frmCfg.lblWndH.Caption", u"Window Height"},
    {"frmCfg.cbxVsstr.Caption", u"Show Video Settings when startup"},
    {"frmCfg.grpCapSet.Caption", u"Capture Settings"},
    {"frmCfg.lblIdleSpeed.Caption", u"Preview video speed when not recorded (FPS)"},
    {"frmCfg.grpGalySet.Caption", u"Gallery location"},
    {"frmCfg.lblGalySetDesc.Caption", u"Select the default location of Gallery"},
    {"frmCfg.rdAppdir.Caption", u"In application folder"},
    {"frmCfg.rdCusdir.Caption", u"Other location"},
    {"frmCfg.btnBrowse.Caption", u"Browse"},
    {"frmCfg.grpLangSet.Caption", u"Language"},
    {"frmCfg.lblLangSetDesc.Caption", u"Select the interface language"},
    {"frmSelCam.Caption", u"Select Webcam"},
    {"frmSelCam.lblCamSel.Caption", u"Select webcam that do you want to use"},
    {"frmAbt.Caption", u"About"},
    {"frmAbt.Comments.Caption",
     u"Critics and feedback are open to eMail that shown in bottom or enter to our site."},
    {"frmAbt.PhysMemDesc.Caption", u"Physical Memory Available:"},
    {"frmAbt.FreeResDesc.Caption", u"Memory in Use:"},
    {"frmAbt.OsNameDesc.Caption", u"Operating System:"},
    {"frmAbt.lblUpd.Caption", u"Check and update to the latest version now!"},
    {"frmAbt.btnCredits.Caption", u"&Credits"},
    {"frmPrevw.Caption", u"Preview Result"},
    {"frmPrevw.btnDel.Caption", u"&Delete"},
    {"frmPrevw.btnExp.Caption", u"Open in &explorer"},
    {"frmPrevw.btnSend.Caption", u"&Send to..."},
    {"frmSendConf.Caption", u"Send to..."},
    {"frmSendConf.lblSendDesc.Caption", u"Select the ways to send your result!"},
    {"frmSendConf.rbSendMail.Caption", u"Send to Mail"},
    {"frmSendConf.lblSendMailDesc.Caption", u"Send via e-Mail through your default mail client."},
    {"frmSendConf.rbSendDev.Caption", u"Send to portable drive"},
    {"frmSendConf.lblSendDevDesc.Caption",
     u"Send to available portable drive from portable device you attached."},
    {"frmMailEdt.Caption", u"Mail Editor"},
    {"frmMailEdt.lblSubjDesc.Caption", u"Subject"},
    {"frmMailEdt.lblBodyDesc.Caption", u"Body"},
    {"frmMailEdt.btnClr.Caption", u"C&lear All"},
    {"frmSetvd.Caption", u"Video Settings"},
    {"frmSetvd.lblBrightnessDesc.Caption", u"Brightness"},
    {"frmSetvd.lblContrastDesc.Caption", u"Contrast"},
    {"frmSetvd.lblHueDesc.Caption", u"Hue"},
    {"frmSetvd.lblSaturationDesc.Caption", u"Saturation"},
    {"frmSetvd.lblSharpnessDesc.Caption", u"Sharpness"},
    {"frmSetvd.lblGammaDesc.Caption", u"Gamma"},
    {"frmSetvd.lblColorEnableDesc.Caption", u"Color Enable"},
    {"frmSetvd.lblWhiteBalanceDesc.Caption", u"White Balance"},
    {"frmSetvd.lblBacklightDesc.Caption", u"Backlight"},
    {"frmSetvd.lblGainDesc.Caption", u"Gain"},
};

// Default and permanent text of MissingKeysCap, the entry at index kKeyedStrCount. It has no row
// in either table, so Def gives nullptr for it, and Fill and StrDefault read this constant
// instead.
const char16_t* const kMissingKeysCap = u"Error";

// Keys and English defaults of the entries after MissingKeysCap, in TStrId order.
const TStrDef kOptionalStrDefs[kStrCount - kFirstOptionalStr] = {
    {"ErrSaveAnim", u"Error while saving the animation: %s"},
    {"ErrNoFrame", u"No frame was captured, nothing was saved."},
    {"ErrDelete", u"File \"%s\" could not be deleted: %s"},
    {"frmPrevw.mnuCopy.Caption", u"&Copy"},
    {"InEncodePending", u"Encoding the last frames: %d of %d still to do..."},
    {"frmCfg.grpFileSet.Caption", u"Animation file"},
    {"frmCfg.cbxOptimize.Caption", u"O&ptimize for size (store only the pixels that change)"},
    {"frmCfg.lblTolerance.Caption", u"Colour tolerance (0 = lossless):"},
    {"frmCfg.cbxBestColors.Caption", u"&Best colours (slower, truer palette)"},
    {"frmCfg.cbxDither.Caption", u"&Dither the best colours"},
    {"CamGoneChoose", u"The camera used before (number %d) is not present any more. Please choose a camera."},
    {"CamGoneOther", u"The camera used before (number %d) is not present any more. \"%s\" is used instead."},
    {"ValueNotStored", u"\"%s\" is not a number, so it was not stored: the value stored before is kept."},
    {"Yes", u"&Yes"},
    {"No", u"&No"},
    {"WarnCap", u"Warning"},
    {"ErrAnotherInstance", u"Another instance is running!"},
    {"ErrNotFloat", u"'%s' is not a valid floating point value"},
    {"ErrNotInteger", u"'%s' is not a valid integer value"},
    {"LangNotFound", u"Language File \"%s\" not found!"},
    {"LangMissingKeys",
     u"Error while reading language with the following ID in file \"%s.ini\". Please check it, maybe "
     u"missing or nulled!"},
    {"LangUnreadable", u"Language File \"%s\" cannot be read: %s"},
    {"MailSubjectDefault", u"An animated GIF for you"},
    // A language file's value is one line: "\n" stands for a line break here.
    {"MailBodyDefault",
     u"Hello,\\n\\nI made this little animation with my webcam and Pictova. You will find it attached "
     u"to this mail.\\n\\nEnjoy!"},
    {"SelGalleryDir", u"Select the location of Gallery."},
    {"GifFileFilter", u"Animated GIF (*.gif)"},
    {"FileDialog.LookIn", u"Look in:"},
    {"FileDialog.FileName", u"File &name:"},
    {"FileDialog.FileType", u"Files of type:"},
    {"FileDialog.Directory", u"Directory:"},
    {"FileDialog.Open", u"&Open"},
    {"FileDialog.Save", u"&Save"},
    {"FileDialog.Choose", u"C&hoose"},
    {"FileDialog.Back", u"Back"},
    {"FileDialog.Forward", u"Forward"},
    {"FileDialog.Parent", u"Parent Directory"},
    {"FileDialog.CreateFolder", u"Create New Folder"},
    {"FileDialog.ListView", u"List View"},
    {"FileDialog.DetailView", u"Detail View"},
    {"FileDialog.GoBack", u"Go back"},
    {"FileDialog.GoForward", u"Go forward"},
    {"FileDialog.GoParent", u"Go to the parent directory"},
    {"FileDialog.CreateFolderHint", u"Create a New Folder"},
    {"FileDialog.ListViewHint", u"Change to list view mode"},
    {"FileDialog.DetailViewHint", u"Change to detail view mode"},
    {"FileDialog.NewFolder", u"&New Folder"},
    {"FileDialog.NewFolderName", u"New Folder"},
    {"FileDialog.Rename", u"&Rename"},
    {"FileDialog.Delete", u"&Delete"},
    {"FileDialog.ShowHidden", u"Show &hidden files"},
    {"FileDialog.AllFiles", u"All Files (*)"},
    {"FileDialog.Directories", u"Directories"},
    {"FileDialog.Name", u"Name"},
    {"FileDialog.Size", u"Size"},
    {"FileDialog.Type", u"Type"},
    {"FileDialog.Modified", u"Date Modified"},
    {"FileDialog.Computer", u"Computer"},
    {"FileDialog.Folder", u"Folder"},
    {"ErrOpenFile", u"Cannot open file \"%s\". %s"},
    {"ErrReadFile", u"Cannot read file \"%s\". %s"},
    {"ErrCreateFile", u"Cannot create file \"%s\". %s"},
    {"ErrWriteFile", u"Cannot write file \"%s\". %s"},
    {"ErrIniWrite", u"Unable to write to %s"},
    {"ErrRecTarget", u"The animation cannot be saved as \"%s\": %s"},
    {"AskSaveElsewhere", u"The recording is not lost. Save it under another name?"},
    {"ErrMailToolExit", u"xdg-email ended with exit status %d"},
    {"ErrMailToolStart", u"xdg-email could not be started"},
    {"ErrMailToolCrash", u"xdg-email crashed"},
    {"ErrMailBackslash", u"The attachment's path holds a backslash, which xdg-email would change."},
    {"ErrMailControlChar",
     u"The attachment's path holds a line break or another control character, which xdg-email would change."},
    {"ErrFrameSize", u"A frame of %s x %s pixels cannot be recorded: each side must be from 1 to 65535 "
                     u"pixels, and a frame may hold at most 16,777,216 pixels (for example 4096 x 4096)."},
    {"GalleryInPictures", u"In the Pictures folder"},
    {"CamStopped", u"The camera stopped: %s"},
    {"CamStoppedSaved", u"The camera stopped during the recording: %s The %d frames taken before are saved."},
    {"NoCameraPicture", u"No picture: the camera is not connected."},
    {"CamUnreachable", u"The cameras cannot be reached: %s"},
    {"NoCamera", u"No camera"},
    {"frmCfg.cbxMaxSize.Caption", u"&Keep files under"},
    {"frmCfg.lblMaxSizeUnit.Caption", u"MB"},
    {"InFitSize", u"Fitting the file under %s..."},
    {"ErrSizeNotReached", u"The animation cannot be kept under %s: the smallest file reached is %s."},
    {"AskSaveOverLimit", u"The recording is not lost. Save it without the size limit?"},
    {"EstFileSize", u"File ≈ %s"},
    {"EstFileSizeLimited", u"File ≈ %s, kept under %s"},
};

// Maps a TStrId value to its row. Indexes below kKeyedStrCount go straight into kStrDefs, and
// kKeyedStrCount itself (MissingKeysCap) gets nullptr. From kFirstOptionalStr up the index is
// shifted: kFirstOptionalStr (ErrSaveAnim) reads kOptionalStrDefs[0] and kFirstOptionalStr + 2
// (ErrDelete) reads kOptionalStrDefs[2]. Negative values, including the -1 from Index, and values
// from kStrCount up also get nullptr, which callers read as no key.
const TStrDef* Def(int i)
{
    if (i >= 0 && i < kKeyedStrCount)
        return &kStrDefs[i];
    if (i >= kFirstOptionalStr && i < kStrCount)
        return &kOptionalStrDefs[i - kFirstOptionalStr];
    return nullptr;
}

// Holds the current text of every entry, indexed directly by TStrId value, with the MissingKeysCap
// slot included. Lock guards Texts: after construction, every read and write of a slot goes
// through it.
struct TStrTable {
    std::mutex Lock;
    std::array<QString, kStrCount> Texts;
    // Filling at construction means the first Str call already sees the English defaults, with no
    // ResetStrings call needed.
    TStrTable() { Fill(); }
    // Writes every slot from the constants in three runs that together cover 0 to kStrCount - 1
    // with no gap. It takes no lock itself: the constructor runs it before the table is shared,
    // and ResetStrings holds Lock around it.
    void Fill()
    {
        for (int i = 0; i < kKeyedStrCount; ++i)
            Texts[i] = QString::fromUtf16(kStrDefs[i].Text);
        // This is the one slot that neither loop reaches.
        Texts[static_cast<int>(TStrId::MissingKeysCap)] = QString::fromUtf16(kMissingKeysCap);
        for (int i = kFirstOptionalStr; i < kStrCount; ++i)
            Texts[i] = QString::fromUtf16(kOptionalStrDefs[i - kFirstOptionalStr].Text);
    }
};

// A function-local static is built once, on the first call from any thread, and the language makes
// concurrent first calls wait for that single construction, so no separate init step is needed.
TStrTable& Table()
{
    static TStrTable table;
    return table;
}

// An enum class value can hold any int, so the range is checked here. Count itself and anything
// outside 0 to kStrCount - 1 give -1, which Def and the callers treat as no entry.
int Index(TStrId id)
{
    const int i = static_cast<int>(id);
    return (i >= 0 && i < kStrCount) ? i : -1;
}

}  // namespace

// The copy is made while Lock is held, so a SetStr or ResetStrings on another thread cannot
// replace the string partway through the read. Later changes do not affect the returned QString.
// An out-of-range id gives an empty string.
QString Str(TStrId id)
{
    const int i = Index(id);
    if (i < 0)
        return {};
    TStrTable& t = Table();
    std::lock_guard<std::mutex> guard(t.Lock);
    return t.Texts[i];
}

// Reads only the constant rows, so no lock is needed. Both MissingKeysCap and an out-of-range id
// reach a null row (the latter through Def(-1)) and give an empty string, which StringLoad takes
// as a reason to skip the entry.
QString StrKey(TStrId id)
{
    const TStrDef* def = Def(Index(id));
    return def ? QString::fromLatin1(def->Key) : QString();
}

// Unlike StrKey, this checks the range first, because a null row is ambiguous here. Inside the
// range only MissingKeysCap lacks a row, so it returns that entry's constant, while an
// out-of-range id returns empty.
QString StrDefault(TStrId id)
{
    const int i = Index(id);
    if (i < 0)
        return {};
    const TStrDef* def = Def(i);
    return def ? QString::fromUtf16(def->Text) : QString::fromUtf16(kMissingKeysCap);
}

// Scans the keyed rows linearly in TStrId order, and the first row whose key matches without
// regard to case wins; MissingKeysCap is skipped because it has no row. For example,
// "FRMMAIN.ACTREC.HINT" finds frmMain_actRec_Hint, but " frmMain.actRec.Hint" with a leading space
// finds nothing. A null id only reports whether the key exists.
bool FindStrByKey(const QString& key, TStrId* id)
{
    for (int i = 0; i < kStrCount; ++i) {
        const TStrDef* def = Def(i);
        if (def && key.compare(QLatin1String(def->Key), Qt::CaseInsensitive) == 0) {
            if (id)
                *id = static_cast<TStrId>(i);
            return true;
        }
    }
    return false;
}

// Def turns away MissingKeysCap and out-of-range ids before the lock is taken, so those calls
// return quietly and change nothing. Any other text is stored as given, including an empty one.
void SetStr(TStrId id, const QString& text)
{
    const int i = Index(id);
    if (!Def(i))
        return;
    TStrTable& t = Table();
    std::lock_guard<std::mutex> guard(t.Lock);
    t.Texts[i] = text;
}

// Refills all slots under one hold of Lock, so a concurrent Str sees an entry either before or
// after the reset, never between. Texts set by SetStr are dropped, and MissingKeysCap gets its
// constant again.
void ResetStrings()
{
    TStrTable& t = Table();
    std::lock_guard<std::mutex> guard(t.Lock);
    t.Fill();
}
