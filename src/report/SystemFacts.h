#pragma once
// The system lines of the exception report: operating system, processor,
// memory, display and the files mapped into the process. Each comes in two
// halves: a function that formats facts given to it (tested with fixed
// inputs) and one that reads this machine.

#include <QString>
#include <QStringList>

#include <cstdint>

// ---- system: uname ---------------------------------------------------------

struct TKernelFacts {
    QString Name;     // "Linux"
    QString Release;  // "6.1.0-13-amd64"
    QString Version;  // "#1 SMP PREEMPT_DYNAMIC Debian 6.1.55-1 (2023-09-29)"
};

// "System   : <name> <release>, Version: <major>.<minor>, Build: <patch in hex>, "<version>""
// The numbers are the first three of the release ("6.1.0-13" -> 6, 1, 0), 0
// where the release has fewer.
QString SystemLine(const TKernelFacts& kernel);
TKernelFacts ReadKernelFacts();

// ---- processor: /proc/cpuinfo ----------------------------------------------

// "Processor: <vendor_id>, <model name>, <cpu MHz rounded> MHz" followed by the
// tags of the first processor's flags, in this order: " [FDIV Bug]"
// (fdiv_bug: yes), " MMXex" (mmxext), " MMX", " SSE", " SSE2", " SSE3" (pni),
// " SSSE3", " SSE41", " SSE42", " SSE4A", " 3DNow!ex" (3dnowext), " 3DNow!",
// " 64 bits" (lm), " DEP" (nx). Only the first processor's block counts.
QString ProcessorLine(const QString& cpuinfo);
QString ReadCpuInfo();

// ---- memory ----------------------------------------------------------------

struct TMemoryFacts {
    std::uint64_t TotalBytes = 0;
    std::uint64_t AvailableBytes = 0;
};

// Total from sysinfo; available is what the kernel reports as available to new
// programs (MemAvailable: free memory plus the caches it would give up), else
// sysinfo's free memory. Zeros when the kernel does not tell.
TMemoryFacts ReadMemoryFacts();

// "Memory: <total MB>; free <available MB>"
QString MemoryLine(std::uint64_t totalBytes, std::uint64_t freeBytes);
// MemoryLine of ReadMemoryFacts(); empty when the kernel does not tell.
QString ReadMemoryLine();

// ---- display ---------------------------------------------------------------

struct TDisplayFacts {
    int Width = 0;
    int Height = 0;
    int Depth = 0;  // bits per pixel
};

// "Display  : <w>x<h> pixels, <depth> bpp"
QString DisplayLine(const TDisplayFacts& display);

// ---- loaded modules: /proc/self/maps ---------------------------------------

struct TMappedModule {
    std::uint64_t Base = 0;  // lowest address at which the file is mapped
    QString Path;
};

// Every mapped file of `maps` (the text of /proc/<pid>/maps) once, at its
// lowest address, in ascending order of address. Anonymous and special
// mappings ("[heap]", "[vdso]", ...) and deleted files are left out.
QList<TMappedModule> MappedModules(const QString& maps);

// The version of a shared library from its file name and its own ELF data:
// "<numbers after .so.> - <DT_SONAME>" ("6.4.2 - libQt6Core.so.6"); empty
// when the file name carries no version or the file holds no soname.
QString LibraryVersion(const QString& path);

// The report's block: "List of loaded modules:", then per module
// "[<base, at least 8 hex digits>] <path>" and an 11-space indented line with
// its version or "(no module version info)". `programFile` and
// `programVersion` name the running executable, whose version is the
// program's. Empty when the list cannot be read.
QStringList LoadedModuleLines(const QString& programFile, const QString& programVersion);
QStringList ModuleLines(const QList<TMappedModule>& modules, const QString& programFile,
                        const QString& programVersion);
