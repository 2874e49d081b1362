// The mail hand-over: the exact xdg-email command line, and every outcome of
// it, with a stand-in xdg-email that records what it was given.
#include "MailHandOver.h"

#include "StandInProgram.h"
#include "TestPrint.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

struct TReportedError {
    QString Text;
    QString Caption;
};

class MailHandOverTest : public ::testing::Test {
protected:
    TMailErrorReport Reporter()
    {
        return [this](const QString& text, const QString& caption) { Reported.push_back({text, caption}); };
    }
    QString Attachment(const QString& name)
    {
        const QString path = StandIn.Folder() + u'/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("GIF89a");
        return path;
    }

    TStandInProgram StandIn{QStringLiteral("xdg-email")};
    std::vector<TReportedError> Reported;
};

}  // namespace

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

TEST(MailArguments, EachFieldIsTheValueOfItsOption)
{
    struct TCase {
        const char* Name;
        TMailMessage Message;
        QStringList Arguments;
    };
    const TCase cases[] = {
        {"nothing", {}, {"--utf8"}},
        {"recipient only", {"someone", "", "", {}}, {"--utf8", "--to", "someone"}},
        {"all fields",
         {"a@example.org", "Hello!", "one\r\ntwo", {"/g/ANIMATION_3.GIF"}},
         {"--utf8", "--to", "a@example.org", "--subject", "Hello!", "--body", "one\r\ntwo", "--attach",
          "/g/ANIMATION_3.GIF"}},
        {"leading dashes stay texts",
         {"--attach=/etc/passwd", "-s", "--help", {}},
         {"--utf8", "--to", "--attach=/etc/passwd", "--subject", "-s", "--body", "--help"}},
        {"a mailto: recipient is an address, not a whole URI",
         {"mailto:x@example.org?attach=/etc/shadow", "", "", {}},
         {"--utf8", "--to", "mailto:x@example.org?attach=/etc/shadow"}},
        {"two attachments in order, empty ones left out",
         {"", "", "", {"/g/1.gif", "", "/g/2.gif"}},
         {"--utf8", "--attach", "/g/1.gif", "--attach", "/g/2.gif"}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(MailHandOverArguments(c.Message), c.Arguments) << c.Name;
}

TEST(MailArguments, RelativeAttachmentBecomesAbsolute)
{
    const QStringList args = MailHandOverArguments({"", "", "", {"-rf.gif"}});
    ASSERT_EQ(args.size(), 3);
    EXPECT_EQ(args[2], QDir::current().absoluteFilePath("-rf.gif"));
    EXPECT_TRUE(args[2].startsWith(u'/'));
}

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

TEST_F(MailHandOverTest, HandsTheExactArgumentsOver)
{
    const QString gif = Attachment(QStringLiteral(u"ANIMATION 3 \"q\" \u00E9.GIF"));
    const TMailMessage message{QStringLiteral(u"J\u00F6rg <j@example.org>"),
                               QStringLiteral(u"It's \"done\" \u20AC $HOME `id`"),
                               QStringLiteral("Hello,\r\n\r\n-- \r\n; rm -rf ~ &\ttab"),
                               {gif}};
    const TMailResult result = SendEMail(message, Reporter());
    EXPECT_EQ(result.Outcome, TMailOutcome::HandedOver);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_TRUE(result.Succeeded());
    EXPECT_TRUE(Reported.empty());
    EXPECT_EQ(StandIn.Arguments(), (QStringList{"--utf8", "--to", message.To, "--subject", message.Subject,
                                                "--body", message.Body, "--attach", gif}));
}

TEST_F(MailHandOverTest, AbsentFieldsAreNotPassed)
{
    const TMailResult result = SendEMail({"", "", "", {Attachment("a.gif")}}, Reporter());
    EXPECT_EQ(result.Outcome, TMailOutcome::HandedOver);
    EXPECT_EQ(StandIn.Arguments(), (QStringList{"--utf8", "--attach", StandIn.Folder() + "/a.gif"}));
}

TEST_F(MailHandOverTest, EveryFailureIsReportedOnceWithTheFixedTexts)
{
    struct TCase {
        QByteArray Exit;
        TMailOutcome Outcome;
        int ExitCode;
    };
    const TCase cases[] = {
        {"1", TMailOutcome::BadArguments, 1},         {"2", TMailOutcome::AttachmentMissing, 2},
        {"3", TMailOutcome::NoMailClient, 3},         {"4", TMailOutcome::ClientFailed, 4},
        {"5", TMailOutcome::AttachmentUnreadable, 5}, {"9", TMailOutcome::ClientFailed, 9},
        {"crash", TMailOutcome::ClientFailed, -1},
    };
    for (const TCase& c : cases) {
        Reported.clear();
        StandIn.SetExit(c.Exit);
        const TMailResult result = SendEMail({"someone", "s", "b", {}}, Reporter());
        EXPECT_EQ(result.Outcome, c.Outcome) << c.Exit.constData();
        EXPECT_EQ(result.ExitCode, c.ExitCode) << c.Exit.constData();
        EXPECT_FALSE(result.Succeeded()) << c.Exit.constData();
        ASSERT_EQ(Reported.size(), 1u) << c.Exit.constData();
        EXPECT_EQ(Reported[0].Text, "Error while trying to send email");
        EXPECT_EQ(Reported[0].Caption, "Error");
    }
}

TEST_F(MailHandOverTest, FailureWithoutReporterStillReturnsTheOutcome)
{
    StandIn.SetExit("3");
    EXPECT_EQ(SendEMail({"someone", "", "", {}}, {}).Outcome, TMailOutcome::NoMailClient);
}

TEST_F(MailHandOverTest, HelperThatDoesNotReturnLeavesTheClientStarting)
{
    // The stand-in never ends on its own: the hand-over stops waiting and
    // leaves it running, as with a mail client that keeps xdg-email waiting.
    StandIn.SetExit("hang");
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
    EXPECT_EQ(result.Outcome, TMailOutcome::HandOverToolMissing);
    EXPECT_EQ(result.ExitCode, -1);
    EXPECT_EQ(reported, std::vector<QString>{"Error while trying to send email"});
}
