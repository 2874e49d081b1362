#include "LanguageFile.h"

#include "FileReading.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five unused
// positions map to the C1 controls of the same value, as Windows does.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString DecodeCp1252(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b <= 0x9F)
            out.append(QChar(kCp1252High[b - 0x80]));
        else
            out.append(QChar(b));
    }
    return out;
}

QString DecodeUtf16(const QByteArray& bytes, int start, bool bigEndian)
{
    QString out;
    const int n = (bytes.size() - start) / 2;  // an odd last byte is dropped
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        const auto b0 = static_cast<unsigned char>(bytes[start + 2 * i]);
        const auto b1 = static_cast<unsigned char>(bytes[start + 2 * i + 1]);
        out.append(QChar(bigEndian ? char16_t((b0 << 8) | b1) : char16_t((b1 << 8) | b0)));
    }
    return out;
}

// Text saved without a mark by a Linux editor is UTF-8; a text that is not
// valid UTF-8 comes from a Windows editor's 8-bit code page. (Plain ASCII
// reads the same either way.)
QString DecodeUnmarked(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return DecodeCp1252(bytes);
}

}  // namespace

QString DecodeLanguageText(const QByteArray& bytes)
{
    auto starts = [&bytes](std::initializer_list<unsigned char> mark) {
        if (bytes.size() < static_cast<qsizetype>(mark.size()))
            return false;
        int i = 0;
        for (unsigned char m : mark)
            if (static_cast<unsigned char>(bytes[i++]) != m)
                return false;
        return true;
    };
    if (starts({0xFF, 0xFE}))
        return DecodeUtf16(bytes, 2, false);
    if (starts({0xFE, 0xFF}))
        return DecodeUtf16(bytes, 2, true);
    if (starts({0xEF, 0xBB, 0xBF}))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    return DecodeUnmarked(bytes);
}

QStringList SplitLanguageLines(const QString& text, QChar extraBreak)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n' && (extraBreak.isNull() || c != extraBreak))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

TLanguageLines::TLanguageLines(QStringList lines)
    : FLines(std::move(lines))
{
}

QString TLanguageLines::Value(const QString& key) const
{
    for (const QString& line : FLines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        if (QStringView(line).left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

void StringLoad(const TLanguageLines& lines, TStrId entry, QStringList& missing)
{
    const QString key = StrKey(entry);
    if (key.isEmpty())
        return;  // the fixed entry has no key
    const QString value = lines.Value(key);
    if (value.isEmpty())
        missing.append(key);
    else
        SetStr(entry, value);
}

QStringList ApplyLanguageLines(const TLanguageLines& lines)
{
    QStringList missing;
    for (int i = 0; i < kKeyedStrCount; ++i)
        StringLoad(lines, static_cast<TStrId>(i), missing);
    // Later entries are taken when the file has them and never listed as missing.
    QStringList ignored;
    for (int i = kFirstOptionalStr; i < kStrCount; ++i)
        StringLoad(lines, static_cast<TStrId>(i), ignored);
    return missing;
}

bool IsSafeLanguageName(const QString& name)
{
    return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QLatin1String(".."))
           && !name.contains(QChar(0));
}

TLanguageLoadResult LoadLanguageFrom(const QString& langDir, const QString& name)
{
    TLanguageLoadResult result;
    result.Path = langDir + name + QLatin1String(".ini");
    if (!IsSafeLanguageName(name)) {
        result.Status = TLanguageLoadResult::TStatus::BadName;
        return result;
    }
    if (!QFileInfo(result.Path).exists()) {
        result.Status = TLanguageLoadResult::TStatus::NotFound;
        return result;
    }
    // Read once, bounded: a FIFO, a device or a folder in the file's place is refused
    // rather than waited on or read without end.
    QByteArray bytes;
    try {
        bytes =
            ReadRegularFileAs<QByteArray>(QFile::encodeName(result.Path).toStdString(), kLanguageFileLimit);
    } catch (const EFileReadError& e) {
        throw ELanguageFileError(result.Path, QString::fromLocal8Bit(e.Reason()));
    }
    const TLanguageLines lines(SplitLanguageLines(DecodeLanguageText(bytes)));
    result.Missing = ApplyLanguageLines(lines);
    result.Status = TLanguageLoadResult::TStatus::Loaded;
    return result;
}

QStringList ListLanguages(const QString& langDir)
{
    QStringList names;
    const QDir dir(langDir);
    if (!dir.exists())
        return names;
    const QStringList entries = dir.entryList(
        {QStringLiteral("*.ini")}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::Name | QDir::IgnoreCase);
    for (const QString& entry : entries)
        names.append(entry.left(entry.size() - 4));  // drop ".ini"
    return names;
}
