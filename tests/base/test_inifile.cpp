// The INI file: value rules and what a write leaves alone.
#include "IniFile.h"
#include "TextAndFileHelpers.h"

#include "TestPrint.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class IniTest : public ::testing::Test {
protected:
    void SetUp() override { Path = Dir.filePath("pictova.ini"); }
    void TearDown() override { SetDecimalSeparator(QChar()); }
    QTemporaryDir Dir;
    QString Path;
};

}  // namespace

TEST_F(IniTest, ReadsValuesByTheirRules)
{
    WriteBytes(Path, "[general]\n"
                     "Int=42\nNeg=-7\nHex=0x10\nHexBig=0XFF\nBad=yes\nTwo=2\nZero=0\nEmpty=\n"
                     "Spaced  =  padded value  \nQuoted=\"in quotes\"\nFloat=7.5\nComma=7,5\n"
                     "[Other]\nInt=1\n");
    TIniFile ini(Path);
    struct IntCase {
        const char* Key;
        int Expected;
    };
    const IntCase ints[] = {
        {"Int", 42}, {"NEG", -7},   {"hex", 16},     {"HexBig", 255},
        {"Bad", -1}, {"Empty", -1}, {"Missing", -1}, {"Float", -1},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(ini.ReadInteger("General", c.Key, -1), c.Expected) << c.Key;

    struct BoolCase {
        const char* Key;
        bool Def;
        bool Expected;
    };
    const BoolCase bools[] = {
        {"Two", false, true}, {"Zero", true, false},   {"Bad", false, false},
        {"Bad", true, true},  {"Missing", true, true}, {"Neg", false, true},
    };
    for (const BoolCase& c : bools)
        EXPECT_EQ(ini.ReadBool("General", c.Key, c.Def), c.Expected) << c.Key;

    EXPECT_EQ(ini.ReadString("GENERAL", "spaced", "d"), "padded value");
    EXPECT_EQ(ini.ReadString("General", "Quoted", "d"), "in quotes");
    EXPECT_EQ(ini.ReadString("General", "Empty", "d"), "");
    EXPECT_EQ(ini.ReadString("General", "Missing", "d"), "d");
    EXPECT_EQ(ini.ReadString("Nowhere", "Int", "d"), "d");
    EXPECT_EQ(ini.ReadInteger("Other", "Int", 0), 1);

    SetDecimalSeparator('.');
    EXPECT_EQ(ini.ReadFloat("General", "Float", 5), 7.5);
    EXPECT_EQ(ini.ReadFloat("General", "Comma", 5), 5);
    EXPECT_EQ(ini.ReadFloat("General", "Empty", 5), 5);
    SetDecimalSeparator(',');
    EXPECT_EQ(ini.ReadFloat("General", "Comma", 5), 7.5);
    EXPECT_EQ(ini.ReadFloat("General", "Float", 5), 5);

    EXPECT_TRUE(ini.SectionExists("other"));
    EXPECT_TRUE(ini.ValueExists("general", "EMPTY"));
    EXPECT_FALSE(ini.ValueExists("general", "Missing"));
    EXPECT_EQ(ini.ReadSection("Other"), QStringList{"Int"});
}

TEST_F(IniTest, MissingFileGivesDefaultsAndFirstWriteCreatesIt)
{
    TIniFile ini(Path);
    EXPECT_EQ(ini.ReadInteger("Camera", "Index", -1), -1);
    EXPECT_FALSE(QFile::exists(Path));
    ini.WriteInteger("Camera", "Index", 0);
    EXPECT_EQ(ReadBytes(Path), "[Camera]\nIndex=0\n");
    ini.WriteBool("Video", "ShowVideoConfigurationOnStartup", false);
    ini.WriteBool("Gallery", "SaveInAppDir", true);
    SetDecimalSeparator(',');
    ini.WriteFloat("General", "CaptureFrameRate", 7.5);
    ini.WriteFloat("General", "Whole", 5);
    EXPECT_EQ(ReadBytes(Path), "[Camera]\nIndex=0\n[Video]\nShowVideoConfigurationOnStartup=0\n"
                               "[Gallery]\nSaveInAppDir=1\n[General]\nCaptureFrameRate=7,5\nWhole=5\n");
    EXPECT_EQ(ini.ReadFloat("General", "CaptureFrameRate", 0), 7.5);
}

TEST_F(IniTest, WriteKeepsEverythingElseByteForByte)
{
    // Windows line ends, comments, blank lines, a non-UTF-8 byte, odd spacing.
    const QByteArray original = "; settings of my camera\r\n"
                                "[Camera]\r\n"
                                "Index = 2\r\n"
                                "\r\n"
                                "; video: hand-tuned \xE9t\xE9\r\n"
                                "[video]\r\n"
                                "WIDTH=800\r\n"
                                "Height=600\r\n"
                                "\r\n"
                                "[General]\r\n"
                                "Language=English";  // no line end at the end
    struct Case {
        const char* Section;
        const char* Key;
        const char* Value;
        QByteArray Expected;
    };
    const Case cases[] = {
        // Replacing keeps the key as the file spells it and the line end.
        {"VIDEO", "width", "1024", QByteArray(original).replace("WIDTH=800", "WIDTH=1024")},
        {"camera", "INDEX", "0", QByteArray(original).replace("Index = 2", "Index=0")},
        // A new key goes after the last line of its section, before the blank line.
        {"Video", "IdleSpeed", "30",
         QByteArray(original).replace("Height=600\r\n", "Height=600\r\nIdleSpeed=30\r\n")},
        // ...also in the last section that has no line end yet.
        {"General", "HighQuality", "1", original + "\r\nHighQuality=1\r\n"},
        // A new section goes at the end.
        {"Gallery", "SaveInAppDir", "1", original + "\r\n[Gallery]\r\nSaveInAppDir=1\r\n"},
        {"General", "Language", "Indonesia",
         QByteArray(original).replace("Language=English", "Language=Indonesia")},
    };
    for (const Case& c : cases) {
        WriteBytes(Path, original);
        TIniFile(Path).WriteString(c.Section, c.Key, c.Value);
        EXPECT_EQ(ReadBytes(Path), c.Expected) << c.Section << "/" << c.Key;
    }
}

TEST_F(IniTest, DuplicateSectionsAndKeysUseTheFirst)
{
    WriteBytes(Path, "[A]\nK=1\nK=2\n[a]\nK=3\n");
    TIniFile ini(Path);
    EXPECT_EQ(ini.ReadInteger("A", "K", 0), 1);
    ini.WriteInteger("a", "k", 9);
    EXPECT_EQ(ReadBytes(Path), "[A]\nK=9\nK=2\n[a]\nK=3\n");
    ini.DeleteKey("A", "K");
    EXPECT_EQ(ReadBytes(Path), "[A]\nK=2\n[a]\nK=3\n");
}

TEST_F(IniTest, LongStringsAreCutAt2047Characters)
{
    TIniFile ini(Path);
    const QString longText(3000, 'x');
    ini.WriteString("Gallery", "CustomGalleryPath", longText);
    EXPECT_EQ(ini.ReadString("Gallery", "CustomGalleryPath", ""), QString(2047, 'x'));
    const QString unicode = QString::fromUtf8("/home/ü/Galeri ✓/");
    ini.WriteString("Gallery", "CustomGalleryPath", unicode);
    EXPECT_EQ(ini.ReadString("Gallery", "CustomGalleryPath", ""), unicode);
}

TEST_F(IniTest, FailedWriteNamesTheFileAndChangesNothing)
{
    const QString inMissingFolder = Dir.filePath("no/such/folder/pictova.ini");
    try {
        TIniFile(inMissingFolder).WriteInteger("Camera", "Index", 0);
        FAIL() << "no error";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Unable to write to " + inMissingFolder);
    }
    // A path that is a folder cannot be replaced either.
    QDir(Dir.path()).mkdir("folder.ini");
    EXPECT_THROW(TIniFile(Dir.filePath("folder.ini")).WriteInteger("A", "B", 1), EIniFileException);
    EXPECT_TRUE(QFileInfo(Dir.filePath("folder.ini")).isDir());
}

// A write that stops part way (a full disk, a file size limit) fails and keeps the old
// file: never a configuration cut short.
TEST_F(IniTest, ShortWriteKeepsTheOldFile)
{
    TIniFile ini(Path);
    ini.WriteString("A", "short", "1");
    const QByteArray before = ReadBytes(Path);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldSignal = signal(SIGXFSZ, SIG_IGN);  // a failed write, not a killed process
    rlimit small = old;
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool failed = false;
    try {
        ini.WriteString("A", "long", QString(300, u'y'));
    } catch (const EIniFileException&) {
        failed = true;
    }
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldSignal);
    EXPECT_TRUE(failed);
    EXPECT_EQ(ReadBytes(Path), before);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"pictova.ini"});  // no temporary file left
}

