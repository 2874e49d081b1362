// The INI file: value rules and what a write leaves alone.
#include "IniFile.h"
#include "TextAndFileHelpers.h"

#include "TestPrint.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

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

namespace {

// UTF-16 bytes of `text` without a byte-order mark; lone surrogates stay as they are.
QByteArray Utf16Units(const QString& text, bool bigEndian)
{
    QByteArray out;
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out.append(bigEndian ? hi : lo);
        out.append(bigEndian ? lo : hi);
    }
    return out;
}

}  // namespace

// A write changes its one line: every other byte stays, also where the text is not valid
// (a lone surrogate, an odd last byte of UTF-16, invalid UTF-8). Saved again, such files
// used to come back with replacement characters and without the odd byte.
TEST_F(IniTest, WriteKeepsBytesThatAreNotValidText)
{
    const QString loneHigh(QChar(0xD800)), loneLow(QChar(0xDC00));
    const QString before = "; note " + loneHigh + "\r\n[Gallery]\r\nCustomGalleryPath=/x" + loneLow + "/\r\n";
    const QString after =
        "; note " + loneHigh + "\r\n[Gallery]\r\nCustomGalleryPath=/x" + loneLow + "/\r\nSaveInAppDir=0\r\n";
    const QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2);
    const struct {
        const char* Name;
        QByteArray Before;
        QByteArray After;
    } cases[] = {
        {"UTF-16LE, lone surrogates", le + Utf16Units(before, false), le + Utf16Units(after, false)},
        {"UTF-16BE, lone surrogates", be + Utf16Units(before, true), be + Utf16Units(after, true)},
        {"UTF-16LE, odd last byte", le + Utf16Units(before, false) + 'Z',
         le + Utf16Units(after, false) + 'Z'},
        {"UTF-16BE, odd last byte, no line end", be + Utf16Units(before.chopped(2), true) + 'Z',
         be + Utf16Units(after, true) + 'Z'},
        {"UTF-8, invalid bytes", "; \xC3\x28 \xFF\n[Gallery]\nCustomGalleryPath=/\xE2\x82\n",
         "; \xC3\x28 \xFF\n[Gallery]\nCustomGalleryPath=/\xE2\x82\nSaveInAppDir=0\n"},
    };
    for (const auto& c : cases) {
        WriteBytes(Path, c.Before);
        TIniFile ini(Path);
        ini.WriteBool("Gallery", "SaveInAppDir", false);
        EXPECT_EQ(ReadBytes(Path), c.After) << c.Name;
        // And the lone surrogate reads as it is stored.
        if (c.Before.startsWith(le) || c.Before.startsWith(be)) {
            EXPECT_EQ(TIniFile(Path).ReadString("Gallery", "CustomGalleryPath", ""), "/x" + loneLow + "/")
                << c.Name;
        }
    }
}

