#include "IniFile.h"

#include "Language.h"
#include "TextAndFileHelpers.h"

#include <QFile>
#include <optional>
#include <vector>

namespace {

// One line of the file as raw bytes, so that lines we do not change are
// written back exactly as they were (whatever their encoding).
struct TRawLine {
    QByteArray Text;  // without the line end
    QByteArray End;   // "\n", "\r\n", "\r" or empty for a last line without one
};

struct TRawFile {
    QByteArray Bom;  // a byte-order mark at the start, kept as it was
    // A UTF-16 file is worked on as UTF-8 and encoded back when saved.
    enum { Utf8, Utf16LE, Utf16BE } Encoding = Utf8;
    std::vector<TRawLine> Lines;
    QByteArray Eol = "\n";  // the file's line end, for lines we add
};

QString FromUtf16(const QByteArray& bytes, bool bigEndian)
{
    QString out;
    out.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        out.append(QChar(bigEndian ? char16_t(b0 << 8 | b1) : char16_t(b1 << 8 | b0)));
    }
    return out;
}

QByteArray ToUtf16(const QString& text, bool bigEndian)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        const char hi = static_cast<char>(c.unicode() >> 8);
        const char lo = static_cast<char>(c.unicode() & 0xFF);
        out.append(bigEndian ? hi : lo);
        out.append(bigEndian ? lo : hi);
    }
    return out;
}

TRawFile Split(const QByteArray& raw)
{
    TRawFile f;
    QByteArray data = raw;
    qsizetype pos = 0;
    if (raw.startsWith("\xFF\xFE") || raw.startsWith("\xFE\xFF")) {
        const bool be = raw.startsWith("\xFE\xFF");
        f.Encoding = be ? TRawFile::Utf16BE : TRawFile::Utf16LE;
        f.Bom = raw.left(2);
        data = FromUtf16(raw.mid(2), be).toUtf8();
    } else if (data.startsWith("\xEF\xBB\xBF")) {
        f.Bom = data.left(3);
        pos = 3;
    }
    bool eolKnown = false;
    const qsizetype n = data.size();
    qsizetype start = pos;
    for (qsizetype i = pos; i < n; ++i) {
        const char c = data[i];
        if (c != '\n' && c != '\r')
            continue;
        TRawLine line;
        line.Text = data.mid(start, i - start);
        if (c == '\r' && i + 1 < n && data[i + 1] == '\n') {
            line.End = "\r\n";
            ++i;
        } else {
            line.End = QByteArray(1, c);
        }
        if (!eolKnown) {
            f.Eol = line.End;
            eolKnown = true;
        }
        f.Lines.push_back(line);
        start = i + 1;
    }
    if (start < n)
        f.Lines.push_back({data.mid(start), {}});
    return f;
}

QByteArray Join(const TRawFile& f)
{
    QByteArray body;
    for (const TRawLine& l : f.Lines) {
        body += l.Text;
        body += l.End;
    }
    if (f.Encoding != TRawFile::Utf8)
        return f.Bom + ToUtf16(QString::fromUtf8(body), f.Encoding == TRawFile::Utf16BE);
    return f.Bom + body;
}

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString TrimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// A parsed view of one line.
struct TLineInfo {
    enum { Other, Section, Entry } Kind = Other;
    QString Name;   // section or key name, trimmed
    QString Value;  // entry value, trimmed and unquoted
};

