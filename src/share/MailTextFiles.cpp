/*
 * Builds the paths of the two mail text files, turns their bytes into lines and back, and loads or
 * saves subject and body as a pair. Reading goes through ReadRegularFileAs and DecodeMailLines,
 * and writing goes through EncodeMailLines and ReplaceFileContent. Each failure becomes an
 * EMailFileError whose message, from the language table, names the path and the system's reason.
 */
#include "MailTextFiles.h"

#include "AppFolders.h"
#include "FileReading.h"
#include "LangStr.h"
#include "Language.h"
#include "LanguageFile.h"
#include "TextAndFileHelpers.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString FolderOrProgramFolder(const QString& folder)
{
    // A folder that is given is used as it is, so it must already end with "/" before the file
    // name is appended.
    return folder.isEmpty() ? ConfigFolder() : folder;
}

// The message in the current language, with the path and the system's reason.
[[noreturn]] void FailMailFile(TStrId message, const QString& path, const QString& reason)
{
    throw EMailFileError(StrFormat(message, {path, reason}).toStdString());
}

}  // namespace

QString MailSubjectPath(const QString& folder)
{
    return FolderOrProgramFolder(folder) + QLatin1String(kMailSubjectFileName);
}

QString MailBodyPath(const QString& folder)
{
    return FolderOrProgramFolder(folder) + QLatin1String(kMailBodyFileName);
}

QStringList DecodeMailLines(const QByteArray& bytes)
{
    // The language files use the same four encodings and line ends: one decoder for both,
    // the mail texts also breaking at the line separator U+2028.
    return SplitLanguageLines(DecodeLanguageText(bytes), QChar(0x2028));
}

QByteArray EncodeMailLines(const QStringList& lines)
{
    // The mark FF FE comes first, then each UTF-16 unit low byte before high byte: "A" (0x0041)
    // gives 41 00. An empty list gives only the two mark bytes.
    QByteArray bytes("\xFF\xFE", 2);
    auto put = [&bytes](char16_t unit) {
        bytes.append(static_cast<char>(unit & 0xFF));
        bytes.append(static_cast<char>(unit >> 8));
    };
    for (const QString& line : lines) {
        for (QChar c : line)
            put(c.unicode());
        // The last line gets CR LF as well, so decoding drops that final break and gives back the
        // same list.
        put(u'\r');
        put(u'\n');
    }
    return bytes;
}

QStringList ReadMailLines(const QString& path)
{
    QByteArray bytes;
    try {
        bytes = ReadRegularFileAs<QByteArray>(QFile::encodeName(path).toStdString(), kMailTextFileLimit);
    } catch (const EFileReadError& e) {
        // The reading error's reason is in the local 8-bit encoding and is converted before it
        // goes into the message.
        FailMailFile(TStrId::ErrOpenFile, path, QString::fromLocal8Bit(e.Reason()));
    }
    return DecodeMailLines(bytes);
}

void WriteMailLines(const QString& path, const QStringList& lines)
{
    bool creating = false;
    // An empty reason means success. `creating` chooses whether the message speaks of creating or
    // of writing the file.
    const QString reason = ReplaceFileContent(path, EncodeMailLines(lines), &creating);
    if (!reason.isEmpty())
        FailMailFile(creating ? TStrId::ErrCreateFile : TStrId::ErrWriteFile, path, reason);
}

TMailTexts DefaultMailTexts()
{
    // A language file's value is one line, so the body's breaks are written "\n" in it.
    return {Str(TStrId::MailSubjectDefault),
            Str(TStrId::MailBodyDefault).split(QLatin1String("\\n"), Qt::KeepEmptyParts)};
}

TMailTexts LoadMailTexts(const QString& folder)
{
    const TMailTexts defaults = DefaultMailTexts();
    TMailTexts texts;
    const QString subjectPath = MailSubjectPath(folder);
    if (QFileInfo::exists(subjectPath)) {
        const QStringList subject = ReadMailLines(subjectPath);
        // A subject file that exists but holds no lines leaves the subject empty. Only a missing
        // file takes the default.
        if (!subject.isEmpty())
            texts.Subject = subject.first();
    } else {
        texts.Subject = defaults.Subject;
    }
    const QString bodyPath = MailBodyPath(folder);
    texts.BodyLines = QFileInfo::exists(bodyPath) ? ReadMailLines(bodyPath) : defaults.BodyLines;
    return texts;
}

void SaveMailTexts(const TMailTexts& texts, const QString& folder)
{
    // The subject is written first, so a failure there throws before the body file is touched. A
    // body failure leaves the new subject already saved.
    WriteMailLines(MailSubjectPath(folder), {texts.Subject});
    WriteMailLines(MailBodyPath(folder), texts.BodyLines);
}

QString JoinMailBody(const QStringList& lines)
{
    // {"Hi", "", "Bye"} gives "Hi\r\n\r\nBye", and an empty list gives an empty string.
    return lines.join(QStringLiteral("\r\n"));
}
