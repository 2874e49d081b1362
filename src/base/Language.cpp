#include "Language.h"

#include "Config.h"
#include "LangStr.h"
#include "LanguageFile.h"
#include "TextAndFileHelpers.h"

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
    for (const QString& key : missingKeys)
        text += key + u'\n';
    return text;
}

TLanguageNotice LoadLanguage(const QString& name)
{
    const TLanguageLoadResult r = LoadLanguageFrom(LangDir(), name);
    if (r.Status != TLanguageLoadResult::Loaded)
        return {TLanguageNotice::NotFound, Str(TStrId::ErrCap), LanguageNotFoundText(r.Path)};
    if (!r.Missing.isEmpty())
        return {TLanguageNotice::MissingKeys, Str(TStrId::MissingKeysCap),
                LanguageMissingKeysText(name, r.Missing)};
    return {};
}

TLanguageNotice LoadSetLanguage()
{
    return LoadLanguage(ReadLanguageName());
}

QStringList GetLangFiles()
{
    return ListLanguages(LangDir());
}

QString StrFormat(TStrId id, std::initializer_list<TFormatArg> args)
{
    try {
        return FormatW(Str(id), args);
    } catch (const std::exception&) {
        return FormatW(StrDefault(id), args);
    }
}