TLineInfo Parse(const QByteArray& raw)
{
    TLineInfo info;
    const QString line = TrimBlanks(QString::fromUtf8(raw));
    if (line.startsWith(u'[')) {
        const qsizetype close = line.indexOf(u']');
        info.Kind = TLineInfo::Section;
        info.Name = TrimBlanks(close < 0 ? line.mid(1) : line.mid(1, close - 1));
        return info;
    }
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return info;
    info.Kind = TLineInfo::Entry;
    info.Name = TrimBlanks(line.left(eq));
    QString value = TrimBlanks(line.mid(eq + 1));
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
        && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    info.Value = value;
    return info;
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::optional<QByteArray> ReadAll(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Where a section lies: its header line and one past its last line.
struct TSectionSpan {
    qsizetype Header = -1;
    qsizetype End = -1;
};

TSectionSpan FindSection(const TRawFile& f, const QString& section)
{
    TSectionSpan span;
    const qsizetype n = static_cast<qsizetype>(f.Lines.size());
    for (qsizetype i = 0; i < n; ++i) {
        const TLineInfo info = Parse(f.Lines[i].Text);
        if (info.Kind != TLineInfo::Section)
            continue;
        if (span.Header >= 0) {
            span.End = i;
            return span;
        }
        if (SameName(info.Name, TrimBlanks(section)))
            span.Header = i;
    }
    if (span.Header >= 0)
        span.End = n;
    return span;
}

qsizetype FindKey(const TRawFile& f, const TSectionSpan& span, const QString& ident)
{
    for (qsizetype i = span.Header + 1; i < span.End; ++i) {
        const TLineInfo info = Parse(f.Lines[i].Text);
        if (info.Kind == TLineInfo::Entry && SameName(info.Name, TrimBlanks(ident)))
            return i;
    }
    return -1;
}

std::optional<QString> Lookup(const QString& fileName, const QString& section, const QString& ident)
{
    const auto data = ReadAll(fileName);
    if (!data)
        return std::nullopt;
    const TRawFile f = Split(*data);
    const TSectionSpan span = FindSection(f, section);
    if (span.Header < 0)
        return std::nullopt;
    const qsizetype k = FindKey(f, span, ident);
    if (k < 0)
        return std::nullopt;
    return Parse(f.Lines[k].Text).Value.left(TIniFile::MaxValueLength);
}

[[noreturn]] void Fail(const QString& fileName)
{
    throw EIniFileException(StrFormat(TStrId::ErrIniWrite, {fileName}).toStdString());
}

void Save(const QString& fileName, const TRawFile& f)
{
    if (!WriteFileWholeW(fileName, Join(f)).isEmpty())
        Fail(fileName);
}

void CheckNames(const QString& fileName, const QString& section, const QString& ident, const QString* value)
{
    auto hasBreak = [](const QString& s) { return s.contains(u'\n') || s.contains(u'\r'); };
    const QString sec = TrimBlanks(section);
    const QString key = TrimBlanks(ident);
    if (sec.isEmpty() || hasBreak(section) || section.contains(u']'))
        throw EIniFileException(
            FormatW(QStringLiteral("Unable to write to %s: invalid section name \"%s\""), {fileName, section})
                .toStdString());
    if (key.isEmpty() || hasBreak(ident) || ident.contains(u'=') || key.startsWith(u'['))
        throw EIniFileException(
            FormatW(QStringLiteral("Unable to write to %s: invalid key name \"%s\""), {fileName, ident})
                .toStdString());
    if (value && hasBreak(*value))
        throw EIniFileException(
            FormatW(QStringLiteral("Unable to write to %s: the value of \"%s\" holds a line break"),
                    {fileName, ident})
                .toStdString());
}

}  // namespace

TIniFile::TIniFile(const QString& fileName)
    : FFileName(fileName)
{
}

QString TIniFile::ReadString(const QString& section, const QString& ident, const QString& def) const
{
    const auto v = Lookup(FFileName, section, ident);
    return v ? *v : def.left(MaxValueLength);
}

int TIniFile::ReadInteger(const QString& section, const QString& ident, int def) const
{
    const auto v = Lookup(FFileName, section, ident);
    int result = def;
    if (!v || !TryStrToIntW(*v, &result))
        return def;
    return result;
}

bool TIniFile::ReadBool(const QString& section, const QString& ident, bool def) const
{
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString& section, const QString& ident, double def) const
{
    const auto v = Lookup(FFileName, section, ident);
    double result = def;
    if (!v || !TryStrToFloatW(*v, &result))
        return def;
    return result;
}

void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    CheckNames(FFileName, section, ident, &value);
    TRawFile f;
    if (QFile::exists(FFileName)) {
        const auto data = ReadAll(FFileName);
        if (!data)
            Fail(FFileName);  // never replace a file we could not read
        f = Split(*data);
    }
    const QString key = TrimBlanks(ident);
    const TSectionSpan span = FindSection(f, section);
    if (span.Header >= 0) {
        const qsizetype k = FindKey(f, span, ident);
        if (k >= 0) {
            // Keep the key as the file spells it.
            const QString oldKey = Parse(f.Lines[k].Text).Name;
            f.Lines[k].Text = (oldKey + u'=' + value).toUtf8();
        } else {
            // After the section's last non-blank line.
            qsizetype at = span.End;
            while (at - 1 > span.Header && TrimBlanks(QString::fromUtf8(f.Lines[at - 1].Text)).isEmpty())
                --at;
            if (f.Lines[at - 1].End.isEmpty())
                f.Lines[at - 1].End = f.Eol;
            f.Lines.insert(f.Lines.begin() + at, TRawLine{(key + u'=' + value).toUtf8(), f.Eol});
        }
    } else {
        if (!f.Lines.empty() && f.Lines.back().End.isEmpty())
            f.Lines.back().End = f.Eol;
        f.Lines.push_back({(u'[' + TrimBlanks(section) + u']').toUtf8(), f.Eol});
        f.Lines.push_back({(key + u'=' + value).toUtf8(), f.Eol});
    }
    Save(FFileName, f);
}

void TIniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::WriteFloat(const QString& section, const QString& ident, double value)
{
    WriteString(section, ident, FloatToStrW(value));
}

bool TIniFile::SectionExists(const QString& section) const
{
    const auto data = ReadAll(FFileName);
    return data && FindSection(Split(*data), section).Header >= 0;
}

bool TIniFile::ValueExists(const QString& section, const QString& ident) const
{
    return Lookup(FFileName, section, ident).has_value();
}

QStringList TIniFile::ReadSection(const QString& section) const
{
    QStringList keys;
    const auto data = ReadAll(FFileName);
    if (!data)
        return keys;
    const TRawFile f = Split(*data);
    const TSectionSpan span = FindSection(f, section);
    if (span.Header < 0)
        return keys;
    for (qsizetype i = span.Header + 1; i < span.End; ++i) {
        const TLineInfo info = Parse(f.Lines[i].Text);
        if (info.Kind == TLineInfo::Entry && !info.Name.isEmpty())
            keys.append(info.Name);
    }
    return keys;
}

void TIniFile::DeleteKey(const QString& section, const QString& ident)
{
    const auto data = ReadAll(FFileName);
    if (!data)
        return;
    TRawFile f = Split(*data);
    const TSectionSpan span = FindSection(f, section);
    if (span.Header < 0)
        return;
    const qsizetype k = FindKey(f, span, ident);
    if (k < 0)
        return;
    f.Lines.erase(f.Lines.begin() + k);
    Save(FFileName, f);
}
