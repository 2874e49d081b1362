// Loading the interface language beside the executable, with its messages.
#include "Config.h"
#include "LangStr.h"
#include "Language.h"
#include "MessageService.h"
#include "TextAndFileHelpers.h"

#include "TestPrint.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary program folder with an empty Lang subfolder, and the string
// table is reset on both sides, so texts loaded by one test never reach the next.
class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetStrings();
        // The executable's name decides where languages are looked up: every path the tests expect
        // is Dir/Lang/<name>.ini.
        SetExeFileName(Dir.path() + "/pictova");
        QDir(Dir.path()).mkdir("Lang");
    }
    void TearDown() override
    {
        // The name is cleared before ResetStrings so later tests that do not set it cannot load
        // from this folder, which is removed with Dir.
        SetExeFileName({});
        ResetStrings();
    }
    // A failed open ends only this helper through ASSERT_TRUE, and the test then goes on with no
    // file written.
    void WriteLang(const QString& name, const QByteArray& bytes)
    {
        QFile f(Dir.path() + "/Lang/" + name + ".ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Builds a complete file in which each keyed entry's value is its own key in brackets, such as
    // "ErrCap=[ErrCap]\r\n", so a loaded text shows which line it came from. The fixed entry and
    // the later optional entries get no line.
    static QByteArray AllKeys()
    {
        QByteArray out;
        for (int i = 0; i < kKeyedStrCount; ++i)
            out += StrKey(TStrId(i)).toUtf8() + "=[" + StrKey(TStrId(i)).toUtf8() + "]\r\n";
        return out;
    }
    QTemporaryDir Dir;
    // Records each dialog request in place of showing it. Requests() returns them in order and
    // Clear() empties the list.
    TDialogAnswerer Answers;
};

}  // namespace

TEST_F(LanguageTest, FreshStartLooksForIndonesiaAndSaysItIsMissing)
{
    // There is no settings file and no Indonesia.ini, so the default name is tried and fails. The
    // caption stays the built-in "Error!" because nothing was loaded.
    ShowLanguageNotice(LoadSetLanguage());
    const auto requests = Answers.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Kind, TDialogKind::Message);
    EXPECT_EQ(requests[0].Owner, nullptr);
    EXPECT_EQ(requests[0].Caption, "Error!");
    EXPECT_EQ(requests[0].Text, "Language File \"" + Dir.path() + "/Lang/Indonesia.ini\" not found!");
    EXPECT_EQ(requests[0].Icon, TMsgIcon::Information);
    EXPECT_EQ(requests[0].Buttons, TMsgButtons::Ok);
    EXPECT_EQ(Str(TStrId::Ready), "Ready");
}

TEST_F(LanguageTest, NotFoundCaptionIsTheCurrentLanguages)
{
    SetStr(TStrId::ErrCap, "Kesalahan!");
    // An empty name and a name that leaves the folder are also reported as not found, with the
    // path built exactly from the name as given.
    for (const char* name : {"Klingon", "", "../pictova"}) {
        Answers.Clear();
        ShowLanguageNotice(LoadLanguage(name));
        const auto requests = Answers.Requests();
        ASSERT_EQ(requests.size(), 1u) << name;
        EXPECT_EQ(requests[0].Caption, "Kesalahan!");
        EXPECT_TRUE(requests[0].Text.startsWith("Language File \"" + Dir.path() + "/Lang/" + name + ".ini\""))
            << requests[0].Text.toStdString();
    }
}

TEST_F(LanguageTest, CompleteFileLoadsSilently)
{
    WriteLang("Full", AllKeys());
    ShowLanguageNotice(LoadLanguage("Full"));
    EXPECT_TRUE(Answers.Requests().empty());
    EXPECT_EQ(Str(TStrId::ErrCap), "[ErrCap]");
    EXPECT_EQ(Str(TStrId::frmSetvd_lblGainDesc_Caption), "[frmSetvd.lblGainDesc.Caption]");
    // MissingKeysCap is the fixed entry: AllKeys writes no line for it, so it keeps "Error".
    EXPECT_EQ(Str(TStrId::MissingKeysCap), "Error");
}

TEST_F(LanguageTest, MissingKeysAreListedInOneMessage)
{
    QByteArray text = AllKeys();
    text.replace("ErrCap=", "ErrCap =");  // a space makes it another key
    text.replace("Ok=[Ok]", "Ok=");       // empty counts as missing
    // Three keys end up missing in three ways: a misspelled key, an empty value and a removed
    // line.
    text.replace("frmAbt.Caption=[frmAbt.Caption]\r\n", "");
    WriteLang("Partial", text);
    ShowLanguageNotice(LoadLanguage("Partial"));
    const auto requests = Answers.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Caption, "Error");
    EXPECT_EQ(requests[0].Icon, TMsgIcon::Error);
    // Only the file name appears, not its folder. The keys follow in table order, each ending in
    // "\n", after a blank line.
    EXPECT_EQ(requests[0].Text, "Error while reading language with the following ID in file \"Partial.ini\". "
                                "Please check it, maybe missing or nulled!\n\nErrCap\nOk\nfrmAbt.Caption\n");
    // Entries reported missing keep their English defaults, while entries the file does set, such
    // as Cancel, are taken.
    EXPECT_EQ(Str(TStrId::ErrCap), "Error!");
    EXPECT_EQ(Str(TStrId::Ok), "&OK");
    EXPECT_EQ(Str(TStrId::Cancel), "[Cancel]");
}

