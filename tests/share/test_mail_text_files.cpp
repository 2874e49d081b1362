// The mail text files: the four encodings read, the exact bytes written, and
// a failed write that leaves the old file alone.
#include "FileBytes.h"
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
        // Without a mark: Windows-1252, where 0x80 is the euro sign.
        {"cp1252", QByteArray("caf\xE9\r\x80"), {QStringLiteral(u"caf\u00E9"), QStringLiteral(u"\u20AC")}},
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

TEST(MailTextFiles, MissingFileIsAnErrorNamingIt)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    ASSERT_TRUE(WriteBytes(folder + "MailSubject.dat", "s"));
    try {
        LoadMailTexts(folder);
        FAIL() << "no error for a missing body file";
    } catch (const EMailFileError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(folder + "MailBody.dat")) << e.what();
    }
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

TEST(MailTextFiles, ProgramFolderHoldsTheShippedTexts)
{
    const QString binDir = qEnvironmentVariable("PICTOVA_BIN_DIR");
    ASSERT_FALSE(binDir.isEmpty());
    SetExeFileNameW(binDir + "/pictova");
    EXPECT_EQ(MailSubjectPath(), binDir + "/MailSubject.dat");
    EXPECT_EQ(MailBodyPath(), binDir + "/MailBody.dat");
    const TMailTexts texts = LoadMailTexts();
    SetExeFileNameW(QString());
    EXPECT_EQ(texts.Subject, "An animated GIF for you");
    EXPECT_FALSE(texts.BodyLines.isEmpty());
    // Shipped as the program writes them.
    EXPECT_EQ(ReadBytes(binDir + "/MailSubject.dat"), EncodeMailLines({texts.Subject}));
    EXPECT_EQ(ReadBytes(binDir + "/MailBody.dat"), EncodeMailLines(texts.BodyLines));
}
