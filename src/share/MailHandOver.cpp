/*
 * Hands a mail message to the desktop's mail client through xdg-email. SendEMail first checks
 * every attachment path, then builds the arguments (MailHandOverArguments, MailToUri) and runs the
 * helper. It maps the helper's state or exit code to a TMailOutcome. On failure it passes the text
 * from MailFailureReason to the optional reportError callback. MailMessageFromValues builds a
 * message from key/value pairs.
 */
#include "MailHandOver.h"

#include "HelperProgram.h"
#include "LangStr.h"
#include "Language.h"

#include <QFileInfo>

TMailMessage MailMessageFromValues(const QMap<QString, QString>& values)
{
    TMailMessage message;
    message.To = values.value(QStringLiteral("to"));
    message.Subject = values.value(QStringLiteral("subject"));
    message.Body = values.value(QStringLiteral("body"));
    // Attachments are read as attachment0, attachment1, and so on, up to the first missing or
    // empty key. A gap ends the list, so attachment2 without attachment1 is dropped.
    for (int n = 0;; ++n) {
        const QString path = values.value(QStringLiteral("attachment%1").arg(n));
        if (path.isEmpty())
            break;
        message.Attachments.append(path);
    }
    return message;
}

QString MailToUri(const TMailMessage& message)
{
    QString body = message.Body;
    // Line breaks in the body become CR LF before encoding, so each one reaches the client as
    // %0D%0A.
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    body.replace(u'\r', u'\n');
    body.replace(QLatin1String("\n"), QLatin1String("\r\n"));

    QStringList fields;
    auto field = [&fields](const char* name, const QString& value) {
        if (!value.isEmpty())
            fields.append(QLatin1String(name) + u'='
                          + QString::fromLatin1(value.toUtf8().toPercentEncoding("@")));
    };
    field("to", message.To);
    field("subject", message.Subject);
    field("body", body);
    if (fields.isEmpty())
        return {};
    return QStringLiteral("mailto:?") + fields.join(u'&');
}

QStringList MailHandOverArguments(const TMailMessage& message)
{
    // Each attachment is passed after --attach as an absolute path, resolved against the current
    // folder; empty paths are skipped.
    QStringList args{QStringLiteral("--utf8")};
    for (const QString& path : message.Attachments)
        if (!path.isEmpty())
            args << QStringLiteral("--attach") << QFileInfo(path).absoluteFilePath();
    const QString uri = MailToUri(message);
    if (!uri.isEmpty())
        args << uri;
    return args;
}

TMailOutcome MailOutcomeOfExitCode(int exitCode)
{
    // Exit codes 1, 2, 3 and 5 have their own outcomes. Code 4, and any other code not listed,
    // counts as ClientFailed.
    switch (exitCode) {
    case 0:
        return TMailOutcome::HandedOver;
    case 1:
        return TMailOutcome::BadArguments;
    case 2:
        return TMailOutcome::AttachmentMissing;
    case 3:
        return TMailOutcome::NoMailClient;
    case 5:
        return TMailOutcome::AttachmentUnreadable;
    default:
        return TMailOutcome::ClientFailed;
    }
}

QString MailFailureReason(const TMailResult& result)
{
    QString reason;
    switch (result.Outcome) {
    // The two path refusals return their text alone. Every other outcome may get the helper's
    // error line appended below.
    case TMailOutcome::UnsafeAttachmentPath:
        return StrFormat(TStrId::ErrMailBackslash);
    case TMailOutcome::ControlCharacterInPath:
        return StrFormat(TStrId::ErrMailControlChar);
    case TMailOutcome::HandOverToolMissing:
        reason = StrFormat(TStrId::ErrMailToolStart);
        break;
    case TMailOutcome::ClientFailed:
        // A negative ExitCode picks the crash text; otherwise the exit code is shown.
        reason = result.ExitCode < 0 ? StrFormat(TStrId::ErrMailToolCrash)
                                     : StrFormat(TStrId::ErrMailToolExit, {result.ExitCode});
        break;
    default:
        reason = StrFormat(TStrId::ErrMailToolExit, {result.ExitCode});
        break;
    }
    if (!result.ErrorLine.isEmpty())
        reason += QStringLiteral(": ") + result.ErrorLine;
    return reason;
}

// The fixed first line, then why.
static void Report(const TMailErrorReport& reportError, const TMailResult& result)
{
    // Without a callback, the failure is only returned.
    if (reportError)
        reportError(QLatin1String(kMailErrorText) + QStringLiteral("\n\n") + MailFailureReason(result),
                    QLatin1String(kMailErrorCaption));
}

// xdg-email changes some characters of an attachment's path on its way to the mail client
// (a backslash is taken as an escape, a line break becomes "%0D%0A"), so the client would be
// asked for another file. The whole path counts: the current folder is part of it.
static TMailOutcome RefusedPath(const QString& path)
{
    // An empty path is checked as it is. Otherwise the given form and the absolute form are both
    // checked, because the absolute form adds the current folder.
    const QString absolute = path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
    for (const QString& text : {path, absolute})
        for (const QChar c : text) {
            if (c == u'\\')
                return TMailOutcome::UnsafeAttachmentPath;
            // Other_Control covers control characters such as tab, line feed and carriage return.
            if (c.category() == QChar::Other_Control)
                return TMailOutcome::ControlCharacterInPath;
        }
    // HandedOver here only means the path was not refused.
    return TMailOutcome::HandedOver;
}

TMailResult SendEMail(const TMailMessage& message, const TMailErrorReport& reportError, int waitMs)
{
    TMailResult result;
    // Paths are checked before the helper starts, so the first refused path stops the whole send
    // and decides the outcome.
    for (const QString& path : message.Attachments) {
        const TMailOutcome refused = RefusedPath(path);
        if (refused != TMailOutcome::HandedOver) {
            result.Outcome = refused;
            Report(reportError, result);
            return result;
        }
    }
    const THelperRun run =
        RunHelperProgram(QStringLiteral("xdg-email"), MailHandOverArguments(message), waitMs);
    // The error line is kept for every state, so a report can quote the helper.
    result.ErrorLine = run.FirstErrorLine;
    switch (run.State) {
    case THelperRun::TState::Finished:
        result.ExitCode = run.ExitCode;
        result.Outcome = MailOutcomeOfExitCode(run.ExitCode);
        break;
    case THelperRun::TState::StillRunning:
        // A helper still running after waitMs is not killed. It gets an outcome of its own rather
        // than ClientFailed.
        result.Outcome = TMailOutcome::ClientStillStarting;
        break;
    case THelperRun::TState::Crashed:
        result.Outcome = TMailOutcome::ClientFailed;
        break;
    case THelperRun::TState::FailedToStart:
        // A helper that could not start means xdg-email was not found or could not be run.
        result.Outcome = TMailOutcome::HandOverToolMissing;
        break;
    }
    if (!result.Succeeded())
        Report(reportError, result);
    return result;
}
