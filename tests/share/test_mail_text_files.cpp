// The mail text files: the four encodings read, the exact bytes written, and
// a failed write that leaves the old file alone.
#include "FileBytes.h"
#include "LangStr.h"
#include "LanguageFile.h"
#include "MailTextFiles.h"
#include "TextAndFileHelpers.h"

#include "TestPrint.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(static_cast<char>(v));
    return b;
}

struct TDecodeCase {
    const char* Name;
    QByteArray Bytes;
    QStringList Lines;
};

}  // namespace

TEST(MailTextFiles, ReadsEachEncodingAndLineEnd)
{
    const TDecodeCase cases[] = {
        {"utf16le",
         Bytes({0xFF, 0xFE, 'H', 0, 'i', 0, 0xE9, 0, '\r', 0, '\n', 0, 'x', 0, 0xAC, 0x20}),
         {QStringLiteral(u"Hi\u00E9"), QStringLiteral(u"x\u20AC")}},
        {"utf16be", Bytes({0xFE, 0xFF, 0, 'H', 0, 'i', 0x20, 0xAC, 0, '\n'}), {QStringLiteral(u"Hi\u20AC")}},
        {"utf8",
         QByteArray("\xEF\xBB\xBF"
                    "caf\xC3\xA9\r\n\xE2\x82\xAC"),
         {QStringLiteral(u"caf\u00E9"), QStringLiteral(u"\u20AC")}},
        // Without a mark: Windows-1252, where 0x80 is the euro sign, unless the bytes are
        // valid UTF-8 (a file saved by a Linux editor).
        {"cp1252", QByteArray("caf\xE9\r\x80"), {QStringLiteral(u"caf\u00E9"), QStringLiteral(u"\u20AC")}},
        {"utf8 without mark",
         QByteArray("caf\xC3\xA9\r\n\xE2\x82\xAC"),
         {QStringLiteral(u"caf\u00E9"), QStringLiteral(u"\u20AC")}},
        // U+2028 ends a line like CR, LF and CR LF.
        {"line separator",
         Bytes({0xFF, 0xFE, 'a', 0, 0x28, 0x20, 'b', 0, '\r', 0, 'c', 0, '\n', 0, 'd', 0}),
         {"a", "b", "c", "d"}},
        {"final break adds no line", QByteArray("one\r\ntwo\r\n"), {"one", "two"}},
        {"empty lines kept", QByteArray("\r\n\r\nx\n\n"), {"", "", "x", ""}},
        {"mark only", Bytes({0xFF, 0xFE}), {}},
        {"empty file", QByteArray(), {}},
        {"mark and one break", Bytes({0xFF, 0xFE, '\r', 0, '\n', 0}), {""}},
    };
    for (const TDecodeCase& c : cases)
        EXPECT_EQ(DecodeMailLines(c.Bytes), c.Lines) << c.Name;
}

TEST(MailTextFiles, WritesUtf16LittleEndianWithMarkAndCrLfAfterEveryLine)
{
    EXPECT_EQ(EncodeMailLines({"Hello!"}),
              Bytes({0xFF, 0xFE, 'H', 0, 'e', 0, 'l', 0, 'l', 0, 'o', 0, '!', 0, '\r', 0, '\n', 0}));
    EXPECT_EQ(EncodeMailLines({}), Bytes({0xFF, 0xFE}));
    EXPECT_EQ(EncodeMailLines({""}), Bytes({0xFF, 0xFE, '\r', 0, '\n', 0}));
    // Beyond the 16-bit range: the surrogate pair, low unit first in each.
    EXPECT_EQ(EncodeMailLines({QStringLiteral(u"\u20AC\U0001F600")}),
              Bytes({0xFF, 0xFE, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE, '\r', 0, '\n', 0}));
}

TEST(MailTextFiles, SavedTextsReadBackTheSame)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + u'/';
    const TMailTexts texts{QStringLiteral(u"Gr\u00FC\u00DFe \"quoted\""),
                           {"first", "", QStringLiteral(u"third \u20AC")}};
    SaveMailTexts(texts, folder);
    const TMailTexts back = LoadMailTexts(folder);
    EXPECT_EQ(back.Subject, texts.Subject);
    EXPECT_EQ(back.BodyLines, texts.BodyLines);
    EXPECT_EQ(ReadBytes(folder + "MailBody.dat"), EncodeMailLines(texts.BodyLines));
}

