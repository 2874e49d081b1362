#pragma once
// The mail texts the user edits before a mail is handed over, kept between
// runs in two files beside the configuration (ConfigFolder(): the program folder
// when portable, ~/.config/pictova/ when installed; not shipped: until the user first
// confirms the mail editor, the texts come from the language):
//   "MailSubject.dat"  the subject, one line
//   "MailBody.dat"     the body, one line per line
//
// Reading takes any of four encodings by the first bytes: FF FE UTF-16 LE,
// FE FF UTF-16 BE, EF BB BF UTF-8, anything else 8-bit Windows-1252 text (the
// mark is not part of the text). Lines end with CR, LF, CR LF or U+2028 (line
// separator); a final line break does not add an empty line.
//
// Writing always gives UTF-16 LE: the mark FF FE, then every line followed
// by CR LF, the last one too. A file is written whole or not at all (a
// temporary file that replaces the old one only when complete).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

// A mail text file that cannot be read or written. The message names the file.
class EMailFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kMailSubjectFileName = "MailSubject.dat";
inline constexpr const char* kMailBodyFileName = "MailBody.dat";

// "<folder>MailSubject.dat" and "<folder>MailBody.dat"; ConfigFolder() when `folder`
// is empty (else it ends with "/").
QString MailSubjectPath(const QString& folder = QString());
QString MailBodyPath(const QString& folder = QString());

// The lines of a mail text file's bytes (reading rules above).
QStringList DecodeMailLines(const QByteArray& bytes);

// The bytes written for `lines` (writing rules above).
QByteArray EncodeMailLines(const QStringList& lines);

// Reads the lines of one file; EMailFileError when it cannot be opened or read.
QStringList ReadMailLines(const QString& path);

// Writes `lines` to one file, whole or not at all; EMailFileError on failure,
// in which case the file keeps what it held before.
void WriteMailLines(const QString& path, const QStringList& lines);

// What the mail editor shows: the first line of the subject file (empty when
// it has none) and every line of the body file.
struct TMailTexts {
    QString Subject;
    QStringList BodyLines;
};

// The texts a first mail starts from, in the current language (MailSubjectDefault, and
// MailBodyDefault split at its "\n" marks).
TMailTexts DefaultMailTexts();

// Reads both files from `folder` (ends with "/"); ConfigFolder() when
// empty. A file that does not exist gives its part of DefaultMailTexts() (the
// files are written when the editor is confirmed). EMailFileError when a file
// that is there (or a folder in its place) cannot be read.
TMailTexts LoadMailTexts(const QString& folder = QString());

// Writes the subject as one line and the body lines, subject file first.
// EMailFileError when either cannot be written.
void SaveMailTexts(const TMailTexts& texts, const QString& folder = QString());

// The body as handed to the mail client: the lines joined with CR LF.
QString JoinMailBody(const QStringList& lines);
