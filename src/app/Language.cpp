/*
 * Ties the Lang folder under the program folder to the file loader and the message service:
 * LoadLanguage reads one file and turns its result into at most one message box.
 */
#include "Language.h"

#include "Config.h"
#include "LangStr.h"
#include "LanguageFile.h"
#include "MessageService.h"
#include "UnicodeAdds.h"

#include <QApplication>

QString LangDir()
{
    return AppDirW() + QStringLiteral("Lang/");
}

QString LanguageNotFoundText(const QString& path)
{
    return FormatW(QStringLiteral("Language File \"%s\" not found!"), {path});
}

QString LanguageMissingKeysText(const QString& name, const QStringList& missingKeys)
{
    QString text = FormatW(QStringLiteral("Error while reading language with the following ID in file "
                                          "\"%s.ini\". Please check it, maybe missing or nulled!"),
                           {name});
    text += QStringLiteral("\n\n");
    // Each missing key gets its own line, so three keys add three lines after the blank line.
    for (const QString& key : missingKeys)
        text += key + u'\n';
    return text;
}

void LoadLanguage(const QString& name)
{
    const TLanguageLoadResult r = LoadLanguageFrom(LangDir(), name);
    // Any status other than Loaded is reported as not found, naming the path the loader tried.
    if (r.Status != TLanguageLoadResult::Loaded) {
        ShowMessageBox(nullptr, Str(TStrId::ErrCap), LanguageNotFoundText(r.Path), TMsgIcon::Information);
        return;
    }
    if (!r.Missing.isEmpty())
        ShowMessageBox(QApplication::activeWindow(), Str(TStrId::MissingKeysCap),
                       LanguageMissingKeysText(name, r.Missing), TMsgIcon::Error);
}

void LoadSetLanguage()
{
    LoadLanguage(ReadLanguageName());
}

QStringList GetLangFiles()
{
    return ListLanguages(LangDir());
}