TEST(MailTextFiles, SubjectConfirmedTwiceIsStoredOnce)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    SaveMailTexts({"Hello!", {}}, folder);
    SaveMailTexts({"Hello!", {}}, folder);
    EXPECT_EQ(ReadBytes(folder + "MailSubject.dat"),
              Bytes({0xFF, 0xFE, 'H', 0, 'e', 0, 'l', 0, 'l', 0, 'o', 0, '!', 0, '\r', 0, '\n', 0}));
    EXPECT_EQ(LoadMailTexts(folder).Subject, "Hello!");
}

TEST(MailTextFiles, ClearedTextsLeaveTheMarkAndOneSubjectLine)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    SaveMailTexts({"old", {"old body"}}, folder);
    SaveMailTexts({QString(), {}}, folder);
    EXPECT_EQ(ReadBytes(folder + "MailSubject.dat"), Bytes({0xFF, 0xFE, '\r', 0, '\n', 0}));
    EXPECT_EQ(ReadBytes(folder + "MailBody.dat"), Bytes({0xFF, 0xFE}));
    const TMailTexts back = LoadMailTexts(folder);
    EXPECT_EQ(back.Subject, "");
    EXPECT_TRUE(back.BodyLines.isEmpty());
}

TEST(MailTextFiles, ThreeBodyLinesJoinWithCrLf)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    SaveMailTexts({"s", {"one", "two", "three"}}, folder);
    EXPECT_EQ(ReadBytes(folder + "MailBody.dat"),
              Bytes({0xFF, 0xFE, 'o',  0, 'n', 0, 'e', 0, '\r', 0, '\n', 0, 't', 0, 'w',  0, 'o',  0,
                     '\r', 0,    '\n', 0, 't', 0, 'h', 0, 'r',  0, 'e',  0, 'e', 0, '\r', 0, '\n', 0}));
    EXPECT_EQ(JoinMailBody(LoadMailTexts(folder).BodyLines), "one\r\ntwo\r\nthree");
}

TEST(MailTextFiles, OnlyTheFirstSubjectLineCounts)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    ASSERT_TRUE(WriteBytes(folder + "MailSubject.dat", "first\nsecond\n"));
    ASSERT_TRUE(WriteBytes(folder + "MailBody.dat", "\xEF\xBB\xBFline"));
    const TMailTexts texts = LoadMailTexts(folder);
    EXPECT_EQ(texts.Subject, "first");
    EXPECT_EQ(texts.BodyLines, QStringList{"line"});
}

// A mail file that is not there (the files are not shipped) gives the texts of the current
// language; the files appear when the editor is confirmed. Something in the file's place
// that cannot be read is still an error that names it.
TEST(MailTextFiles, MissingFilesStartFromTheLanguagesTexts)
{
    const QString english = "An animated GIF for you";
    const QStringList englishBody{"Hello,", "",
                                  "I made this little animation with my webcam and Pictova. You will find it "
                                  "attached to this mail.",
                                  "", "Enjoy!"};
    struct TCase {
        const char* Name;
        bool SubjectThere;
        bool BodyThere;
        QString Subject;
        QStringList Body;
    };
    const TCase cases[] = {
        {"both missing", false, false, english, englishBody},
        {"subject missing", false, true, english, {"kept body"}},
        {"body missing", true, false, "kept subject", englishBody},
    };
    ResetStrings();
    for (const TCase& c : cases) {
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        if (c.SubjectThere)
            WriteMailLines(folder + "MailSubject.dat", {"kept subject"});
        if (c.BodyThere)
            WriteMailLines(folder + "MailBody.dat", {"kept body"});
        const TMailTexts texts = LoadMailTexts(folder);
        EXPECT_EQ(texts.Subject, c.Subject) << c.Name;
        EXPECT_EQ(texts.BodyLines, c.Body) << c.Name;
        // Reading creates nothing.
        EXPECT_EQ(QFileInfo::exists(folder + "MailSubject.dat"), c.SubjectThere) << c.Name;
        EXPECT_EQ(QFileInfo::exists(folder + "MailBody.dat"), c.BodyThere) << c.Name;
    }

    // In Indonesian the first mail is Indonesian.
    const QString binDir = qEnvironmentVariable("PICTOVA_BIN_DIR");
    ASSERT_FALSE(binDir.isEmpty());
    ASSERT_EQ(LoadLanguageFrom(binDir + "/Lang/", "Indonesia").Status, TLanguageLoadResult::TStatus::Loaded);
    QTemporaryDir dir;
    const TMailTexts indonesian = LoadMailTexts(dir.path() + u'/');
    ResetStrings();
    EXPECT_EQ(indonesian.Subject, "Sebuah GIF animasi untuk Anda");
    ASSERT_EQ(indonesian.BodyLines.size(), 5);
    EXPECT_EQ(indonesian.BodyLines[0], "Halo,");
    EXPECT_EQ(indonesian.BodyLines[4], "Selamat menikmati!");

    // A folder where the body file should be: an error naming it, in the language too.
    ASSERT_TRUE(QDir(dir.path()).mkdir("MailBody.dat"));
    for (const char* language : {"", "Indonesia"}) {
        if (*language) {
            ASSERT_EQ(LoadLanguageFrom(binDir + "/Lang/", language).Status,
                      TLanguageLoadResult::TStatus::Loaded);
        }
        try {
            LoadMailTexts(dir.path() + u'/');
            ADD_FAILURE() << "a folder was read as the body file";
        } catch (const EMailFileError& e) {
            const QString text = QString::fromUtf8(e.what());
            const QString start = *language ? "Berkas \"" : "Cannot open file \"";
            EXPECT_TRUE(text.startsWith(start + dir.path() + "/MailBody.dat\"")) << e.what();
        }
    }
    ResetStrings();
}

