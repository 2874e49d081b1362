/*
 * Reads and edits INI files while leaving every untouched line byte for byte as it was. Content()
 * stats the file and, when its stamp changed, reads it again; Split cuts it into raw lines in the
 * file's own encoding, each parsed once into a section header, an entry with its value's span, or
 * other text. Reads find the first matching section and key without regard to case; writes check
 * the names, change a copy, Join it back and save it, and only then let the copy stand as the
 * cache.
 */
#include "IniFile.h"

#include "FileReading.h"
#include "Language.h"
#include "TextAndFileHelpers.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <vector>

// Named rather than anonymous: the parsed file is part of TIniFile's own cache.
namespace IniText {

// Chosen from the byte-order mark; a file without one is read as UTF-8.
enum class TEncoding { Utf8, Utf16LE, Utf16BE };

// A parsed view of one line. Positions count code units (bytes of UTF-8, 16-bit units of
// UTF-16) of the line's raw text.
struct TLineInfo {
    // Other covers blank lines and any line that starts with no [ and holds no =.
    enum class TKind { Other, Section, Entry };
    TKind Kind = TKind::Other;
    QString Name;             // section or key name, trimmed
    qsizetype ValueFrom = 0;  // entry value, trimmed and unquoted: decoded when asked for
    qsizetype ValueTo = 0;
};

// One line of the file as raw bytes in the file's encoding, so that lines we do not
// change are written back exactly as they were (whatever they hold).
struct TRawLine {
    QByteArray Text;  // without the line end
    QByteArray End;   // "\n", "\r\n", "\r" (encoded) or empty for a last line without one
    TLineInfo Info;
};

struct TRawFile {
    QByteArray Bom;  // a byte-order mark at the start, kept as it was
    TEncoding Encoding = TEncoding::Utf8;
    std::vector<TRawLine> Lines;
    QByteArray Eol = "\n";  // the file's line end, for lines we add
    QByteArray Tail;        // an odd last byte of a UTF-16 file, kept last
};

// --- code units of a line ---

qsizetype UnitCount(const QByteArray& line, TEncoding enc)
{
    return enc == TEncoding::Utf8 ? line.size() : line.size() / 2;
}

char16_t UnitAt(const QByteArray& line, qsizetype i, TEncoding enc)
{
    // Each byte is a unit: the bytes of a multi-byte character are all at or above 0x80, so they
    // never match the ASCII marks searched for.
    if (enc == TEncoding::Utf8)
        return static_cast<unsigned char>(line[i]);
    const auto b0 = static_cast<unsigned char>(line[2 * i]);
    const auto b1 = static_cast<unsigned char>(line[2 * i + 1]);
    return enc == TEncoding::Utf16BE ? char16_t(b0 << 8 | b1) : char16_t(b1 << 8 | b0);
}

qsizetype FindUnit(const QByteArray& line, TEncoding enc, char16_t unit, qsizetype from, qsizetype to)
{
    if (enc == TEncoding::Utf8) {
        // Only ASCII marks are searched for, so char(unit) loses nothing; a hit past `to` counts
        // as none.
        const qsizetype at = line.indexOf(char(unit), from);  // memchr: fast on long lines
        return at >= 0 && at < to ? at : -1;
    }
    for (qsizetype i = from; i < to; ++i)
        if (UnitAt(line, i, enc) == unit)
            return i;
    return -1;
}

QString Decode(const QByteArray& line, TEncoding enc, qsizetype from, qsizetype to)
{
    if (enc == TEncoding::Utf8)
        return QString::fromUtf8(line.constData() + from, to - from);
    QString out;
    out.reserve(to - from);
    for (qsizetype i = from; i < to; ++i)
        out.append(QChar(UnitAt(line, i, enc)));
    return out;
}

QByteArray Encode(const QString& text, TEncoding enc)
{
    if (enc == TEncoding::Utf8)
        return text.toUtf8();
    QByteArray out;
    out.reserve(text.size() * 2);
    // Each 16-bit unit goes out in the file's byte order: for U+00E9, E9 00 in little-endian, 00
    // E9 in big-endian.
    for (QChar c : text) {
        const char hi = static_cast<char>(c.unicode() >> 8);
        const char lo = static_cast<char>(c.unicode() & 0xFF);
        out.append(enc == TEncoding::Utf16BE ? hi : lo);
        out.append(enc == TEncoding::Utf16BE ? lo : hi);
    }
    return out;
}

// The next line break at or after `from`, or the end.
qsizetype NextBreak(const QByteArray& data, TEncoding enc, qsizetype from)
{
    const qsizetype n = UnitCount(data, enc);
    if (enc == TEncoding::Utf8) {
        const char* bytes = data.constData();  // a plain loop: a long line costs no more than its bytes
        for (qsizetype i = from; i < n; ++i)
            if (bytes[i] == '\n' || bytes[i] == '\r')
                return i;
        return n;
    }
    for (qsizetype i = from; i < n; ++i) {
        const char16_t c = UnitAt(data, i, enc);
        if (c == u'\n' || c == u'\r')
            return i;
    }
    return n;
}

bool IsBlank(char16_t c)
{
    // Only space and tab count as blanks, in Parse, the name checks and the matching alike, so a
    // name with other white space keeps it.
    return c == u' ' || c == u'\t';
}

void TrimUnits(const QByteArray& line, TEncoding enc, qsizetype& from, qsizetype& to)
{
    while (from < to && IsBlank(UnitAt(line, from, enc)))
        ++from;
    while (to > from && IsBlank(UnitAt(line, to - 1, enc)))
        --to;
}

bool IsBlankLine(const QByteArray& line, TEncoding enc)
{
    qsizetype from = 0, to = UnitCount(line, enc);
    TrimUnits(line, enc, from, to);
    return from == to;
}

// Trims the same blanks as TrimUnits, so a name given to the API compares equal to the name Parse
// took from the file.
QString TrimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s[b].unicode()))
        ++b;
    while (e > b && IsBlank(s[e - 1].unicode()))
        --e;
    return s.mid(b, e - b);
}

