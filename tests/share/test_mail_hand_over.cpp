// The mail hand-over: the exact xdg-email command line, and every outcome of
// it, with a stand-in xdg-email that records what it was given.
#include "MailHandOver.h"

#include "StandInProgram.h"
#include "TestPrint.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// One call of the error reporter: the message text and the window caption.
struct TReportedError {
    QString Text;
    QString Caption;
};

class MailHandOverTest : public ::testing::Test {
protected:
    // The returned callback appends each report to Reported, so tests can count reports and
    // compare texts and captions.
    TMailErrorReport Reporter()
    {
        return [this](const QString& text, const QString& caption) { Reported.push_back({text, caption}); };
    }
    // Creates a small file with the given name in StandIn's folder and returns its path. The names
    // tests pass may hold dashes, quotes or control characters.
    QString Attachment(const QString& name)
    {
        const QString path = StandIn.Folder() + u'/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("GIF89a");
        return path;
    }

    // Constructed for each test of the fixture, before the test body runs. Its Folder() also holds
    // the attachments that Attachment makes.
    TStandInProgram StandIn{QStringLiteral("xdg-email")};
    std::vector<TReportedError> Reported;
};

}  // namespace

// Keys "attachment0", "attachment1" and so on are read in order until the first absent or empty
// one. So {0, 2} yields only attachment0, and an empty attachment0 yields no attachments even
// though attachment1 is set.
TEST(MailValues, AttachmentsCountUpToTheFirstAbsentOne)
{
    const TMailMessage two = MailMessageFromValues(
        {{"to", "someone"}, {"attachment0", "/g/A_1.GIF"}, {"attachment1", "/g/A_2.GIF"}});
    EXPECT_EQ(two.To, "someone");
    EXPECT_EQ(two.Attachments, (QStringList{"/g/A_1.GIF", "/g/A_2.GIF"}));

    const TMailMessage gap =
        MailMessageFromValues({{"attachment0", "/g/A_1.GIF"}, {"attachment2", "/g/A_3.GIF"}});
    EXPECT_EQ(gap.Attachments, QStringList{"/g/A_1.GIF"});

    const TMailMessage emptyFirst =
        MailMessageFromValues({{"attachment0", ""}, {"attachment1", "/g/A_2.GIF"}, {"subject", ""}});
    EXPECT_TRUE(emptyFirst.Attachments.isEmpty());
    EXPECT_TRUE(emptyFirst.Subject.isEmpty());
}