TEST(MailTextFiles, FailedWriteKeepsTheOldFileWhole)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    SaveMailTexts({"kept", {"kept body"}}, folder);
    const QByteArray before = ReadBytes(folder + "MailBody.dat");
    // A file size limit below the new text makes the write fail half way,
    // also for root (folder permissions would not stop it).
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool failed = false;
    try {
        WriteMailLines(folder + "MailBody.dat", {QString(200, u'x'), "more"});
    } catch (const EMailFileError&) {
        failed = true;
    }
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldSignal);
    EXPECT_TRUE(failed);
    EXPECT_EQ(ReadBytes(folder + "MailBody.dat"), before);
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"MailBody.dat", "MailSubject.dat"}));
}

TEST(MailTextFiles, WriteIntoAMissingFolderIsAnError)
{
    QTemporaryDir dir;
    EXPECT_THROW(WriteMailLines(dir.path() + "/missing/MailBody.dat", {"x"}), EMailFileError);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/missing"));
}

// The program folder starts without mail texts: the first editor shows the language's
// texts and its OK writes both files there.
TEST(MailTextFiles, ProgramFolderGetsTheFilesOnFirstSave)
{
    QTemporaryDir dir;
    SetExeFileName(dir.path() + "/pictova");
    QDir(dir.path()).mkdir("Lang");  // a portable program folder
    EXPECT_EQ(MailSubjectPath(), dir.path() + "/MailSubject.dat");
    EXPECT_EQ(MailBodyPath(), dir.path() + "/MailBody.dat");
    const TMailTexts texts = LoadMailTexts();
    EXPECT_EQ(texts.Subject, DefaultMailTexts().Subject);
    EXPECT_EQ(texts.BodyLines, DefaultMailTexts().BodyLines);
    SaveMailTexts(texts);
    SetExeFileName(QString());
    EXPECT_EQ(ReadBytes(dir.path() + "/MailSubject.dat"), EncodeMailLines({texts.Subject}));
    EXPECT_EQ(ReadBytes(dir.path() + "/MailBody.dat"), EncodeMailLines(texts.BodyLines));
}

// Installed (nothing beside the executable marks it portable), the texts live beside the
// configuration in the user's folder, which the first save makes; the install tree gets none.
TEST(MailTextFiles, InstalledProgramKeepsThemBesideTheConfiguration)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir().mkpath(root.path() + "/usr/bin"));
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.path() + "/cfg"));
    SetExeFileName(root.path() + "/usr/bin/pictova");
    const QString folder = root.path() + "/cfg/pictova/";
    EXPECT_EQ(MailSubjectPath(), folder + "MailSubject.dat");
    EXPECT_EQ(MailBodyPath(), folder + "MailBody.dat");
    const TMailTexts texts{"Subject", {"Line one", "Line two"}};
    SaveMailTexts(texts);
    const TMailTexts back = LoadMailTexts();
    SetExeFileName(QString());
    qputenv("XDG_CONFIG_HOME", savedConfig);
    EXPECT_EQ(back.Subject, texts.Subject);
    EXPECT_EQ(back.BodyLines, texts.BodyLines);
    EXPECT_EQ(ReadBytes(folder + "MailBody.dat"), EncodeMailLines(texts.BodyLines));
    EXPECT_EQ(QDir(root.path() + "/usr/bin").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());
}
