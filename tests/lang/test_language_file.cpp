// The UI string table and the language file format.
#include "FileReading.h"
#include "LangStr.h"
#include "LanguageFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

QByteArray Utf16(const QString& s, bool bigEndian)
{
    QByteArray out;
    out += bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    for (QChar c : s) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out += bigEndian ? QByteArray{&hi, 1} + QByteArray{&lo, 1} : QByteArray{&lo, 1} + QByteArray{&hi, 1};
    }
    return out;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class LangTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetStrings();
        ASSERT_TRUE(Dir.isValid());
        LangDir = Dir.path() + "/";
    }
    void TearDown() override { ResetStrings(); }
    QTemporaryDir Dir;
    QString LangDir;
};

}  // namespace

TEST(StringTable, HasEveryEntryWithItsEnglishDefault)
{
    ResetStrings();
    // 107 keyed entries and the fixed one, then the entries added later.
    EXPECT_EQ(kKeyedStrCount, 107);
    EXPECT_EQ(kFirstOptionalStr, 108);
    struct Case {
        TStrId Id;
        const char* Key;
        const char16_t* Text;
    };
    const Case cases[] = {
        {TStrId::ErrCap, "ErrCap", u"Error!"},
        {TStrId::Ok, "Ok", u"&OK"},
        {TStrId::ReplFile, "ReplFile", u"Are you sure to overwrite file \"%s\" ?"},
        {TStrId::InRecord, "InRecord", u"Recording time %s second, %d frame captured."},
        {TStrId::frmMain_actSetvd_Caption, "frmMain.actSetvd.Caption", u"Set &Video Settings"},
        {TStrId::frmSetvd_lblGainDesc_Caption, "frmSetvd.lblGainDesc.Caption", u"Gain"},
        {TStrId::MissingKeysCap, "", u"Error"},
        // Spelling mended; the keys stay as they were.
        {TStrId::ErrStartCap, "ErrStartCap",
         u"Error while starting the recording! Maybe because you entered invalid input!"},
        {TStrId::ConfRRun, "ConfRRun", u"Animation recording process still running. Do you want to exit?"},
        {TStrId::RecipentEnter1, "RecipentEnter1", u"Enter the recipient e-Mail address!"},
        {TStrId::frmAbt_lblUpd_Caption, "frmAbt.lblUpd.Caption",
         u"Check and update to the latest version now!"},
        {TStrId::frmSendConf_lblSendDevDesc_Caption, "frmSendConf.lblSendDevDesc.Caption",
         u"Send to available portable drive from portable device you attached."},
        // Accelerators that no other caption of their window uses.
        {TStrId::frmPrevw_btnExp_Caption, "frmPrevw.btnExp.Caption", u"Open in &explorer"},
        {TStrId::frmMailEdt_btnClr_Caption, "frmMailEdt.btnClr.Caption", u"C&lear All"},
        // Texts that were fixed English before.
        {TStrId::Yes, "Yes", u"&Yes"},
        {TStrId::No, "No", u"&No"},
        {TStrId::ErrAnotherInstance, "ErrAnotherInstance", u"Another instance is running!"},
        {TStrId::ErrNotFloat, "ErrNotFloat", u"'%s' is not a valid floating point value"},
        {TStrId::MailSubjectDefault, "MailSubjectDefault", u"An animated GIF for you"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrKey(c.Id), QString::fromLatin1(c.Key));
        EXPECT_EQ(Str(c.Id), QString::fromUtf16(c.Text)) << c.Key;
    }
    // Every key is unique and found again without regard to case.
    QStringList keys;
    for (int i = 0; i < kStrCount; ++i) {
        if (i == kKeyedStrCount)
            continue;  // the fixed entry
        const QString key = StrKey(TStrId(i));
        ASSERT_FALSE(key.isEmpty());
        EXPECT_FALSE(keys.contains(key, Qt::CaseInsensitive)) << key.toStdString();
        keys << key;
        TStrId found;
        ASSERT_TRUE(FindStrByKey(key.toUpper(), &found));
        EXPECT_EQ(found, TStrId(i));
    }
    EXPECT_FALSE(FindStrByKey("ErrCap ", nullptr));
}

TEST(StringTable, FixedEntryCannotBeReplaced)
{
    SetStr(TStrId::MissingKeysCap, "Galat");
    EXPECT_EQ(Str(TStrId::MissingKeysCap), "Error");
}