TEST_F(IniTest, RefusesTextsThatWouldChangeOtherKeys)
{
    WriteBytes(Path, "[General]\nLanguage=English\n");
    TIniFile ini(Path);
    struct Case {
        const char* Section;
        const char* Key;
        const char* Value;
    };
    const Case cases[] = {
        {"General", "Language", "x\n[Camera]\nIndex=5"},
        {"General", "Language", "x\rIndex=5"},
        {"General", "Key=Other", "1"},
        {"Gen]eral", "Language", "1"},
        {"", "Language", "1"},
        {"General", "", "1"},
    };
    for (const Case& c : cases)
        EXPECT_THROW(ini.WriteString(c.Section, c.Key, c.Value), EIniFileException) << c.Key;
    EXPECT_EQ(ReadBytes(Path), "[General]\nLanguage=English\n");
}

TEST_F(IniTest, Utf16FilesStayUtf16)
{
    auto utf16 = [](const QString& text, bool be) {
        QByteArray out = be ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
        for (QChar c : text) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            out.append(be ? hi : lo);
            out.append(be ? lo : hi);
        }
        return out;
    };
    for (bool be : {false, true}) {
        WriteBytes(Path,
                   utf16(QString::fromUtf8("; Galeri ✓\r\n[Gallery]\r\nCustomGalleryPath=/home/ü/\r\n"), be));
        TIniFile ini(Path);
        EXPECT_EQ(ini.ReadString("Gallery", "CustomGalleryPath", ""), QString::fromUtf8("/home/ü/"));
        ini.WriteBool("Gallery", "SaveInAppDir", false);
        EXPECT_EQ(ReadBytes(Path),
                  utf16(QString::fromUtf8(
                            "; Galeri ✓\r\n[Gallery]\r\nCustomGalleryPath=/home/ü/\r\nSaveInAppDir=0\r\n"),
                        be))
            << (be ? "big-endian" : "little-endian");
    }
}