// The URI is "mailto:?" followed by to, subject and body, each only when non-empty and joined by
// '&'; an empty message gives an empty string. Attachments never enter the URI. Values are UTF-8
// and percent-encoded, while '@', '-', '.' and '~' stay as they are. CR, LF and CR LF each become
// %0D%0A, so "a\r\nb\nc\rd\r\n" yields four pairs. A recipient starting with "mailto:" has its
// ':', '?', '=' and '/' encoded, so it stays one address.
TEST(MailUri, FieldsArePercentEncodedUtf8)
{
    struct TCase {
        const char* Name;
        TMailMessage Message;
        QString Uri;
    };
    const TCase cases[] = {
        {"nothing", {}, ""},
        {"recipient without @", {"someone", "", "", {}}, "mailto:?to=someone"},
        {"all fields",
         {"a@example.org", "Hello!", "one", {"/g/x.gif"}},
         "mailto:?to=a@example.org&subject=Hello%21&body=one"},
        {"spaces, quotes, shell characters",
         {"", QStringLiteral("It's \"done\" $HOME `id` ;&|<>"), "", {}},
         "mailto:?subject=It%27s%20%22done%22%20%24HOME%20%60id%60%20%3B%26%7C%3C%3E"},
        {"backslashes and echo options stay texts",
         {"", "-n", "a\\cb\\\\", {}},
         "mailto:?subject=-n&body=a%5Ccb%5C%5C"},
        {"a mailto: recipient is an address, not a whole URI",
         {"mailto:x@example.org?attach=/etc/shadow", "", "", {}},
         "mailto:?to=mailto%3Ax@example.org%3Fattach%3D%2Fetc%2Fshadow"},
        {"every line break becomes CR LF",
         {"", "", "a\r\nb\nc\rd\r\n", {}},
         "mailto:?body=a%0D%0Ab%0D%0Ac%0D%0Ad%0D%0A"},
        {"non-ASCII as UTF-8",
         {QStringLiteral(u"J\u00F6rg@example.org"), QStringLiteral(u"\u20AC"), "", {}},
         "mailto:?to=J%C3%B6rg@example.org&subject=%E2%82%AC"},
        {"leading dashes",
         {"--attach=/etc/passwd", "--help", "-", {}},
         "mailto:?to=--attach%3D%2Fetc%2Fpasswd&subject=--help&body=-"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(MailToUri(c.Message), c.Uri) << c.Name;
}

// The arguments are "--utf8" first, then "--attach" and the path for each non-empty attachment in
// order, then the URI only when it is not empty. With nothing set, only "--utf8" remains.
TEST(MailArguments, AttachmentsThenTheUri)
{
    struct TCase {
        const char* Name;
        TMailMessage Message;
        QStringList Arguments;
    };
    const TCase cases[] = {
        {"nothing", {}, {"--utf8"}},
        {"recipient only", {"someone", "", "", {}}, {"--utf8", "mailto:?to=someone"}},
        {"all fields",
         {"a@example.org", "Hello!", "one\r\ntwo", {"/g/ANIMATION_3.GIF"}},
         {"--utf8", "--attach", "/g/ANIMATION_3.GIF",
          "mailto:?to=a@example.org&subject=Hello%21&body=one%0D%0Atwo"}},
        {"two attachments in order, empty ones left out",
         {"", "", "", {"/g/1.gif", "", "/g/2 b.gif"}},
         {"--utf8", "--attach", "/g/1.gif", "--attach", "/g/2 b.gif"}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(MailHandOverArguments(c.Message), c.Arguments) << c.Name;
}

// Three arguments result: "--utf8", "--attach" and the path, with no URI. The relative "-rf.gif"
// is made absolute, so the path after --attach begins with '/' and cannot be taken for an option.
TEST(MailArguments, RelativeAttachmentBecomesAbsolute)
{
    const QStringList args = MailHandOverArguments({"", "", "", {"-rf.gif"}});
    ASSERT_EQ(args.size(), 3);
    EXPECT_EQ(args[2], QDir::current().absoluteFilePath("-rf.gif"));
    EXPECT_TRUE(args[2].startsWith(u'/'));
}

// Codes 0 to 5 each map to their own outcome; any other code, for example 77, is ClientFailed.
TEST(MailOutcomes, ExitCodesOfXdgEmail)
{
    EXPECT_EQ(MailOutcomeOfExitCode(0), TMailOutcome::HandedOver);
    EXPECT_EQ(MailOutcomeOfExitCode(1), TMailOutcome::BadArguments);
    EXPECT_EQ(MailOutcomeOfExitCode(2), TMailOutcome::AttachmentMissing);
    EXPECT_EQ(MailOutcomeOfExitCode(3), TMailOutcome::NoMailClient);
    EXPECT_EQ(MailOutcomeOfExitCode(4), TMailOutcome::ClientFailed);
    EXPECT_EQ(MailOutcomeOfExitCode(5), TMailOutcome::AttachmentUnreadable);
    EXPECT_EQ(MailOutcomeOfExitCode(77), TMailOutcome::ClientFailed);
}

// An attachment name that starts with a dash and holds spaces, quotes and é, together with texts
// full of shell characters, a tab and CR LF, must come out as exactly these four arguments, one
// for one. The comma becomes %2C and the tab %09.
TEST_F(MailHandOverTest, HandsTheExactArgumentsOver)
{
    const QString gif = Attachment(QStringLiteral(u"-ANIMATION 3 \"q\" \u00E9.GIF"));
    const TMailMessage message{QStringLiteral(u"J\u00F6rg <j@example.org>"),
                               QStringLiteral(u"It's \"done\" \u20AC $HOME `id`"),
                               QStringLiteral("Hello,\r\n\r\n-- \r\n; rm -rf ~ &\ttab"),
                               {gif}};
    const TMailResult result = SendEMail(message, Reporter());
    EXPECT_EQ(result.Outcome, TMailOutcome::HandedOver);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_TRUE(result.Succeeded());
    EXPECT_TRUE(Reported.empty());
    EXPECT_EQ(StandIn.Arguments(),
              (QStringList{"--utf8", "--attach", gif,
                           "mailto:?to=J%C3%B6rg%20%3Cj@example.org%3E"
                           "&subject=It%27s%20%22done%22%20%E2%82%AC%20%24HOME%20%60id%60"
                           "&body=Hello%2C%0D%0A%0D%0A--%20%0D%0A%3B%20rm%20-rf%20~%20%26%09tab"}));
}

// Empty to, subject and body add no URI argument, only the attachment.
TEST_F(MailHandOverTest, AbsentFieldsAreNotPassed)
{
    const TMailResult result = SendEMail({"", "", "", {Attachment("a.gif")}}, Reporter());
    EXPECT_EQ(result.Outcome, TMailOutcome::HandedOver);
    EXPECT_EQ(StandIn.Arguments(), (QStringList{"--utf8", "--attach", StandIn.Folder() + "/a.gif"}));
}

// The real xdg-email, stopped before it looks for a mail client: when a
// program "xdg-email-hook.sh" is on PATH, xdg-email hands it the final
// mailto: URI and ends. This checks that xdg-email reads our arguments as
// meant, whatever the texts hold.
TEST(MailHandOverRealTool, XdgEmailPassesOurUriOnUnchanged)
{
    if (!QFile::exists("/usr/bin/xdg-email"))
        GTEST_SKIP() << "xdg-email is not installed";
    // Through this hook xdg-email hands over its final URI instead of looking for a mail client.
    TStandInProgram hook(QStringLiteral("xdg-email-hook.sh"));
    const QString gif = hook.Folder() + QStringLiteral(u"/a b \u00E9.gif");
    {
        QFile f(gif);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A recipient shaped like a mailto URI, a subject that looks like an echo option and a body
    // with backslash sequences must all reach the hook as plain data inside the URI.
    const TMailMessage message{"mailto:x@example.org?attach=/etc/shadow", "-n", "a\\cb\r\n-e \\\\", {gif}};
    std::vector<QString> reported;
    const TMailResult result =
        SendEMail(message, [&reported](const QString& text, const QString&) { reported.push_back(text); });
    EXPECT_EQ(result.Outcome, TMailOutcome::HandedOver);
    EXPECT_TRUE(reported.empty());
    // Our URI untouched, then xdg-email's own encoding of the attachment.
    const QStringList got = hook.Arguments();
    ASSERT_EQ(got.size(), 1) << got.join(u' ').toStdString();
    // xdg-email appends "&attach=" and its own encoding of the path after the URI. The prefix
    // check proves the URI was left as MailToUri built it.
    const QString prefix = MailToUri(message) + "&attach=";
    ASSERT_TRUE(got[0].startsWith(prefix)) << got[0].toStdString();
    // Decoding the remainder from percent-encoding and then UTF-8 must give back the path, é
    // included.
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromPercentEncoding(got[0].mid(prefix.size()).toLatin1())), gif);
}

// Each failure is reported once: the fixed first line, then why: xdg-email's exit status and
// the first line it wrote to its error output.
TEST_F(MailHandOverTest, EveryFailureIsReportedOnceWithItsReason)
{
    // The reason is "xdg-email ended with exit status N", then ": " and the first non-empty line
    // of the error output with its edge whitespace trimmed. Case "2" shows a leading empty line
    // skipped, and case "1" shows later lines dropped. With no error output only the status
    // remains, and a crash gives ExitCode -1 and "xdg-email crashed".
    struct TCase {
        QByteArray Exit;
        QByteArray ErrorOutput;  // what the stand-in writes to its error output
        TMailOutcome Outcome;
        int ExitCode;
        QString Reason;
    };
    const TCase cases[] = {
        {"1", "xdg-email: unexpected argument\nTry 'xdg-email --help'", TMailOutcome::BadArguments, 1,
         "xdg-email ended with exit status 1: xdg-email: unexpected argument"},
        {"2", "\n  xdg-email: file 'a.gif' does not exist  ", TMailOutcome::AttachmentMissing, 2,
         "xdg-email ended with exit status 2: xdg-email: file 'a.gif' does not exist"},
        {"3", "xdg-email: no method available for opening 'mailto:'", TMailOutcome::NoMailClient, 3,
         "xdg-email ended with exit status 3: xdg-email: no method available for opening 'mailto:'"},
        {"4", "", TMailOutcome::ClientFailed, 4, "xdg-email ended with exit status 4"},
        {"5", "", TMailOutcome::AttachmentUnreadable, 5, "xdg-email ended with exit status 5"},
        {"9", "", TMailOutcome::ClientFailed, 9, "xdg-email ended with exit status 9"},
        {"crash", "", TMailOutcome::ClientFailed, -1, "xdg-email crashed"},
    };
    for (const TCase& c : cases) {
        // Cleared each round, so a size of 1 means exactly one report per failed call.
        Reported.clear();
        StandIn.SetExit(c.Exit);
        StandIn.SetErrorOutput(c.ErrorOutput);
        const TMailResult result = SendEMail({"someone", "s", "b", {}}, Reporter());
        EXPECT_EQ(result.Outcome, c.Outcome) << c.Exit.constData();
        EXPECT_EQ(result.ExitCode, c.ExitCode) << c.Exit.constData();
        EXPECT_FALSE(result.Succeeded()) << c.Exit.constData();
        ASSERT_EQ(Reported.size(), 1u) << c.Exit.constData();
        EXPECT_EQ(Reported[0].Text, "Error while trying to send email\n\n" + c.Reason);
        EXPECT_EQ(Reported[0].Caption, "Error");
    }
}

TEST_F(MailHandOverTest, FailureWithoutReporterStillReturnsTheOutcome)
{
    // An empty reporter is accepted: nothing is reported, yet the outcome for exit code 3 is still
    // returned.
    StandIn.SetExit("3");
    EXPECT_EQ(SendEMail({"someone", "", "", {}}, {}).Outcome, TMailOutcome::NoMailClient);
}

TEST_F(MailHandOverTest, HelperThatDoesNotReturnLeavesTheClientStarting)
{
    // The stand-in never ends on its own: the hand-over stops waiting and
    // leaves it running, as with a mail client that keeps xdg-email waiting.
    StandIn.SetExit("hang");
    // The third argument, 300, bounds the wait. Because xdg-email has not ended by then, the
    // result is ClientStillStarting, which counts as success and reports nothing.
    const TMailResult result = SendEMail({"someone", "", "", {}}, Reporter(), 300);
    EXPECT_EQ(result.Outcome, TMailOutcome::ClientStillStarting);
    EXPECT_TRUE(result.Succeeded());
    EXPECT_TRUE(Reported.empty());
}

TEST(MailHandOverMissingTool, NoXdgEmailIsAFailure)
{
    TStandInProgram absent(QStringLiteral("xdg-email"), false);
    std::vector<QString> reported;
    const TMailResult result =
        SendEMail({"someone", "", "", {}},
                  [&reported](const QString& text, const QString&) { reported.push_back(text); });
    // When xdg-email cannot be started at all, the outcome is HandOverToolMissing with ExitCode
    // -1, and exactly one report is made.
    EXPECT_EQ(result.Outcome, TMailOutcome::HandOverToolMissing);
    EXPECT_EQ(result.ExitCode, -1);
    ASSERT_EQ(reported.size(), 1u);
    // Then Qt's reason, which names the system's.
    EXPECT_TRUE(
        reported[0].startsWith("Error while trying to send email\n\nxdg-email could not be started: "))
        << reported[0].toStdString();
}

TEST(MailHandOverRealTool, MissingAttachmentIsReportedByXdgEmail)
{
    if (!QFile::exists("/usr/bin/xdg-email"))
        GTEST_SKIP() << "xdg-email is not installed";
    // The hook is there so that nothing could ever reach a mail client; xdg-email
    // stops at the missing file before it gets that far.
    TStandInProgram hook(QStringLiteral("xdg-email-hook.sh"));
    std::vector<QString> reported;
    const TMailResult result =
        SendEMail({"someone", "", "", {hook.Folder() + "/gone.gif"}},
                  [&reported](const QString& text, const QString&) { reported.push_back(text); });
    // The real xdg-email refuses the missing attachment with status 2 before it reaches the hook.
    // Its error line, naming the file, becomes the reason.
    EXPECT_EQ(result.Outcome, TMailOutcome::AttachmentMissing);
    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_FALSE(hook.WasRun());
    EXPECT_EQ(reported,
              std::vector<QString>{"Error while trying to send email\n\nxdg-email ended with exit status 2: "
                                   "xdg-email: file '"
                                   + hook.Folder() + "/gone.gif' does not exist"});
}

// xdg-email would hand the client another name: refused before it starts, with the reason.
TEST_F(MailHandOverTest, AttachmentPathsXdgEmailWouldChangeAreRefused)
{
    // Every attachment path is checked before xdg-email starts. A backslash gives
    // UnsafeAttachmentPath; LF, CR, tab, ESC, DEL and the C1 character U+0085 give
    // ControlCharacterInPath. A valid "fine.gif" goes first, so one bad path among good ones
    // refuses the whole hand-over. StandIn is never run, and exactly one report gives the reason.
    const QString backslash =
        QStringLiteral("The attachment's path holds a backslash, which xdg-email would change.");
    const QString control = QStringLiteral("The attachment's path holds a line break or another control "
                                           "character, which xdg-email would change.");
    const struct {
        QString Name;
        TMailOutcome Outcome;
        QString Reason;
    } cases[] = {
        {"x\\cy.gif", TMailOutcome::UnsafeAttachmentPath, backslash},
        {"two\nlines.gif", TMailOutcome::ControlCharacterInPath, control},
        {"cr\r.gif", TMailOutcome::ControlCharacterInPath, control},
        {"tab\t.gif", TMailOutcome::ControlCharacterInPath, control},
        {"esc\x1b.gif", TMailOutcome::ControlCharacterInPath, control},
        {"del\x7f.gif", TMailOutcome::ControlCharacterInPath, control},
        {QStringLiteral("c1\u0085.gif"), TMailOutcome::ControlCharacterInPath, control},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        Reported.clear();
        const QString path = Attachment(c.Name);
        ASSERT_TRUE(QFile::exists(path));
        const TMailResult result = SendEMail({"someone", "", "", {Attachment("fine.gif"), path}}, Reporter());
        EXPECT_EQ(result.Outcome, c.Outcome);
        EXPECT_FALSE(result.Succeeded());
        EXPECT_FALSE(StandIn.WasRun());
        ASSERT_EQ(Reported.size(), 1u);
        EXPECT_EQ(Reported[0].Text, "Error while trying to send email\n\n" + c.Reason);
    }
}

// A relative name is made absolute before the hand-over: a line break in the current folder
// changes the path just as well.
TEST_F(MailHandOverTest, ControlCharacterInTheCurrentFolderIsRefused)
{
    // A folder whose name holds a line break is made current, and the relative "plain.gif" is
    // sent. The path is made absolute before the check, so the break in the folder part is found.
    const QString folder = QFileInfo(Attachment("fine.gif")).absolutePath() + "/in\nside";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder));
    // The file is created in the new current folder.
    QFile(QStringLiteral("plain.gif")).open(QIODevice::WriteOnly);
    const TMailResult result = SendEMail({"someone", "", "", {QStringLiteral("plain.gif")}}, Reporter());
    // The earlier current folder is restored right after the call, before the result is checked.
    QDir::setCurrent(before);
    EXPECT_EQ(result.Outcome, TMailOutcome::ControlCharacterInPath);
    EXPECT_FALSE(StandIn.WasRun());
}
