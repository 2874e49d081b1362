/*
 * Helpers for path strings, a printf-like Format over typed arguments, file age and existence
 * through stat, the program path and arguments from /proc, and number conversion with the user's
 * decimal separator. The program path and the decimal separator can each be overridden; both
 * overrides share one mutex-guarded state, set by SetExeFileName and SetDecimalSeparator and read
 * by ParamStr(0) and DecimalSeparator. TryStrToInt and TryStrToFloat return false on any text they
 * do not fully accept, while StrToInt and StrToFloat throw EConvertError with a translated message
 * instead. ReplaceFileContent turns a failed ReplaceFileWhole into an error text.
 */
#include "TextAndFileHelpers.h"

#include "LangStr.h"
#include "ReplacingFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <time.h>

namespace {

// Function-local statics, so the lock and both overrides exist before any first use, whatever the
// order of static initialisation.
QMutex& StateLock()
{
    static QMutex lock;
    return lock;
}
QString& ExeOverride()
{
    static QString path;
    return path;
}
// A null QChar means no override, so SetDecimalSeparator(QChar()) goes back to the system locale.
QChar& DecimalOverride()
{
    static QChar sep;
    return sep;
}

}  // namespace

// Returns the 1-based position of the last character found in delimiters, or 0 when there is none:
// "a/b.c" with "/" gives 2.
int LastDelimiter(const QString& delimiters, const QString& s)
{
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        const QChar c = s[i];
        if (!c.isNull() && delimiters.contains(c))
            return static_cast<int>(i + 1);
    }
    return 0;
}

QString ExtractFileName(const QString& path)
{
    // "dir/x.ini" gives 4 from LastDelimiter, so mid(4) is "x.ini"; a name without separators
    // comes back whole.
    return path.mid(LastDelimiter(QStringLiteral("/\\"), path));
}

QString ExtractFilePath(const QString& path)
{
    // The trailing separator is kept: "C:/a/b.txt" gives "C:/a/", and "C:x" gives "C:".
    return path.left(LastDelimiter(QStringLiteral("/\\:"), path));
}

QString ChangeFileExt(const QString& name, const QString& ext)
{
    // Separators share the search with ".", so only a dot after the last separator is an
    // extension: "a.b/c" with ".ini" gives "a.b/c.ini", while "c.txt" gives i == 2 and becomes
    // "c.ini".
    const int i = LastDelimiter(QStringLiteral("./\\:"), name);
    if (i == 0 || name[i - 1] != u'.')
        return name + ext;
    return name.left(i - 1) + ext;
}

// ---------------------------------------------------------------- Format

namespace {

[[noreturn]] void BadFormat(const QString& fmt)
{
    throw EConvertError(
        QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt).toStdString());
}

QString Justify(const QString& s, bool left, int width)
{
    // Padding only widens; a text longer than width is never cut.
    if (width <= s.size())
        return s;
    const QString pad(width - s.size(), u' ');
    return left ? s + pad : pad + s;
}

}  // namespace

// Accepts "%%" and "%[-][width][.prec]" followed by s, d, u or x in either case; each specifier
// takes the next argument in order, and arguments left over are ignored. Too few arguments, a
// wrong kind or an unknown type throws.
QString Format(const QString& fmt, std::initializer_list<TFormatArg> args)
{
    QString out;
    out.reserve(fmt.size() + 16);
    auto arg = args.begin();
    const qsizetype n = fmt.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = fmt[i];
        if (c != u'%') {
            out.append(c);
            continue;
        }
        // A lone "%" at the end of the format is an error.
        if (++i >= n)
            BadFormat(fmt);
        if (fmt[i] == u'%') {
            out.append(u'%');
            continue;
        }
        bool left = false;
        if (fmt[i] == u'-') {
            left = true;
            if (++i >= n)
                BadFormat(fmt);
        }
        int width = 0;
        // The cap stops width from overflowing; a digit left once it is reached is then read as
        // the type and fails.
        while (i < n && fmt[i].isDigit() && width < 10000)
            width = width * 10 + fmt[i++].digitValue();
        int prec = -1;
        if (i < n && fmt[i] == u'.') {
            prec = 0;
            ++i;
            while (i < n && fmt[i].isDigit() && prec < 10000)
                prec = prec * 10 + fmt[i++].digitValue();
        }
        if (i >= n || arg == args.end())
            BadFormat(fmt);
        const QChar type = fmt[i].toLower();
        const TFormatArg& a = *arg++;
        QString piece;
        if (type == u's') {
            if (!a.IsText())
                BadFormat(fmt);
            piece = prec >= 0 ? a.Text().left(prec) : a.Text();
        } else if (type == u'd' || type == u'u' || type == u'x') {
            if (a.IsText())
                BadFormat(fmt);
            long long v = a.Int();
            bool neg = false;
            QString digits;
            if (type == u'd') {
                neg = v < 0;
                // Negating through unsigned keeps the lowest long long value from overflowing; -5
                // gives digits "5" and a sign.
                digits = QString::number(neg ? -(unsigned long long)v : (unsigned long long)v);
            } else if (type == u'u') {
                // %u and %x use the low 32 bits, so -1 gives "4294967295" and "FFFFFFFF".
                digits = QString::number((unsigned long long)(uint32_t)v);
            } else {
                digits = QString::number((unsigned long long)(uint32_t)v, 16);
                digits = digits.toUpper();  // hexadecimal digits are always capitals
            }
            // For numbers the precision pads with zeros after the sign: "%.3d" of -7 gives "-007";
            // for %s it truncates instead.
            if (prec > digits.size())
                digits.prepend(QString(prec - digits.size(), u'0'));
            piece = neg ? QStringLiteral("-") + digits : digits;
        } else {
            BadFormat(fmt);
        }
        out.append(Justify(piece, left, width));
    }
    return out;
}