TEST_F(LanguageTest, ConfiguredLanguageAndLanguageList)
{
    WriteLang("English", AllKeys());
    WriteLang("Deutsch", "Ready=Bereit\n");
    QFile other(Dir.path() + "/Lang/notes.txt");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    // Only .ini files are listed, without their extension and sorted, so notes.txt is left out.
    EXPECT_EQ(GetLangFiles(), (QStringList{"Deutsch", "English"}));

    TDialogSettings d;
    d.Language = "English";
    // The stored name replaces the Indonesia default when LoadSetLanguage runs next.
    WriteDialogSettings(d);
    ShowLanguageNotice(LoadSetLanguage());
    EXPECT_TRUE(Answers.Requests().empty());
    EXPECT_EQ(Str(TStrId::Ready), "[Ready]");
}

// A language file that cannot be read (here a folder in its place, which fails for root
// too) is reported at start-up and the program goes on with the texts it has.
TEST_F(LanguageTest, UnreadableFileIsReportedAndTheBuiltInTextsStay)
{
    ASSERT_TRUE(QDir(Dir.path() + "/Lang").mkdir("Indonesia.ini"));
    TLanguageNotice notice;
    // The read error becomes an Unreadable notice in place of an exception, so start-up can go on.
    EXPECT_NO_THROW(notice = LoadSetLanguage());
    EXPECT_EQ(notice.Kind, TLanguageNotice::TKind::Unreadable);
    ShowLanguageNotice(notice);
    const auto requests = Answers.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Owner, nullptr);
    EXPECT_EQ(requests[0].Caption, "Error!");
    EXPECT_EQ(requests[0].Icon, TMsgIcon::Error);
    const QString path = Dir.path() + "/Lang/Indonesia.ini";
    EXPECT_TRUE(requests[0].Text.startsWith("Language File \"" + path + "\" cannot be read: "))
        << requests[0].Text.toStdString();
    // The reason must follow the prefix, so the message cannot end right after "cannot be read: ".
    EXPECT_GT(requests[0].Text.size(), ("Language File \"" + path + "\" cannot be read: ").size());
    EXPECT_EQ(Str(TStrId::Ready), "Ready");
}

// "Language=" (stored by older versions when no language was selected) loads the default
// language instead of looking for "Lang/.ini" at every start.
TEST_F(LanguageTest, EmptyStoredNameLoadsTheDefaultLanguage)
{
    WriteLang("Indonesia", AllKeys());
    QFile ini(ConfigFileName());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[General]\r\nLanguage=\r\n");
    ini.close();
    EXPECT_EQ(CurrentLanguageName(), "Indonesia");
    ShowLanguageNotice(LoadSetLanguage());
    EXPECT_TRUE(Answers.Requests().empty());
    EXPECT_EQ(Str(TStrId::Ready), "[Ready]");
}

// Texts that came from Qt or the helpers before: the loader's own messages and the number
// errors follow the language too.
TEST_F(LanguageTest, MessagesAndErrorDetailsFollowTheLanguage)
{
    WriteLang("Test", "LangNotFound=Tidak ada \"%s\"\nErrNotFloat='%s' bukan bilangan\n"
                      "ErrNotInteger='%s' bukan bulat\n");
    LoadLanguage("Test");
    // The failed load leaves the table as it was, so this notice uses the LangNotFound text loaded
    // just before, with the full path in place of %s.
    EXPECT_EQ(LoadLanguage("Nothing").Text, "Tidak ada \"" + Dir.path() + "/Lang/Nothing.ini\"");
    try {
        StrToFloat("abc");
        ADD_FAILURE() << "abc was read as a number";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'abc' bukan bilangan");
    }
    try {
        StrToInt("1.5");
        ADD_FAILURE() << "1.5 was read as an integer";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'1.5' bukan bulat");
    }
}

// The files the build puts beside the program.
TEST(ShippedLanguage, IndonesiaLoadsFromTheProgramFolder)
{
    ResetStrings();
    SetExeFileName(qEnvironmentVariable("PICTOVA_BIN_DIR") + "/pictova");
    TDialogAnswerer answers;
    ShowLanguageNotice(LoadLanguage("Indonesia"));
    EXPECT_TRUE(answers.Requests().empty());
    EXPECT_EQ(Str(TStrId::Ready), "Siap");
    // Format fills the %d placeholders in order: 2, then 10.
    EXPECT_EQ(Format(Str(TStrId::InCombine), {2, 10}),
              "Menggabungkan bingkai 2 dari 10 ke dalam penyangga GIF...");
    SetExeFileName({});
    ResetStrings();
}
