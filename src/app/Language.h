#pragma once
// Loading the interface language of the program: the language files live in
// "<program folder>/Lang/<name>.ini" (format in LanguageFile.h), the chosen
// name in the configuration file ("General"/"Language").

#include <QString>
#include <QStringList>

// "<program folder>/Lang/".
QString LangDir();

// Loads one language into the UI string table. When the file is missing (or
// the name would leave the Lang folder) shows "Language File "<path>" not
// found!" (caption ErrCap, information icon) and leaves the table as it was.
// When keys are missing or empty shows one message (caption "Error", error
// icon) that lists them after the fixed text; those entries keep their text.
// A file that exists but cannot be read raises ELanguageFileError.
void LoadLanguage(const QString& name);

// LoadLanguage(ReadLanguageName()).
void LoadSetLanguage();

// Names of the language files in LangDir(), without ".ini".
QStringList GetLangFiles();

// The texts of the two messages, for the given path and language name.
QString LanguageNotFoundText(const QString& path);
QString LanguageMissingKeysText(const QString& name, const QStringList& missingKeys);