TLineInfo Parse(const QByteArray& line, TEncoding enc)
{
    TLineInfo info;
    qsizetype from = 0, to = UnitCount(line, enc);
    TrimUnits(line, enc, from, to);
    // A header without ] takes the rest of the line as its name; text after ] is ignored, so "[
    // Video ] x" names Video.
    if (from < to && UnitAt(line, from, enc) == u'[') {
        const qsizetype close = FindUnit(line, enc, u']', from + 1, to);
        qsizetype nameFrom = from + 1, nameTo = close < 0 ? to : close;
        TrimUnits(line, enc, nameFrom, nameTo);
        info.Kind = TLineInfo::TKind::Section;
        info.Name = Decode(line, enc, nameFrom, nameTo);
        return info;
    }
    // The first = splits key from value, so "a=b=c" is key a with value b=c.
    const qsizetype eq = FindUnit(line, enc, u'=', from, to);
    if (eq < 0)
        return info;
    qsizetype nameFrom = from, nameTo = eq;
    TrimUnits(line, enc, nameFrom, nameTo);
    qsizetype valueFrom = eq + 1, valueTo = to;
    TrimUnits(line, enc, valueFrom, valueTo);
    // One pair of matching quotes is removed, single or double; a value that is one quote
    // character alone is kept.
    if (valueTo - valueFrom >= 2) {
        const char16_t first = UnitAt(line, valueFrom, enc);
        if ((first == u'"' || first == u'\'') && UnitAt(line, valueTo - 1, enc) == first) {
            ++valueFrom;
            --valueTo;
        }
    }
    info.Kind = TLineInfo::TKind::Entry;
    info.Name = Decode(line, enc, nameFrom, nameTo);
    info.ValueFrom = valueFrom;
    info.ValueTo = valueTo;
    return info;
}

