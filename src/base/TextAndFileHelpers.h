#pragma once
// Path, formatting and file helpers shared by every window and the recording
// code. Paths use "/" as the separator on this platform; the helpers also
// accept "\" (and, where a Windows path would, ":") as delimiters so that
// names taken over from older configuration files split the same way.

#include <QString>
#include <QVariant>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>

// Raised by Format and the string-to-number conversions on bad input.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// 1-based index of the last character of `s` that is one of `delimiters`
// (NUL characters in `s` never count); 0 if there is none.
int LastDelimiter(const QString& delimiters, const QString& s);

// Part after the last "/" or "\"; the whole path when it has neither.
//   "/a/b.gif" -> "b.gif", "C:\a\b.gif" -> "b.gif", "b.gif" -> "b.gif"
QString ExtractFileName(const QString& path);

// Part up to and including the last "/", "\" or ":"; empty when there is
// none.  "/a/b.gif" -> "/a/", "C:b.gif" -> "C:", "b.gif" -> ""
QString ExtractFilePath(const QString& path);

// When the last of ".", "/", "\", ":" in `name` is a ".", replaces the text
// from that "." on by `ext`; otherwise appends `ext`. An empty `ext` removes
// the extension.  ("prog", ".ini") -> "prog.ini", ("Lang.ini", "") -> "Lang"
QString ChangeFileExt(const QString& name, const QString& ext);

// One argument of Format: a text or an integer.
class TFormatArg {
public:
    TFormatArg(const QString& s)
        : FIsText(true)
        , FText(s)
    {
    }
    TFormatArg(const char* s)
        : FIsText(true)
        , FText(QString::fromUtf8(s))
    {
    }
    TFormatArg(const char16_t* s)
        : FIsText(true)
        , FText(QString::fromUtf16(s))
    {
    }
    TFormatArg(int v)
        : FInt(v)
    {
    }
    TFormatArg(long v)
        : FInt(v)
    {
    }
    TFormatArg(long long v)
        : FInt(v)
    {
    }
    TFormatArg(unsigned v)
        : FInt(v)
    {
    }
    bool IsText() const { return FIsText; }
    const QString& Text() const { return FText; }
    long long Int() const { return FInt; }

private:
    bool FIsText = false;
    QString FText;
    long long FInt = 0;
};

// Formats `fmt` with `args` in order: %s (text), %d (integer), %u, %x/%X
// (hexadecimal), %% (a percent sign); each may carry "-" (left-justify), a
// width and a precision ("%5.2d" pads digits, "%.3s" cuts text). A
// placeholder that does not match its argument, a missing argument or an
// unknown placeholder raises EConvertError (so a broken translation is an
// error, never a silently wrong text). Extra arguments are ignored.
QString Format(const QString& fmt, std::initializer_list<TFormatArg> args = {});

// Last-write time of the file as a packed local date (upper 16 bits) and
// time (lower 16 bits) in the FAT layout; -1 when nothing exists under the
// name, when it is a folder, or when the time does not fit the layout
// (before 1980 or after 2107). No wildcard matching: the name is exact.
int32_t FileAge(const QString& fileName);

// True for an existing entry that is not a folder (also when its time does
// not fit FileAge's layout, and for a symbolic link whose target is gone, so
// an output name is never thought free while something occupies it).
bool FileExists(const QString& fileName);

// Index 0: the full path of the running executable (see SetExeFileName);
// 1 and up: that command-line argument, empty when there are fewer.
QString ParamStr(int index);

// Makes ParamStr(0), and so the program folder and the configuration file,
// refer to `path` instead of the running executable. For tests and for tools
// that run the program's logic from another binary. An empty path restores
// the real executable.
void SetExeFileName(const QString& path);

// The program folder, with its trailing "/": ExtractFilePath(ParamStr(0)).
QString AppDir();

// The user's decimal separator (from the system locale unless overridden),
// used by FloatToStr / StrToFloat and so by the configuration file.
QChar DecimalSeparator();
void SetDecimalSeparator(QChar sep);  // QChar() restores the locale's

// Shortest general form with up to 15 significant digits and the user's
// decimal separator: 5 -> "5", 7.5 -> "7.5" (or "7,5"), 1e20 -> "1E20".
QString FloatToStr(double value);

// Reads a decimal number written with the user's decimal separator
// (surrounding blanks allowed, exponent allowed, no thousands separators).
// TryStrToFloat returns false on bad input; StrToFloat raises
// EConvertError ErrNotFloat "'%s' is not a valid floating point value" (in
// the current language).
bool TryStrToFloat(const QString& s, double* value);
double StrToFloat(const QString& s);

// Reads a 32-bit integer: optional sign and decimal digits, or "0x"/"0X" or
// "$" followed by hexadecimal digits (up to 8, taken as the 32-bit pattern).
// Surrounding blanks are allowed. StrToInt raises EConvertError
// ErrNotInteger "'%s' is not a valid integer value".
bool TryStrToInt(const QString& s, int* value);
int StrToInt(const QString& s);

// Writes `bytes` as the whole new content of `fileName` through the program's one
// safe-replace path (ReplacingFile.h): an unnamed file beside it, renamed over it when
// complete, the old file's mode kept. Returns an empty text on success, else the system's
// reason ("No space left on device", "File too large", "Is a directory", ...); the old file
// is then untouched and nothing is left beside it. `creating` (optional) tells whether no new
// file could be made at all (a missing or read-only folder).
QString ReplaceFileContent(const QString& fileName, const QByteArray& bytes, bool* creating = nullptr);