// Whatever is not a regular configuration file of a sane size is refused by reads and
// writes with the path and the reason, and left as it is: a FIFO hung the program, and
// UTF-16 text without its byte-order mark read as no settings at all.
TEST_F(IniTest, RefusesFilesItCannotReadAsAConfiguration)
{
    const QString fifo = Dir.filePath("fifo.ini");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = Dir.filePath("zero.ini");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString folder = Dir.filePath("folder.ini");
    ASSERT_TRUE(QDir(Dir.path()).mkdir("folder.ini"));
    const QString huge = Dir.filePath("huge.ini");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize((16 << 20) + 1));  // sparse
    }
    const QByteArray text = "[Camera]\r\nIndex=2\r\n[General]\r\nLanguage=English\r\n";
    const QString unmarkedLe = Dir.filePath("utf16le.ini"), unmarkedBe = Dir.filePath("utf16be.ini");
    WriteBytes(unmarkedLe, Utf16Units(QString::fromLatin1(text), false));
    WriteBytes(unmarkedBe, Utf16Units(QString::fromLatin1(text), true));
    const struct {
        QString Path;
        const char* Reason;
    } cases[] = {
        {fifo, "not a regular file (a named pipe)"},
        {zero, "not a regular file (a device)"},
        {huge, "larger than 16 MB"},
        {unmarkedLe, "UTF-16 text without a byte-order mark"},
        {unmarkedBe, "UTF-16 text without a byte-order mark"},
    };
    for (const auto& c : cases) {
        const QByteArray before = QFileInfo(c.Path).isFile() ? ReadBytes(c.Path) : QByteArray();
        TIniFile ini(c.Path);
        const std::function<void()> calls[] = {
            [&] { ini.ReadInteger("Camera", "Index", -1); },
            [&] { ini.WriteInteger("Camera", "Index", 3); },
        };
        for (const auto& call : calls) {
            try {
                call();
                ADD_FAILURE() << c.Path.toStdString() << " was used";
            } catch (const EIniFileException& e) {
                const QString message = QString::fromUtf8(e.what());
                EXPECT_TRUE(message.startsWith("Cannot read file \"" + c.Path + "\".")) << e.what();
                EXPECT_TRUE(message.contains(c.Reason)) << e.what();
            }
        }
        if (QFileInfo(c.Path).isFile()) {
            EXPECT_EQ(ReadBytes(c.Path), before) << c.Path.toStdString();
        }
    }
    // A folder in the file's place reads as no settings, as a file that cannot be opened
    // always has; a write is refused.
    EXPECT_EQ(TIniFile(folder).ReadInteger("Camera", "Index", -1), -1);
    EXPECT_THROW(TIniFile(folder).WriteInteger("Camera", "Index", 3), EIniFileException);
    // UTF-8 and marked UTF-16 with the same text still read.
    WriteBytes(Path, text);
    EXPECT_EQ(TIniFile(Path).ReadInteger("Camera", "Index", -1), 2);
    WriteBytes(Path, QByteArray("\xFF\xFE", 2) + Utf16Units(QString::fromLatin1(text), false));
    EXPECT_EQ(TIniFile(Path).ReadInteger("Camera", "Index", -1), 2);
}

// The file is parsed once; a change on disk, by another object or another program, is
// seen by the next read.
TEST_F(IniTest, ReadsFollowChangesOnDisk)
{
    WriteBytes(Path, "[A]\nKey=first\n");
    TIniFile ini(Path);
    EXPECT_EQ(ini.ReadString("A", "Key", ""), "first");
    WriteBytes(Path, "[A]\nKey=second value\n");
    EXPECT_EQ(ini.ReadString("A", "Key", ""), "second value");
    TIniFile(Path).WriteString("A", "Other", "1");
    EXPECT_EQ(ini.ReadSection("A"), (QStringList{"Key", "Other"}));
    ini.WriteString("A", "Key", "third");
    EXPECT_EQ(TIniFile(Path).ReadString("A", "Key", ""), "third");
    EXPECT_EQ(ReadBytes(Path), "[A]\nKey=third\nOther=1\n");
    ASSERT_TRUE(QFile::remove(Path));
    EXPECT_EQ(ini.ReadString("A", "Key", "gone"), "gone");
    EXPECT_FALSE(ini.SectionExists("A"));
}

// A very long line costs one parse per load, not one per key; its value reads cut as any.
TEST_F(IniTest, LongLineIsReadOnce)
{
    QByteArray text =
        "[Video]\nWidth=320\nJunk=" + QByteArray(3 << 20, 'j') + "\n[General]\nLanguage=English\n";
    WriteBytes(Path, text);
    TIniFile ini(Path);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(ini.ReadInteger("Video", "Width", 0), 320);
    EXPECT_EQ(ini.ReadString("Video", "Junk", ""), QString(TIniFile::kMaxValueLength, u'j'));
    EXPECT_EQ(ini.ReadString("General", "Language", ""), "English");
    ini.WriteInteger("Video", "Width", 640);
    text.replace("Width=320", "Width=640");
    EXPECT_EQ(ReadBytes(Path), text);
}
