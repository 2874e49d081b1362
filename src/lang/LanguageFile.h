#pragma once
// Language files: "<name>.ini" in the program's Lang folder, one "key=value"
// line per entry of the UI string table (LangStr.h).
//
// Format rules:
//  - encoding by the first bytes: FF FE UTF-16 LE, FE FF UTF-16 BE,
//    EF BB BF UTF-8; without a mark, bytes that are valid UTF-8 are UTF-8
//    and anything else is 8-bit Windows-1252 text (the mark is not part of
//    the text);
//  - lines end with CR, LF or CR LF;
//  - the key is everything before the first "=", matched without regard to
//    letter case but otherwise exactly (spaces count, nothing is trimmed);
//    the value is everything after it, unchanged;
//  - lines without "=" (section headers, remarks) and unknown keys are
//    ignored; the first line of a key wins; an empty value counts as missing.
//
// This module only reads files and fills the table; showing the "not found"
// and "missing keys" messages is the caller's (see Language.h in src/base).

#include "LangStr.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

// Raised when a language file exists but cannot be read (a folder of the
// file's name counts as unreadable). Path and Reason are kept apart so the
// message can be given in the current language.
class ELanguageFileError : public std::runtime_error {
public:
    ELanguageFileError(const QString& path, const QString& reason)
        : std::runtime_error(QStringLiteral("Cannot read file \"%1\". %2").arg(path, reason).toStdString())
        , Path(path)
        , Reason(reason)
    {
    }
    QString Path;
    QString Reason;
};

// Text of a language file's bytes, by byte-order mark (rules above).
QString DecodeLanguageText(const QByteArray& bytes);

// Splits at CR, LF and CR LF. A final line without an end is kept; an empty
// text gives no lines.
// `extraBreak` (when set) ends a line too, on its own: the mail texts also break at U+2028.
QStringList SplitLanguageLines(const QString& text, QChar extraBreak = QChar());

// The lines of one language file, with the key lookup of the format.
class TLanguageLines {
public:
    TLanguageLines() = default;
    explicit TLanguageLines(QStringList lines);

    // Value of the first line whose key equals `key` (letter case ignored);
    // empty when no line has it, or when that first line's value is empty.
    QString Value(const QString& key) const;

    const QStringList& Lines() const { return FLines; }

private:
    QStringList FLines;
};

// One step of loading: the entry takes the file's value for its key; when the
// value is missing or empty the key is appended to `missing` and the entry
// keeps its present text.
void StringLoad(const TLanguageLines& lines, TStrId entry, QStringList& missing);

// Fills every keyed entry from `lines`, in table order. Returns the keys that
// were missing or empty, in table order.
QStringList ApplyLanguageLines(const TLanguageLines& lines);

// A language name must stay inside the Lang folder: no "/" or "\", no "..",
// no NUL. (An empty name is allowed; it looks for ".ini".)
bool IsSafeLanguageName(const QString& name);

struct TLanguageLoadResult {
    enum class TStatus {
        Loaded,    // the file was read; Missing lists keys it lacked
        NotFound,  // no file (a folder does not count) at Path
        BadName    // the name would leave the Lang folder; nothing was read
    };
    TStatus Status = TStatus::NotFound;
    QString Path;         // the file looked for: langDir + name + ".ini"
    QStringList Missing;  // only for Loaded
};

// Loads "<langDir><name>.ini" into the string table. `langDir` ends with "/".
// On NotFound and BadName the table is unchanged. Throws ELanguageFileError
// when the file exists but cannot be read, or is a folder (the table is then
// unchanged too).
TLanguageLoadResult LoadLanguageFrom(const QString& langDir, const QString& name);

// Names (without ".ini") of the entries of `langDir` whose extension is
// ".ini" (letter case ignored, folders and hidden entries included), sorted
// by name. A missing folder gives an empty list.
QStringList ListLanguages(const QString& langDir);