TEST(LanguageText, DecodesByByteOrderMark)
{
    const QString text = QString::fromUtf8("ErrCap=Kesalahan é €\r\nOk=OK");
    struct Case {
        const char* Name;
        QByteArray Bytes;
        QString Expected;
    };
    const Case cases[] = {
        {"utf16le", Utf16(text, false), text},
        {"utf16be", Utf16(text, true), text},
        {"utf8 with mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), text},
        // Without a mark: valid UTF-8 is UTF-8 (a Linux editor's file), anything else
        // 8-bit Windows-1252 text (a Windows editor's).
        {"cp1252", QByteArray("caf\xE9 \x80 \x93x\x94"), QString::fromUtf8("café € “x”")},
        {"utf8 without mark", QByteArray("caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D"),
         QString::fromUtf8("café € “x”")},
        {"utf8 without mark, whole file", text.toUtf8(), text},
        // One byte that is not UTF-8 makes the whole file 8-bit text.
        {"utf8 and one cp1252 byte", QByteArray("caf\xC3\xA9 caf\xE9"), QString::fromUtf8("cafÃ© café")},
        {"utf8 cut short at the end", QByteArray("caf\xC3"), QString::fromUtf8("cafÃ")},
        {"plain ascii", QByteArray("ErrCap=Oops"), QString("ErrCap=Oops")},
        {"empty", QByteArray(), QString()},
        {"odd utf16 byte dropped",
         QByteArray("\xFF\xFE"
                    "A\0B",
                    5),
         QString("A")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeLanguageText(c.Bytes), c.Expected) << c.Name;
}

TEST(LanguageText, SplitsAtEveryLineEnd)
{
    struct Case {
        QString Text;
        QStringList Lines;
    };
    const Case cases[] = {
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}}, {"a\r\n", {"a"}}, {"a\n\nb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},           {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitLanguageLines(c.Text), c.Lines) << c.Text.toStdString();
}

TEST(LanguageLines, KeyRules)
{
    const TLanguageLines lines(QStringList{
        "[Any section]",
        "errcap=small letters",  // case does not matter
        "Ok =with a space",      // key is "Ok ": no match
        "Cancel=a=b = c ",       // value is all after the first "="
        "Saving=first",
        "Saving=second",  // first wins
        "Pause=",         // empty counts as missing
        "Pause=too late",
        "remark without equals sign",
        "Unknown.Key=ignored",
        " Ready=leading space in key",
    });
    struct Case {
        const char* Key;
        const char* Value;
    };
    const Case cases[] = {
        {"ErrCap", "small letters"}, {"Ok", ""},    {"Cancel", "a=b = c "},
        {"Saving", "first"},         {"Pause", ""}, {"Ready", ""},
        {"Unknown.Key", "ignored"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lines.Value(c.Key), QString(c.Value)) << c.Key;
}

TEST_F(LangTest, LoadSetsEntriesAndListsMissingKeysInTableOrder)
{
    WriteFile(LangDir + "Mix.ini",
              "ErrCap=Galat!\r\nOk =spaced\r\nCancel=\r\nSaving=Menyimpan=cepat\r\nSaving=second\n"
              "frmsetvd.lblgaindesc.caption=Penguatan\n");
    SetStr(TStrId::Cancel, "Previous language");
    const TLanguageLoadResult r = LoadLanguageFrom(LangDir, "Mix");
    ASSERT_EQ(r.Status, TLanguageLoadResult::TStatus::Loaded);
    EXPECT_EQ(Str(TStrId::ErrCap), "Galat!");
    EXPECT_EQ(Str(TStrId::Saving), "Menyimpan=cepat");
    EXPECT_EQ(Str(TStrId::frmSetvd_lblGainDesc_Caption), "Penguatan");
    EXPECT_EQ(Str(TStrId::Ok), "&OK");                    // kept its default
    EXPECT_EQ(Str(TStrId::Cancel), "Previous language");  // kept the former language's text
    ASSERT_EQ(r.Missing.size(), 107 - 3);
    EXPECT_EQ(r.Missing.mid(0, 4), (QStringList{"ConfCap", "SuccCap", "Ok", "Cancel"}));
    EXPECT_EQ(r.Missing.last(), "frmSetvd.lblBacklightDesc.Caption");
}

TEST_F(LangTest, EveryEncodingGivesTheSameTexts)
{
    const QString text = QString::fromUtf8("ErrCap=Kesalahan – ü\r\nReady=Siap ✓\r\n");
    const std::pair<const char*, QByteArray> files[] = {
        {"le", Utf16(text, false)},
        {"be", Utf16(text, true)},
        {"u8", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        // Saved by a Linux editor: UTF-8 without a mark.
        {"u8 without mark", text.toUtf8()},
    };
    for (const auto& [name, bytes] : files) {
        ResetStrings();
        WriteFile(LangDir + name + ".ini", bytes);
        ASSERT_EQ(LoadLanguageFrom(LangDir, name).Status, TLanguageLoadResult::TStatus::Loaded);
        EXPECT_EQ(Str(TStrId::ErrCap), QString::fromUtf8("Kesalahan – ü")) << name;
        EXPECT_EQ(Str(TStrId::Ready), QString::fromUtf8("Siap ✓")) << name;
    }
}

TEST_F(LangTest, MissingFileOrFolderLeavesTableUnchanged)
{
    QDir(LangDir).mkdir("Folder.ini");
    SetStr(TStrId::ErrCap, "kept");
    for (const char* name : {"Nothing", ""}) {
        const TLanguageLoadResult r = LoadLanguageFrom(LangDir, name);
        EXPECT_EQ(r.Status, TLanguageLoadResult::TStatus::NotFound) << name;
        EXPECT_EQ(r.Path, LangDir + name + ".ini");
    }
    // A folder where the file should be is there but cannot be read: an error that names
    // it (it fails for every user, root too).
    try {
        LoadLanguageFrom(LangDir, "Folder");
        ADD_FAILURE() << "a folder was read as a language file";
    } catch (const ELanguageFileError& e) {
        EXPECT_EQ(e.Path, LangDir + "Folder.ini");
        EXPECT_FALSE(e.Reason.isEmpty());
    }
    EXPECT_EQ(Str(TStrId::ErrCap), "kept");
}

// What is not a regular file, or is far too large for a language file, is refused at
// once with its path and the reason, and the table stays: a FIFO used to leave the program
// waiting at the splash screen, a link to /dev/zero was read until memory ran out.
TEST_F(LangTest, FifoDeviceAndHugeFilesAreRefused)
{
    ASSERT_EQ(mkfifo(QFile::encodeName(LangDir + "Fifo.ini").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", LangDir + "Zero.ini"));
    QFile huge(LangDir + "Huge.ini");
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(kLanguageFileLimit + 1));  // sparse: nothing is written
    huge.close();
    SetStr(TStrId::ErrCap, "kept");
    const struct {
        const char* Name;
        const char* Reason;
    } cases[] = {{"Fifo", "named pipe"}, {"Zero", "device"}, {"Huge", "larger than 1 MB"}};
    for (const auto& c : cases) {
        try {
            LoadLanguageFrom(LangDir, c.Name);
            ADD_FAILURE() << c.Name << " was read as a language file";
        } catch (const ELanguageFileError& e) {
            EXPECT_EQ(e.Path, LangDir + c.Name + ".ini");
            EXPECT_TRUE(e.Reason.contains(c.Reason)) << c.Name << ": " << e.Reason.toStdString();
        }
    }
    EXPECT_EQ(Str(TStrId::ErrCap), "kept");
}

TEST_F(LangTest, NamesThatLeaveTheFolderAreRefused)
{
    // A real file one level up that must not be read.
    QDir(LangDir).mkdir("Lang");
    WriteFile(LangDir + "Outside.ini", "ErrCap=from outside\n");
    WriteFile(LangDir + "Lang/Inside.ini", "ErrCap=inside\n");
    for (const char* name : {"../Outside", "..", "a/b", "sub\\Inside", "/etc/passwd"}) {
        const TLanguageLoadResult r = LoadLanguageFrom(LangDir + "Lang/", name);
        EXPECT_EQ(r.Status, TLanguageLoadResult::TStatus::BadName) << name;
    }
    EXPECT_EQ(Str(TStrId::ErrCap), "Error!");
    EXPECT_EQ(LoadLanguageFrom(LangDir + "Lang/", "Inside").Status, TLanguageLoadResult::TStatus::Loaded);
    EXPECT_EQ(Str(TStrId::ErrCap), "inside");
}

TEST_F(LangTest, ListsIniEntriesWithoutExtension)
{
    WriteFile(LangDir + "English.ini", "x");
    WriteFile(LangDir + "Indonesia.INI", "x");
    WriteFile(LangDir + "readme.txt", "x");
    WriteFile(LangDir + "notes.ini.bak", "x");
    EXPECT_EQ(ListLanguages(LangDir), (QStringList{"English", "Indonesia"}));
    EXPECT_TRUE(ListLanguages(LangDir + "missing/").isEmpty());
}

// The language files shipped with the program: complete, and with the
// placeholders of every format entry in the same order as English.
TEST_F(LangTest, ShippedLanguagesAreComplete)
{
    const QString binLang = qEnvironmentVariable("PICTOVA_BIN_DIR") + "/Lang/";
    static const QRegularExpression placeholder("%[sd]");
    auto placeholders = [](const QString& s) {
        QStringList out;
        for (auto it = placeholder.globalMatch(s); it.hasNext();)
            out << it.next().captured();
        return out;
    };
    for (const char* name : {"English", "Indonesia"}) {
        ResetStrings();
        const TLanguageLoadResult r = LoadLanguageFrom(binLang, name);
        ASSERT_EQ(r.Status, TLanguageLoadResult::TStatus::Loaded) << r.Path.toStdString();
        EXPECT_TRUE(r.Missing.isEmpty()) << r.Missing.join(",").toStdString();
        for (int i = 0; i < kStrCount; ++i)
            EXPECT_EQ(placeholders(Str(TStrId(i))), placeholders(StrDefault(TStrId(i))))
                << name << " " << StrKey(TStrId(i)).toStdString();
        if (QString(name) == "English") {
            for (int i = 0; i < kStrCount; ++i)
                EXPECT_EQ(Str(TStrId(i)), StrDefault(TStrId(i))) << StrKey(TStrId(i)).toStdString();
        }
        // The later entries too: each file has a line for every entry of the table.
        QFile file(binLang + name + ".ini");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const TLanguageLines lines(SplitLanguageLines(DecodeLanguageText(file.readAll())));
        for (int i = kFirstOptionalStr; i < kStrCount; ++i)
            EXPECT_FALSE(lines.Value(StrKey(TStrId(i))).isEmpty())
                << name << " " << StrKey(TStrId(i)).toStdString();
    }
    EXPECT_EQ(Str(TStrId::Ready), "Siap");
}

// Entries added to the table later: a file may set them, one that lacks them is still
// complete.
TEST_F(LangTest, LaterEntriesAreTakenButNeverReportedMissing)
{
    struct Case {
        const char* Key;
        TStrId Id;
        const char16_t* Default;
    };
    const Case cases[] = {
        {"ErrSaveAnim", TStrId::ErrSaveAnim, u"Error while saving the animation: %s"},
        {"ErrNoFrame", TStrId::ErrNoFrame, u"No frame was captured, nothing was saved."},
        {"ErrDelete", TStrId::ErrDelete, u"File \"%s\" could not be deleted: %s"},
        {"frmPrevw.mnuCopy.Caption", TStrId::frmPrevw_mnuCopy_Caption, u"&Copy"},
    };
    WriteFile(LangDir + "Old.ini", "ErrCap=Oops\n");
    TLanguageLoadResult r = LoadLanguageFrom(LangDir, "Old");
    ASSERT_EQ(r.Status, TLanguageLoadResult::TStatus::Loaded);
    for (const Case& c : cases) {
        EXPECT_FALSE(r.Missing.contains(c.Key)) << c.Key;
        EXPECT_EQ(Str(c.Id), QString::fromUtf16(c.Default));
        EXPECT_EQ(StrDefault(c.Id), QString::fromUtf16(c.Default));
        TStrId found;
        ASSERT_TRUE(FindStrByKey(QString(c.Key).toLower(), &found));
        EXPECT_EQ(found, c.Id);
    }
    WriteFile(LangDir + "New.ini", "errsaveanim=Gagal: %s\nErrNoFrame=Kosong\n");
    r = LoadLanguageFrom(LangDir, "New");
    ASSERT_EQ(r.Status, TLanguageLoadResult::TStatus::Loaded);
    EXPECT_EQ(Str(TStrId::ErrSaveAnim), "Gagal: %s");
    EXPECT_EQ(Str(TStrId::ErrNoFrame), "Kosong");
    EXPECT_FALSE(r.Missing.contains("ErrSaveAnim"));
}
