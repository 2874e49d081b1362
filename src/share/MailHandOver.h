#pragma once
// Handing a prepared mail to the user's mail client. The client opens its own
// compose window filled with recipient, subject, body and attachments; the
// user sends the mail from there, this program never talks to a mail server.
// The hand-over is xdg-email, started with an argument list.

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

// A mail to hand over. Empty texts count as absent and are left out.
struct TMailMessage {
    QString To;               // the recipient's address
    QString Subject;          // one line
    QString Body;             // lines separated by CR LF (LF or CR are taken too)
    QStringList Attachments;  // paths of files to attach, in order
};

// The message from named values: "to", "subject", "body", and "attachment0",
// "attachment1", ... counted upward up to the first one that is absent (so
// "attachment0" and "attachment2" give one attachment). Empty values count as
// absent.
TMailMessage MailMessageFromValues(const QMap<QString, QString>& values);

// The mailto: URI of recipient, subject and body (RFC 6068):
//   mailto:?to=<to>&subject=<subject>&body=<body>
// with absent fields left out, each value UTF-8 and percent-encoded except
// letters, digits, "-", ".", "_", "~" and "@", and every line break of the
// body sent as CR LF. Empty when all three are absent.
// xdg-email is given this URI instead of --to/--subject/--body because it
// echoes those texts through the shell's echo, which drops or changes
// backslash sequences ("\c" cuts the text) and takes a text "-n" as its
// option. A URI we encoded has none of those characters and cannot start
// with "-".
QString MailToUri(const TMailMessage& message);

// The arguments for xdg-email:
//   --utf8 [--attach <absolute path>]... [<mailto: URI>]
// "--utf8" comes first because Qt hands every argument over as UTF-8. A
// recipient is only ever a field of our URI, never a bare argument (which
// xdg-email would take as a whole mailto: URI when it starts with "mailto:",
// with its own attachments, or as an option when it starts with "-").
// Attachment paths are made absolute, so none starts with "-".
QStringList MailHandOverArguments(const TMailMessage& message);

// What became of a hand-over.
enum class TMailOutcome {
    HandedOver,              // the mail client has the mail (xdg-email exit 0)
    ClientStillStarting,     // xdg-email did not return in time: the client is starting
    NoMailClient,            // no mail client (exit 3)
    HandOverToolMissing,     // xdg-email is not installed or cannot be started
    BadArguments,            // xdg-email refused its command line (exit 1)
    AttachmentMissing,       // an attachment does not exist (exit 2)
    AttachmentUnreadable,    // no permission to read an attachment (exit 5)
    ClientFailed,            // the mail client could not be started (exit 4, any other code, or a crash)
    UnsafeAttachmentPath,    // an attachment path holds "\", which xdg-email would mangle; not started
    ControlCharacterInPath,  // an attachment path holds a line break or another control character,
                             // which xdg-email would turn into a different name; not started
};

struct TMailResult {
    TMailOutcome Outcome = TMailOutcome::HandOverToolMissing;
    int ExitCode = -1;  // xdg-email's exit code when it ended on its own, else -1
    QString ErrorLine;  // xdg-email's first error line, or why it could not start

    bool Succeeded() const
    {
        return Outcome == TMailOutcome::HandedOver || Outcome == TMailOutcome::ClientStillStarting;
    }
};

// Why a hand-over failed, for the user: xdg-email's exit status and its first error line
// ("xdg-email ended with exit status 3: xdg-email: no method available for opening
// 'mailto:...'"), or the reason it could not be started.
QString MailFailureReason(const TMailResult& result);

// The outcome of an xdg-email exit code (see `man xdg-email`).
TMailOutcome MailOutcomeOfExitCode(int exitCode);

// The message shown for every failed hand-over, and its caption. Fixed
// English texts: they do not come from the UI string table.
inline constexpr const char* kMailErrorText = "Error while trying to send email";
inline constexpr const char* kMailErrorCaption = "Error";

// Shows an error to the user: (text, caption). The window layer passes its
// message service; this library has no widgets.
using TMailErrorReport = std::function<void(const QString& text, const QString& caption)>;

// Hands `message` over and waits at most `waitMs` for xdg-email. An
// attachment path with a backslash is refused before xdg-email starts: it
// echoes the path through the shell, which reads "\c", "\n", ... as escapes,
// so the mail would carry another path than the one meant. When the
// hand-over fails, `reportError` (if set) is called once with kMailErrorText
// followed by a blank line and the reason (MailFailureReason) and kMailErrorCaption. The caller keeps its
// windows disabled meanwhile.
TMailResult SendEMail(const TMailMessage& message, const TMailErrorReport& reportError, int waitMs = 30000);
