#include "Language.h"

#include "AppFolders.h"
#include "Config.h"
#include "LangStr.h"
#include "LanguageFile.h"
#include "TextAndFileHelpers.h"

QString LangDir()
{
    return LanguageFolder();
}

QString LanguageNotFoundText(const QString& path)
{
    return StrFormat(TStrId::LangNotFound, {path});
}

QString LanguageMissingKeysText(const QString& name, const QStringList& missingKeys)
{
    QString text = StrFormat(TStrId::LangMissingKeys, {name});
    text += QStringLiteral("\n\n");
    for (const QString& key : missingKeys)
        text += key + u'\n';
    return text;
}

QString LanguageUnreadableText(const QString& path, const QString& reason)
{
    return StrFormat(TStrId::LangUnreadable, {path, reason});
}

TLanguageNotice LoadLanguage(const QString& name)
{
    TLanguageLoadResult r;
    try {
        r = LoadLanguageFrom(LangDir(), name);
    } catch (const ELanguageFileError& e) {
        return {TLanguageNotice::TKind::Unreadable, Str(TStrId::ErrCap),
                LanguageUnreadableText(e.Path, e.Reason)};
    }
    if (r.Status != TLanguageLoadResult::TStatus::Loaded)
        return {TLanguageNotice::TKind::NotFound, Str(TStrId::ErrCap), LanguageNotFoundText(r.Path)};
    if (!r.Missing.isEmpty())
        return {TLanguageNotice::TKind::MissingKeys, Str(TStrId::MissingKeysCap),
                LanguageMissingKeysText(name, r.Missing)};
    return {};
}

QString CurrentLanguageName()
{
    // An empty name (stored by older versions when no language was selected) would
    // look for "Lang/.ini" at every start.
    QString name;
    try {
        name = ReadLanguageName();
    } catch (const EIniFileException&) {
        // A configuration file that cannot be read is reported when the settings are
        // loaded; the texts meanwhile come from the default language.
    }
    return name.isEmpty() ? QString::fromLatin1(kDefaultLanguage) : name;
}

TLanguageNotice LoadSetLanguage()
{
    return LoadLanguage(CurrentLanguageName());
}

QStringList GetLangFiles()
{
    return ListLanguages(LangDir());
}

QString StrFormat(TStrId id, std::initializer_list<TFormatArg> args)
{
    try {
        return Format(Str(id), args);
    } catch (const std::exception&) {
        return Format(StrDefault(id), args);
    }
}