// The value of an entry line, at most kMaxValueLength characters: only the start of a
// long value is decoded (a UTF-8 character takes at most 3 bytes per UTF-16 unit).
QString EntryValue(const TRawLine& line, TEncoding enc)
{
    // 3 * (kMaxValueLength + 1) bytes decode to at least kMaxValueLength units of whole
    // characters, so a character cut at the byte limit falls past the part left() keeps.
    const qsizetype units =
        enc == TEncoding::Utf8 ? 3 * (TIniFile::kMaxValueLength + 1) : TIniFile::kMaxValueLength;
    const qsizetype to = std::min(line.Info.ValueTo, line.Info.ValueFrom + units);
    return Decode(line.Text, enc, line.Info.ValueFrom, to).left(TIniFile::kMaxValueLength);
}

TRawLine MakeLine(const QString& text, const QByteArray& end, TEncoding enc)
{
    // Re-parsed from its own text, so the line's info matches what will be written.
    TRawLine line{Encode(text, enc), end, {}};
    line.Info = Parse(line.Text, enc);
    return line;
}

// UTF-16 text saved without its byte-order mark: zero bytes in most of the even or the odd
// positions of the start, and hardly any in the others. (UTF-8 text has no zero bytes.)
std::optional<TEncoding> UnmarkedUtf16(const QByteArray& raw)
{
    // Only the first 4096 bytes are sampled; fewer than two pairs decide nothing.
    const qsizetype pairs = std::min<qsizetype>(raw.size(), 4096) / 2;
    if (pairs < 2)
        return std::nullopt;
    qsizetype evenZeros = 0, oddZeros = 0;
    for (qsizetype i = 0; i < pairs; ++i) {
        evenZeros += raw[2 * i] == 0;
        oddZeros += raw[2 * i + 1] == 0;
    }
    // Traced: "a=1\n" in UTF-16LE is 61 00 3D 00 31 00 0A 00, four pairs with four odd zeros and
    // no even ones, so little-endian.
    if (oddZeros * 2 >= pairs && evenZeros * 10 < pairs)
        return TEncoding::Utf16LE;
    if (evenZeros * 2 >= pairs && oddZeros * 10 < pairs)
        return TEncoding::Utf16BE;
    return std::nullopt;
}

TRawFile Split(const QByteArray& raw)
{
    TRawFile f;
    QByteArray data = raw;
    if (raw.startsWith("\xFF\xFE") || raw.startsWith("\xFE\xFF")) {
        f.Encoding = raw.startsWith("\xFE\xFF") ? TEncoding::Utf16BE : TEncoding::Utf16LE;
        f.Bom = raw.left(2);
        data = raw.mid(2);
        // An odd byte cannot form a unit: it is set aside in Tail and written back last.
        if (data.size() % 2 != 0) {
            f.Tail = data.right(1);
            data.chop(1);
        }
    } else if (raw.startsWith("\xEF\xBB\xBF")) {
        f.Bom = raw.left(3);
        data = raw.mid(3);
    }
    const TEncoding enc = f.Encoding;
    const qsizetype width = enc == TEncoding::Utf8 ? 1 : 2;
    // A file with no line break at all gets "\n" for added lines; otherwise the first line end
    // found is used, CRLF included.
    f.Eol = Encode(QStringLiteral("\n"), enc);
    bool eolKnown = false;
    const qsizetype n = UnitCount(data, enc);
    qsizetype start = 0;
    // Each pass ends one line; CR, LF and CRLF all count as line ends, CRLF as one.
    for (qsizetype i = NextBreak(data, enc, 0); i < n; i = NextBreak(data, enc, i + 1)) {
        const char16_t c = UnitAt(data, i, enc);
        TRawLine line;
        line.Text = data.mid(start * width, (i - start) * width);
        const bool crlf = c == u'\r' && i + 1 < n && UnitAt(data, i + 1, enc) == u'\n';
        line.End = data.mid(i * width, (crlf ? 2 : 1) * width);
        if (crlf)
            ++i;
        if (!eolKnown) {
            f.Eol = line.End;
            eolKnown = true;
        }
        line.Info = Parse(line.Text, enc);
        f.Lines.push_back(std::move(line));
        start = i + 1;
    }
    // Text after the last break becomes a line without an end; a file ending in a break adds no
    // empty line, so Join rebuilds it exactly.
    if (start < n) {
        TRawLine last{data.mid(start * width), {}, {}};
        last.Info = Parse(last.Text, enc);
        f.Lines.push_back(std::move(last));
    }
    return f;
}

