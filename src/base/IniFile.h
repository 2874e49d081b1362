#pragma once
// INI files read and written one key at a time, with the private-profile
// rules the configuration file has always had:
//  - "[Section]" lines and "Key=Value" lines; section and key names match
//    without regard to letter case; names and values are trimmed of blanks,
//    and a value in matching quotes ('..' or "..") loses them;
//  - the file is read and parsed once, and again only when it has changed on
//    disk (another size, time, or file); every write saves the file at once;
//  - only a regular file of at most 16 MB is read: anything else (a FIFO, a
//    device, a folder, a larger file, or UTF-16 text without its byte-order
//    mark) raises EIniFileException "Cannot read file "<path>". <reason>"
//    from reads and writes alike; a missing file reads as empty;
//  - a write replaces the one line (or adds it at the end of its section, or
//    adds the section at the end of the file) and leaves every other byte of
//    the file as it was; the first write creates the file;
//  - a write goes to a temporary file that replaces the original only when
//    complete; when that fails EIniFileException "Unable to write to <path>"
//    is raised;
//  - a missing file, section or key, or a value that does not convert, gives
//    the caller's default; strings read are at most 2047 characters.
// The text is UTF-8, or UTF-16 when the file starts with its byte-order mark
// (kept so on writing); a new file is UTF-8 with LF line ends, an existing
// one keeps its line ends. Lines the program does not change keep their bytes
// whatever they hold (invalid UTF-8, a lone UTF-16 surrogate); an odd last
// byte of a UTF-16 file stays the file's last byte.

#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

class EIniFileException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TIniFile {
public:
    explicit TIniFile(const QString& fileName);

    const QString& FileName() const { return FFileName; }

    // The value text, or `def` when the key is missing.
    QString ReadString(const QString& section, const QString& ident, const QString& def) const;
    // Decimal, or hexadecimal after "0x"/"0X" (text longer than two
    // characters) or "$"; anything else gives `def`.
    int ReadInteger(const QString& section, const QString& ident, int def) const;
    // An integer; any value but 0 is true; unreadable gives `def`.
    bool ReadBool(const QString& section, const QString& ident, bool def) const;
    // A number with the user's decimal separator; empty or unreadable gives `def`.
    double ReadFloat(const QString& section, const QString& ident, double def) const;

    // Values may not hold line breaks, keys not "=", sections not "]"
    // (EIniFileException): they would change other keys of the file.
    void WriteString(const QString& section, const QString& ident, const QString& value);
    void WriteInteger(const QString& section, const QString& ident, int value);   // decimal
    void WriteBool(const QString& section, const QString& ident, bool value);     // 1 or 0
    void WriteFloat(const QString& section, const QString& ident, double value);  // user's decimal separator

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& ident) const;
    // Names of the keys of a section, in file order.
    QStringList ReadSection(const QString& section) const;
    // Removes one key; nothing happens when it is missing.
    void DeleteKey(const QString& section, const QString& ident);

    static constexpr int kMaxValueLength = 2047;

private:
    struct TContent;
    // The parsed file, read again only when it has changed on disk.
    const TContent& Content() const;
    void Save(const std::shared_ptr<TContent>& content);

    QString FFileName;
    mutable std::shared_ptr<TContent> FContent;
};
