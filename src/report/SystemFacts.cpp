/*
 * Builds the system lines of a report. Each fact has a formatter that works on the text or numbers
 * it is given, and a reader that gets them from uname, sysinfo or files under /proc. The readers
 * hand raw text to the parsers (FirstCpuBlock, MappedModules), and the formatters turn the results
 * into lines. A module's version comes from its file name and from the ELF soname read out of the
 * mapped file itself. A read that fails gives empty facts or an empty line rather than an error.
 */
#include "SystemFacts.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <elf.h>
#include <map>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

namespace {

// Opened as text, so line ends are normalised. A file that cannot be opened yields an empty
// string, which every parser here treats as no data.
QString ReadProcFile(const char* path)
{
    // Files under /proc report a size of 0: read until the end instead.
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromLocal8Bit(file.readAll());
}

// The key/value pairs of the first block of /proc/cpuinfo (blocks end at an empty line).
std::map<QString, QString> FirstCpuBlock(const QString& cpuinfo)
{
    std::map<QString, QString> values;
    for (const QString& line : cpuinfo.split(u'\n')) {
        // Blank lines before the first key are skipped, and the first blank line after a key ends
        // the block. emplace keeps the first value when a key repeats.
        if (line.trimmed().isEmpty()) {
            if (!values.empty())
                break;
            continue;
        }
        // Lines without a colon are ignored, and key and value are trimmed, so "model name\t: X"
        // gives the key "model name".
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        values.emplace(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    return values;
}

QString CpuValue(const std::map<QString, QString>& values, const char* key)
{
    const auto it = values.find(QString::fromLatin1(key));
    return it == values.end() ? QString() : it->second;
}

constexpr int kModuleIndent = 11;

}  // namespace

// ---- system ----------------------------------------------------------------

QString SystemLine(const TKernelFacts& kernel)
{
    // Numbers the release lacks stay 0. An unmatched group captures empty text, and toInt of empty
    // text is 0. With no match at all the loop does not run. "6.1.0-13-amd64" gives 6, 1, 0;
    // "5.15" gives 5, 15, 0.
    int numbers[3] = {0, 0, 0};
    const QRegularExpression leading(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch m = leading.match(kernel.Release);
    for (int i = 0; i < 3 && m.hasMatch(); ++i)
        numbers[i] = m.captured(i + 1).toInt();
    // The third number is printed in hex, so the release 5.10.209 gives "Build: d1".
    return QStringLiteral("System   : %1 %2, Version: %3.%4, Build: %5, \"%6\"")
        .arg(kernel.Name, kernel.Release)
        .arg(numbers[0])
        .arg(numbers[1])
        .arg(numbers[2], 0, 16)
        .arg(kernel.Version);
}

// When uname fails, every field is empty and SystemLine then prints zeros.
TKernelFacts ReadKernelFacts()
{
    utsname names{};
    if (uname(&names) != 0)
        return {};
    return {QString::fromLocal8Bit(names.sysname), QString::fromLocal8Bit(names.release),
            QString::fromLocal8Bit(names.version)};
}

// ---- processor -------------------------------------------------------------

QString ProcessorLine(const QString& cpuinfo)
{
    const std::map<QString, QString> cpu = FirstCpuBlock(cpuinfo);
    // Rounded to the nearest whole number by llround: 2893.61 gives 2894. A missing value gives 0.
    const double mhz = CpuValue(cpu, "cpu MHz").toDouble();
    QString line = QStringLiteral("Processor: %1, %2, %3 MHz")
                       .arg(CpuValue(cpu, "vendor_id"), CpuValue(cpu, "model name"))
                       .arg(static_cast<long long>(std::llround(mhz)));
    if (CpuValue(cpu, "fdiv_bug") == QLatin1String("yes"))
        line += QStringLiteral(" [FDIV Bug]");
    // Flags are compared as whole words, so "sse" is not found inside "sse2". The order of the
    // table, not the order in cpuinfo, decides the order of the tags.
    const QStringList flags = CpuValue(cpu, "flags").split(u' ', Qt::SkipEmptyParts);
    static const std::pair<const char*, const char*> kTags[] = {
        {"mmxext", " MMXex"}, {"mmx", " MMX"},           {"sse", " SSE"},      {"sse2", " SSE2"},
        {"pni", " SSE3"},     {"ssse3", " SSSE3"},       {"sse4_1", " SSE41"}, {"sse4_2", " SSE42"},
        {"sse4a", " SSE4A"},  {"3dnowext", " 3DNow!ex"}, {"3dnow", " 3DNow!"}, {"lm", " 64 bits"},
        {"nx", " DEP"},
    };
    for (const auto& [flag, tag] : kTags)
        if (flags.contains(QLatin1String(flag)))
            line += QLatin1String(tag);
    return line;
}

QString ReadCpuInfo()
{
    return ReadProcFile("/proc/cpuinfo");
}

// ---- memory ----------------------------------------------------------------

QString MemoryLine(std::uint64_t totalBytes, std::uint64_t freeBytes)
{
    // Integer division cuts down to whole MiB: 8589934591 bytes gives 8191.
    return QStringLiteral("Memory: %1; free %2").arg(totalBytes / 1024 / 1024).arg(freeBytes / 1024 / 1024);
}

TMemoryFacts ReadMemoryFacts()
{
    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return {};
    // mem_unit scales sysinfo's counts; a 0 is treated as 1.
    const std::uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    TMemoryFacts facts{info.totalram * unit, info.freeram * unit};
    // MultilineOption lets ^ match at the start of every line, so the MemAvailable line is found
    // wherever it is in meminfo. Its kB value is multiplied by 1024. Without a match, sysinfo's
    // free RAM stays.
    const QRegularExpression available(QStringLiteral("^MemAvailable:\\s+(\\d+) kB"),
                                       QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = available.match(ReadProcFile("/proc/meminfo"));
    if (m.hasMatch())
        facts.AvailableBytes = m.captured(1).toULongLong() * 1024;
    return facts;
}

QString ReadMemoryLine()
{
    const TMemoryFacts facts = ReadMemoryFacts();
    // A total of 0 means sysinfo failed, and then the line is left empty rather than showing 0.
    if (facts.TotalBytes == 0)
        return {};
    return MemoryLine(facts.TotalBytes, facts.AvailableBytes);
}

// ---- display ---------------------------------------------------------------

QString DisplayLine(const TDisplayFacts& display)
{
    return QStringLiteral("Display  : %1x%2 pixels, %3 bpp")
        .arg(display.Width)
        .arg(display.Height)
        .arg(display.Depth);
}

// ---- loaded modules --------------------------------------------------------

QList<TMappedModule> MappedModules(const QString& maps)
{
    // 7f2c1a200000-7f2c1a228000 r--p 00000000 08:01 1835 /usr/lib/x86_64-linux-gnu/libc.so.6
    std::map<QString, std::uint64_t> lowest;
    for (const QString& line : maps.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        // A line with fewer than six fields, or whose sixth field does not start with "/", is an
        // anonymous or special mapping.
        if (fields.size() < 6 || !fields[5].startsWith(u'/'))
            continue;
        // Splitting cut paths that contain spaces, so the fields from the sixth on are joined
        // again with single spaces. A run of spaces in a path comes out as one.
        const QString path = fields.mid(5).join(u' ');
        if (path.endsWith(QLatin1String(" (deleted)")))
            continue;
        bool ok = false;
        // The start address is the hex text before the dash. A line whose start is not valid hex
        // is skipped.
        const std::uint64_t start = fields[0].section(u'-', 0, 0).toULongLong(&ok, 16);
        if (!ok)
            continue;
        // The first address seen for a path is stored, and later mappings lower it when they start
        // lower, so each path ends up with its lowest start.
        auto [it, added] = lowest.emplace(path, start);
        if (!added)
            it->second = std::min(it->second, start);
    }
    QList<TMappedModule> modules;
    for (const auto& [path, base] : lowest)
        modules.append({base, path});
    // std::map orders by path, so the list is sorted again by address.
    std::sort(modules.begin(), modules.end(),
              [](const TMappedModule& a, const TMappedModule& b) { return a.Base < b.Base; });
    return modules;
}

namespace {

// DT_SONAME of a 64-bit ELF file: the dynamic section and its string table,
// found through the section headers. Empty for anything else.
QString ElfSoname(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    const uchar* data = file.map(0, size);
    // A failed map, or a file shorter than the ELF header, gives empty before the header is
    // copied.
    if (!data || size < static_cast<qint64>(sizeof(Elf64_Ehdr)))
        return {};
    Elf64_Ehdr header;
    std::memcpy(&header, data, sizeof header);
    // Only 64-bit ELF with the standard section header size is read further.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_shentsize != sizeof(Elf64_Shdr))
        return {};
    // True when [offset, offset + length) lies inside the file. Writing it as length <= size -
    // offset, after checking offset <= size, keeps a huge offset or length from overflowing a sum.
    const auto inFile = [size](std::uint64_t offset, std::uint64_t length) {
        return offset <= static_cast<std::uint64_t>(size)
               && length <= static_cast<std::uint64_t>(size) - offset;
    };
    // The whole section header table is checked once, so section(i) stays inside the mapping for
    // every i below e_shnum.
    if (!inFile(header.e_shoff, std::uint64_t(header.e_shnum) * sizeof(Elf64_Shdr)))
        return {};
    const auto section = [&](unsigned index) {
        Elf64_Shdr s;
        std::memcpy(&s, data + header.e_shoff + index * sizeof(Elf64_Shdr), sizeof s);
        return s;
    };
    // The first dynamic section whose link and bounds check out is used. A malformed dynamic
    // section is skipped, but a string table out of bounds ends the search with empty.
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr dynamic = section(i);
        if (dynamic.sh_type != SHT_DYNAMIC || dynamic.sh_link >= header.e_shnum
            || !inFile(dynamic.sh_offset, dynamic.sh_size))
            continue;
        const Elf64_Shdr strings = section(dynamic.sh_link);
        if (!inFile(strings.sh_offset, strings.sh_size))
            return {};
        // Entries are read up to DT_NULL or the end of the section. A soname offset past the
        // string table is skipped.
        for (std::uint64_t at = 0; at + sizeof(Elf64_Dyn) <= dynamic.sh_size; at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            std::memcpy(&entry, data + dynamic.sh_offset + at, sizeof entry);
            if (entry.d_tag == DT_NULL)
                break;
            if (entry.d_tag != DT_SONAME || entry.d_un.d_val >= strings.sh_size)
                continue;
            const char* name = reinterpret_cast<const char*>(data + strings.sh_offset + entry.d_un.d_val);
            // strnlen is limited to the bytes left in the string table, so a name with no
            // terminating zero stops at the table's end.
            const std::size_t room = strings.sh_size - entry.d_un.d_val;
            return QString::fromLocal8Bit(name, static_cast<qsizetype>(strnlen(name, room)));
        }
    }
    return {};
}

}  // namespace

// Example: "/usr/lib/libQt6Core.so.6.4.2" gives "6.4.2" from the name, and with the soname
// libQt6Core.so.6 the result is "6.4.2 - libQt6Core.so.6". A name ending in plain ".so" does not
// match, and the file is never opened.
QString LibraryVersion(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const QRegularExpression numbered(QStringLiteral("\\.so\\.(\\d+(?:\\.\\d+)*)$"));
    const QRegularExpressionMatch m = numbered.match(name);
    if (!m.hasMatch())
        return {};
    const QString soname = ElfSoname(path);
    if (soname.isEmpty())
        return {};
    return m.captured(1) + QStringLiteral(" - ") + soname;
}

QStringList ModuleLines(const QList<TMappedModule>& modules, const QString& programFile,
                        const QString& programVersion)
{
    if (modules.isEmpty())
        return {};
    QStringList lines{QStringLiteral("List of loaded modules:")};
    const QString indent(kModuleIndent, u' ');
    for (const TMappedModule& m : modules) {
        // The base is printed in hex, padded with zeros to at least 8 digits: 0x400000 gives
        // "[00400000]". Longer addresses keep all their digits.
        lines << QStringLiteral("[%1] %2").arg(m.Base, 8, 16, QLatin1Char('0')).arg(m.Path);
        // The executable is found by exact path, so programFile must have the same form as the
        // path in maps. Any other path is read as a library.
        QString version = m.Path == programFile ? programVersion : LibraryVersion(m.Path);
        lines << indent + (version.isEmpty() ? QStringLiteral("(no module version info)") : version);
    }
    return lines;
}

QStringList LoadedModuleLines(const QString& programFile, const QString& programVersion)
{
    // When the maps file cannot be read, the module list is empty, and ModuleLines then returns no
    // lines, not even the heading.
    return ModuleLines(MappedModules(ReadProcFile("/proc/self/maps")), programFile, programVersion);
}