// ---------------------------------------------------------------- files

int32_t FileAge(const QString& fileName)
{
    if (fileName.isEmpty())
        return -1;
    const QByteArray native = QFile::encodeName(fileName);
    struct stat st {};
    // A folder or a name stat cannot reach gives -1, as does a time outside 1980 to 2107.
    if (::stat(native.constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return -1;
    struct tm local {};
    const time_t t = st.st_mtime;
    if (!localtime_r(&t, &local))
        return -1;
    const int year = local.tm_year + 1900;
    if (year < 1980 || year > 2107)
        return -1;
    // Packs the local time into the FAT date/time layout: year-1980, month and day above bit 16,
    // hours, minutes and seconds/2 below. 2000-01-01 12:00:00 gives date 10273 and time 24576, so
    // 673275904.
    const uint32_t date = ((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday;
    const uint32_t time = (local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2);
    return static_cast<int32_t>((date << 16) | time);
}

bool FileExists(const QString& fileName)
{
    if (fileName.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(fileName);
    struct stat st {};
    // stat follows links, so a link to a folder does not count as a file.
    if (::stat(native.constData(), &st) == 0)
        return !S_ISDIR(st.st_mode);
    // A dangling symbolic link still occupies the name.
    return ::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// ---------------------------------------------------------------- program

QString ParamStr(int index)
{
    // Index 0 tries the override first, then the target of /proc/self/exe, then Qt's application
    // path, else an empty string.
    if (index == 0) {
        {
            // The lock is released before any filesystem call.
            QMutexLocker guard(&StateLock());
            if (!ExeOverride().isEmpty())
                return ExeOverride();
        }
        std::error_code ec;
        const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec)
            return QFile::decodeName(QByteArray::fromStdString(exe.string()));
        if (QCoreApplication::instance())
            return QCoreApplication::applicationFilePath();
        return {};
    }
    if (index < 0)
        return {};
    // The arguments as the system passed them: no quoting rules to undo.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string arg;
    int i = 0;
    // cmdline holds the arguments separated by NUL bytes; an index past the last one gives an
    // empty string.
    while (std::getline(in, arg, '\0')) {
        if (i == index)
            return QFile::decodeName(QByteArray::fromStdString(arg));
        ++i;
    }
    return {};
}

void SetExeFileName(const QString& path)
{
    QMutexLocker guard(&StateLock());
    ExeOverride() = path;
}

QString AppDir()
{
    // Keeps the trailing separator of the program's folder.
    return ExtractFilePath(ParamStr(0));
}

// ---------------------------------------------------------------- numbers

QChar DecimalSeparator()
{
    {
        QMutexLocker guard(&StateLock());
        if (!DecimalOverride().isNull())
            return DecimalOverride();
    }
    const QString dp = QLocale::system().decimalPoint();
    // The first character of the system locale's decimal point, with "." when the locale gives
    // none.
    return dp.isEmpty() ? QChar(u'.') : dp[0];
}

void SetDecimalSeparator(QChar sep)
{
    QMutexLocker guard(&StateLock());
    DecimalOverride() = sep;
}

QString FloatToStr(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    char buf[64];
    // %.15G keeps 15 significant digits, so 0.1 stays "0.1" rather than showing binary noise.
    std::snprintf(buf, sizeof buf, "%.15G", value);
    QString s = QString::fromLatin1(buf);
    // "1.5E+20" -> "1.5E20", "1E-05" -> "1E-5"
    const qsizetype e = s.indexOf(u'E');
    if (e >= 0) {
        QString mant = s.left(e);
        QString exp = s.mid(e + 1);
        bool neg = exp.startsWith(u'-');
        if (exp.startsWith(u'+') || exp.startsWith(u'-'))
            exp.remove(0, 1);
        while (exp.size() > 1 && exp.startsWith(u'0'))
            exp.remove(0, 1);
        s = mant + QStringLiteral("E") + (neg ? QStringLiteral("-") : QString()) + exp;
    }
    // Every "." becomes the separator, giving "1,5" for 1.5 when the separator is ",".
    return s.replace(u'.', DecimalSeparator());
}

bool TryStrToFloat(const QString& s, double* value)
{
    const QString t = s.trimmed();
    if (t.isEmpty())
        return false;
    const QChar sep = DecimalSeparator();
    std::string ascii;
    ascii.reserve(t.size());
    // With "," as separator, "1,5" maps to "1.5", while "1.5" fails because "." is then a foreign
    // character.
    for (QChar c : t) {
        if (c == sep)
            ascii.push_back('.');
        else if (c.unicode() < 128
                 && (std::isdigit(c.unicode()) || c == u'+' || c == u'-' || c == u'e' || c == u'E'))
            ascii.push_back(static_cast<char>(c.unicode()));
        else
            return false;  // no other separator, no letters (no NAN / INF)
    }
    const char* first = ascii.data();
    const char* last = first + ascii.size();
    bool neg = false;
    // The sign is taken off before from_chars, which does not accept a leading "+"; a second sign
    // right after is refused.
    if (*first == '+' || *first == '-') {
        neg = *first == '-';
        ++first;
    }
    if (first == last || *first == '+' || *first == '-')
        return false;
    double v = 0;
    const auto r = std::from_chars(first, last, v, std::chars_format::general);
    // The whole text has to be consumed and the result finite; a partial or out-of-range parse
    // fails.
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v))
        return false;
    if (value)
        *value = neg ? -v : v;
    return true;
}

namespace {

// The message in the current language; the text is put in plainly, so a translation with
// other placeholders cannot make the error itself fail.
EConvertError ConvertError(TStrId message, const QString& text)
{
    // Every "%s" in the message is replaced by the text as it stands.
    return EConvertError(QString(Str(message)).replace(QLatin1String("%s"), text).toStdString());
}

}  // namespace

double StrToFloat(const QString& s)
{
    double v = 0;
    if (!TryStrToFloat(s, &v))
        throw ConvertError(TStrId::ErrNotFloat, s);
    return v;
}

bool TryStrToInt(const QString& s, int* value)
{
    const QString t = s.trimmed();
    if (t.isEmpty())
        return false;
    qsizetype i = 0;
    bool neg = false;
    if (t[0] == u'+' || t[0] == u'-') {
        neg = t[0] == u'-';
        ++i;
    }
    int base = 10;
    // "0x" needs a digit after it: "0x" alone stays decimal and fails at "x", and "$" needs one
    // too.
    if (t.size() - i > 2 && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X')) {
        base = 16;
        i += 2;
    } else if (t.size() - i > 1 && t[i] == u'$') {
        base = 16;
        i += 1;
    }
    if (i >= t.size())
        return false;
    unsigned long long acc = 0;
    int digits = 0;
    for (; i < t.size(); ++i) {
        // Only ASCII digits count; other Unicode digits fail.
        const int d = t[i].unicode() < 128 ? QChar(t[i]).digitValue() : -1;
        int hv = d;
        if (base == 16 && d < 0) {
            const char16_t c = t[i].toLower().unicode();
            if (c >= u'a' && c <= u'f')
                hv = c - u'a' + 10;
        }
        if (hv < 0 || hv >= base)
            return false;
        acc = acc * base + hv;
        ++digits;
        // Checked after each digit so acc cannot overflow: hex takes at most 8 digits, and decimal
        // allows 2147483648 so that "-2147483648" fits.
        if ((base == 16 && digits > 8) || (base == 10 && acc > 2147483648ULL))
            return false;
    }
    long long v;
    if (base == 16)
        v = static_cast<int32_t>(static_cast<uint32_t>(acc));  // the 32-bit pattern
    else
        v = static_cast<long long>(acc);
    if (neg)
        v = -v;
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    if (value)
        *value = static_cast<int>(v);
    return true;
}

int StrToInt(const QString& s)
{
    int v = 0;
    if (!TryStrToInt(s, &v))
        throw ConvertError(TStrId::ErrNotInteger, s);
    return v;
}

QString ReplaceFileContent(const QString& fileName, const QByteArray& bytes, bool* creating)
{
    // Reset first so the flag is false on success.
    if (creating)
        *creating = false;
    try {
        ReplaceFileWhole(QFile::encodeName(fileName).toStdString(), bytes.constData(), size_t(bytes.size()));
    } catch (const TFileWriteError& e) {
        if (creating)
            *creating = e.Creating();
        // Returns the system's text for the error number; an empty string means the file was
        // replaced.
        return QString::fromLocal8Bit(std::strerror(e.Error()));
    }
    return {};
}
