#pragma once
// Loading the interface language of the program: the language files live in
// "<LanguageFolder()>/<name>.ini" (format in LanguageFile.h; AppFolders.h), the chosen
// name in the configuration file ("General"/"Language").

#include "LangStr.h"
#include "TextAndFileHelpers.h"

#include <QString>
#include <QStringList>
#include <initializer_list>

// What loading a language has to tell the user; showing it is the windows' job.
struct TLanguageNotice {
    enum class TKind { None, NotFound, MissingKeys, Unreadable };
    TKind Kind = TKind::None;
    QString Caption;
    QString Text;
};

// "<program folder>/Lang/" when portable, "<prefix>/share/pictova/Lang/" when installed.
QString LangDir();

// Loads one language into the UI string table. When the file is missing (or
// the name would leave the Lang folder) the notice is NotFound: LangNotFound
// ("Language File "<path>" not found!") with caption ErrCap, and the table
// stays as it was. When keys are missing or empty the notice is MissingKeys
// (caption MissingKeysCap) listing them after LangMissingKeys; those entries
// keep their text. A file that exists but cannot be read (or a folder in its
// place) gives Unreadable: LangUnreadable with the path and the reason,
// caption ErrCap, the table unchanged; the program goes on with the texts it
// has.
TLanguageNotice LoadLanguage(const QString& name);

// The language in use: the stored name, or kDefaultLanguage when none (or an
// empty one) is stored.
inline constexpr const char* kDefaultLanguage = "Indonesia";
QString CurrentLanguageName();

// LoadLanguage(CurrentLanguageName()).
TLanguageNotice LoadSetLanguage();

// Names of the language files in LangDir(), without ".ini".
QStringList GetLangFiles();

// The texts of the messages, for the given path and language name.
QString LanguageNotFoundText(const QString& path);
QString LanguageMissingKeysText(const QString& name, const QStringList& missingKeys);
QString LanguageUnreadableText(const QString& path, const QString& reason);

// An entry of the UI string table with its placeholders filled (Format). A
// translation whose placeholders do not fit the arguments falls back to the
// built-in English text rather than failing the caller.
QString StrFormat(TStrId id, std::initializer_list<TFormatArg> args = {});