QByteArray Join(const TRawFile& f)
{
    // Bom, then each line's text and end, then Tail: for a file split and not changed, the
    // original bytes.
    QByteArray bytes = f.Bom;
    for (const TRawLine& l : f.Lines) {
        bytes += l.Text;
        bytes += l.End;
    }
    return bytes + f.Tail;
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where a section lies: its header line and one past its last line.
struct TSectionSpan {
    qsizetype Header = -1;
    qsizetype End = -1;
};

// On duplicate sections only the first is found; its span ends at the next header of any name, or
// at the file's end.
TSectionSpan FindSection(const TRawFile& f, const QString& section)
{
    TSectionSpan span;
    const QString wanted = TrimBlanks(section);
    const qsizetype n = static_cast<qsizetype>(f.Lines.size());
    for (qsizetype i = 0; i < n; ++i) {
        const TLineInfo& info = f.Lines[i].Info;
        if (info.Kind != TLineInfo::TKind::Section)
            continue;
        if (span.Header >= 0) {
            span.End = i;
            return span;
        }
        if (SameName(info.Name, wanted))
            span.Header = i;
    }
    if (span.Header >= 0)
        span.End = n;
    return span;
}

qsizetype FindKey(const TRawFile& f, const TSectionSpan& span, const QString& ident)
{
    const QString wanted = TrimBlanks(ident);
    // On duplicate keys the first in the section wins, for reads and writes alike.
    for (qsizetype i = span.Header + 1; i < span.End; ++i) {
        const TLineInfo& info = f.Lines[i].Info;
        if (info.Kind == TLineInfo::TKind::Entry && SameName(info.Name, wanted))
            return i;
    }
    return -1;
}

std::optional<QString> Lookup(const TRawFile& f, const QString& section, const QString& ident)
{
    const TSectionSpan span = FindSection(f, section);
    if (span.Header < 0)
        return std::nullopt;
    const qsizetype k = FindKey(f, span, ident);
    if (k < 0)
        return std::nullopt;
    return EntryValue(f.Lines[k], f.Encoding);
}

// What tells a changed file from the one parsed: another file, size or time.
struct TStamp {
    // A replaced file has a new inode even with the same size and times, and the change time moves
    // on any write, so either shows up here.
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified{};
    timespec Changed{};
    bool operator==(const TStamp& o) const
    {
        return Device == o.Device && Inode == o.Inode && Size == o.Size
               && Modified.tv_sec == o.Modified.tv_sec && Modified.tv_nsec == o.Modified.tv_nsec
               && Changed.tv_sec == o.Changed.tv_sec && Changed.tv_nsec == o.Changed.tv_nsec;
    }
};

TStamp StampOf(const struct stat& st)
{
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

[[noreturn]] void FailRead(const QString& fileName, const QString& reason)
{
    throw EIniFileException(StrFormat(TStrId::ErrReadFile, {fileName, reason}).toStdString());
}

[[noreturn]] void Fail(const QString& fileName)
{
    throw EIniFileException(StrFormat(TStrId::ErrIniWrite, {fileName}).toStdString());
}

void SaveFile(const QString& fileName, const TRawFile& f)
{
    // ReplaceFileContent reports failure as non-empty text; that text is dropped and the generic
    // write error raised.
    if (!ReplaceFileContent(fileName, Join(f)).isEmpty())
        Fail(fileName);
}

void CheckNames(const QString& fileName, const QString& section, const QString& ident, const QString* value)
{
    auto hasBreak = [](const QString& s) { return s.contains(u'\n') || s.contains(u'\r'); };
    const QString sec = TrimBlanks(section);
    const QString key = TrimBlanks(ident);
    // Each rejected name would read back as something else: a ] cuts the section name short, an =
    // splits the key, a leading [ makes the line a header, a line break starts a new line.
    if (sec.isEmpty() || hasBreak(section) || section.contains(u']'))
        throw EIniFileException(
            Format(QStringLiteral("Unable to write to %s: invalid section name \"%s\""), {fileName, section})
                .toStdString());
    if (key.isEmpty() || hasBreak(ident) || ident.contains(u'=') || key.startsWith(u'['))
        throw EIniFileException(
            Format(QStringLiteral("Unable to write to %s: invalid key name \"%s\""), {fileName, ident})
                .toStdString());
    if (value && hasBreak(*value))
        throw EIniFileException(
            Format(QStringLiteral("Unable to write to %s: the value of \"%s\" holds a line break"),
                   {fileName, ident})
                .toStdString());
}

}  // namespace IniText

using namespace IniText;

// The cache: the parsed file plus whether it was there and readable, and the stamp it was read
// under.
struct TIniFile::TContent : TRawFile {
    bool Exists = false;
    bool Unreadable = false;  // there, but could not be opened: never replaced
    TStamp Stamp;
};

TIniFile::TIniFile(const QString& fileName)
    : FFileName(fileName)
{
}

const TIniFile::TContent& TIniFile::Content() const
{
    const std::string native = QFile::encodeName(FFileName).toStdString();
    struct stat st {};
    // A missing file, or a path through something that is not a folder, reads as no content; a
    // cache already standing for no file is kept rather than rebuilt.
    if (::stat(native.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        if (!FContent || FContent->Exists)
            FContent = std::make_shared<TContent>();
        return *FContent;
    }
    if (FContent && FContent->Exists && FContent->Stamp == StampOf(st))
        return *FContent;
    QByteArray bytes;
    try {
        bytes = ReadRegularFileAs<QByteArray>(native, kConfigFileLimit, &st);
    } catch (const EFileReadError& e) {
        // As always, a file that cannot be opened (or a folder in its place) reads as no
        // settings and refuses writes; what must not be read at all is reported.
        if (e.Step() == TFileReadStep::Open || e.Error() == EISDIR) {
            FContent = std::make_shared<TContent>();
            // Exists stays false, so once the file can be stat'ed the next call reads it again
            // rather than reusing this.
            FContent->Unreadable = true;
            return *FContent;
        }
        FailRead(FFileName, QString::fromLocal8Bit(e.Reason()));
    }
    // Unmarked UTF-16 would be cut up as UTF-8, so it is refused before parsing.
    if (!bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF") && UnmarkedUtf16(bytes))
        FailRead(FFileName, QStringLiteral("The file holds UTF-16 text without a byte-order mark; save it as "
                                           "UTF-8, or as UTF-16 with its byte-order mark."));
    auto content = std::make_shared<TContent>();
    static_cast<TRawFile&>(*content) = Split(bytes);
    content->Exists = true;
    content->Stamp = StampOf(st);
    FContent = std::move(content);
    return *FContent;
}

// Saves the changed copy, which then stands for the file as it now is on disk.
void TIniFile::Save(const std::shared_ptr<TContent>& content)
{
    // SaveFile raises on failure, leaving FContent as it was.
    SaveFile(FFileName, *content);
    struct stat st {};
    // The stamp is taken after the write, so the next Content() sees the saved file as unchanged
    // and does not read it back.
    if (::stat(QFile::encodeName(FFileName).constData(), &st) == 0) {
        content->Exists = true;
        content->Stamp = StampOf(st);
        FContent = content;
    } else {
        // Without a stamp the cache is dropped, so the next Content() reads the file from disk.
        FContent.reset();
    }
}

QString TIniFile::ReadString(const QString& section, const QString& ident, const QString& def) const
{
    const auto v = Lookup(Content(), section, ident);
    // Defaults are cut to kMaxValueLength like stored values, so a read never returns more.
    return v ? *v : def.left(kMaxValueLength);
}

int TIniFile::ReadInteger(const QString& section, const QString& ident, int def) const
{
    const auto v = Lookup(Content(), section, ident);
    int result = def;
    if (!v || !TryStrToInt(*v, &result))
        return def;
    return result;
}

bool TIniFile::ReadBool(const QString& section, const QString& ident, bool def) const
{
    // Stored as an integer: any non-zero number reads as true; a value TryStrToInt rejects gives
    // the default.
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString& section, const QString& ident, double def) const
{
    const auto v = Lookup(Content(), section, ident);
    double result = def;
    if (!v || !TryStrToFloat(*v, &result))
        return def;
    return result;
}

void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    // Checked first, so a bad name or value raises before the file is read or changed.
    CheckNames(FFileName, section, ident, &value);
    // A copy to change: the parsed file stays as it is on disk until the save succeeds.
    auto f = std::make_shared<TContent>(Content());
    // A file that is there but could not be opened raises the write error instead of being
    // overwritten with only this key.
    if (f->Unreadable)
        Fail(FFileName);
    const TEncoding enc = f->Encoding;
    const QString key = TrimBlanks(ident);
    const TSectionSpan span = FindSection(*f, section);
    if (span.Header >= 0) {
        const qsizetype k = FindKey(*f, span, ident);
        if (k >= 0) {
            // Keep the key as the file spells it.
            TRawLine& line = f->Lines[k];
            // Rebuilt from the trimmed name as the file spells it, with no blanks around =: "
            // Width = 800" becomes "Width=1024"; the line end is kept.
            line = MakeLine(line.Info.Name + u'=' + value, line.End, enc);
        } else {
            // After the section's last non-blank line.
            qsizetype at = span.End;
            // Traced on "[A]\nx=1\n\n[B]\n": the span of A ends at the [B] line, the blank line is
            // stepped over, and y=2 lands after x=1, before the blank.
            while (at - 1 > span.Header && IsBlankLine(f->Lines[at - 1].Text, enc))
                --at;
            // When the line before is the file's last and has no end, it gets one so the new line
            // does not join it.
            if (f->Lines[at - 1].End.isEmpty())
                f->Lines[at - 1].End = f->Eol;
            f->Lines.insert(f->Lines.begin() + at, MakeLine(key + u'=' + value, f->Eol, enc));
        }
    } else {
        // A missing section goes at the end, after giving an unterminated last line its end; a
        // file that did not exist becomes just these two lines.
        if (!f->Lines.empty() && f->Lines.back().End.isEmpty())
            f->Lines.back().End = f->Eol;
        f->Lines.push_back(MakeLine(u'[' + TrimBlanks(section) + u']', f->Eol, enc));
        f->Lines.push_back(MakeLine(key + u'=' + value, f->Eol, enc));
    }
    Save(f);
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
    WriteString(section, ident, FloatToStr(value));
}

bool TIniFile::SectionExists(const QString& section) const
{
    return FindSection(Content(), section).Header >= 0;
}

bool TIniFile::ValueExists(const QString& section, const QString& ident) const
{
    return Lookup(Content(), section, ident).has_value();
}

QStringList TIniFile::ReadSection(const QString& section) const
{
    QStringList keys;
    const TRawFile& f = Content();
    const TSectionSpan span = FindSection(f, section);
    if (span.Header < 0)
        return keys;
    for (qsizetype i = span.Header + 1; i < span.End; ++i) {
        const TLineInfo& info = f.Lines[i].Info;
        // Entries with an empty name, such as "=x", are left out; duplicate names are listed as
        // often as they occur.
        if (info.Kind == TLineInfo::TKind::Entry && !info.Name.isEmpty())
            keys.append(info.Name);
    }
    return keys;
}

void TIniFile::DeleteKey(const QString& section, const QString& ident)
{
    const TContent& current = Content();
    // A missing or unreadable file has Exists false: there is nothing to delete and nothing is
    // written.
    if (!current.Exists)
        return;
    const TSectionSpan span = FindSection(current, section);
    if (span.Header < 0)
        return;
    const qsizetype k = FindKey(current, span, ident);
    if (k < 0)
        return;
    auto f = std::make_shared<TContent>(current);
    // Only the first matching line goes; a second copy of the key would then be the one read.
    f->Lines.erase(f->Lines.begin() + k);
    // `current` is not used after Save, which may free the object it refers to.
    Save(f);
}
