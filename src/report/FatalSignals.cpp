/*
 * Writes a crash report to the daily exception log when the process receives one of five fatal
 * signals. InstallFatalSignalHandlers uses Qt and the heap to prepare the log path prefix, the
 * program and system lines and the UTC offset in static buffers. It then installs a handler that
 * runs on an alternate stack. The handler formats the entry into the static gEntry through
 * TSafeText, which never allocates and only truncates, following ExceptionLogEntry's layout. It
 * appends the entry in one write and raises the signal again.
 */
#include "FatalSignals.h"

#include "ExceptionLog.h"
#include "SystemFacts.h"

#include <QDateTime>
#include <QDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

// ---- prepared at installation ----------------------------------------------

struct TPreparedTexts {
    char LogPrefix[4096] = {};     // "<folder>/<executable>-exception-"
    char ProgramLines[8192] = {};  // " Application title: ...\r\n Application file: ...\r\n"
    char SystemLines[2048] = {};   // system and processor lines, CR LF each
    long UtcOffsetSeconds = 0;
};

TPreparedTexts gPrepared;
// Set by the first installation; later calls only refresh gPrepared.
bool gInstalled = false;

void CopyText(char* target, std::size_t size, const QByteArray& text)
{
    // Copies at most size - 1 bytes and always adds the terminator: a 5000-byte prefix keeps its
    // first 4095 bytes in LogPrefix.
    const std::size_t n = std::min<std::size_t>(size - 1, static_cast<std::size_t>(text.size()));
    std::memcpy(target, text.constData(), n);
    target[n] = '\0';
}

// ---- safe formatting into a fixed buffer -----------------------------------

struct TSafeText {
    // Appends into a caller's buffer of Size bytes and drops any text past its end. Nothing is
    // zero-terminated, so a caller that needs a C string writes the zero at Length itself.
    char* Data;
    std::size_t Size;
    std::size_t Length = 0;

    void Add(const char* text, std::size_t n)
    {
        // Clipping to the room left keeps Length at most Size, however much is added.
        n = std::min(n, Size - Length);
        std::memcpy(Data + Length, text, n);
        Length += n;
    }
    void Add(const char* text) { Add(text, std::strlen(text)); }
    void AddNumber(unsigned long long value, int base = 10, int minDigits = 1)
    {
        // Digits come out least significant first, are padded with zeros up to minDigits, then are
        // emitted in reverse: 255 in base 16 with minDigits 4 gives "00FF".
        char digits[32];
        int n = 0;
        do {
            digits[n++] = "0123456789ABCDEF"[value % base];
            value /= base;
        } while (value != 0 && n < 32);
        while (n < minDigits && n < 32)
            digits[n++] = '0';
        while (n > 0)
            Add(&digits[--n], 1);
    }
    void AddRepeated(char c, int count)
    {
        for (int i = 0; i < count; ++i)
            Add(&c, 1);
    }
    void AddLine(const char* text)
    {
        Add(text);
        Add("\r\n");
    }
};

// These are static so the handler needs neither the heap nor a large stack frame. gEntry holds one
// whole entry and gTraceText the raw stack text.
char gEntry[256 * 1024];
char gTraceText[64 * 1024];

// "yyyy-mm-dd" and "hh:mm:ss" of the local time, with the offset from UTC taken
// at installation (the time zone's rules cannot be read safely in a handler).
void AddDate(TSafeText& out, time_t now)
{
    // These are local seconds since the epoch. The day count is floored, so a local time of -1
    // seconds gives day -1, which is 1969-12-31.
    const long long seconds = static_cast<long long>(now) + gPrepared.UtcOffsetSeconds;
    long long days = seconds / 86400;
    if (seconds % 86400 < 0)
        --days;
    // Civil date from days since 1970-01-01 (H. Hinnant's algorithm).
    days += 719468;
    // Traced for day 0: days 719468, era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306, mp 10,
    // day 1, month 1, year 369 + 1600 + 1 = 1970.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * mp + 2) / 5 + 1;
    // Years are counted from March, so mp 0 is March, and mp 10 and 11 are January and February of
    // the following year.
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    out.AddNumber(static_cast<unsigned long long>(year), 10, 4);
    out.Add("-");
    out.AddNumber(static_cast<unsigned long long>(month), 10, 2);
    out.Add("-");
    out.AddNumber(static_cast<unsigned long long>(day), 10, 2);
}

void AddTime(TSafeText& out, time_t now)
{
    AddDate(out, now);
    // The seconds of the local day, made non-negative: 45296 prints as 12:34:56.
    long long seconds = (static_cast<long long>(now) + gPrepared.UtcOffsetSeconds) % 86400;
    if (seconds < 0)
        seconds += 86400;
    out.Add(" ");
    out.AddNumber(static_cast<unsigned long long>(seconds / 3600), 10, 2);
    out.Add(":");
    out.AddNumber(static_cast<unsigned long long>(seconds / 60 % 60), 10, 2);
    out.Add(":");
    out.AddNumber(static_cast<unsigned long long>(seconds % 60), 10, 2);
}

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGABRT:
        return "SIGABRT";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    }
    return "signal";
}

const char* SignalMeaning(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "invalid memory access";
    case SIGABRT:
        return "the program was aborted";
    case SIGBUS:
        return "bus error";
    case SIGFPE:
        return "arithmetic error";
    case SIGILL:
        return "illegal instruction";
    }
    return "fatal signal";
}

const void* FaultAddress(const siginfo_t* info, const void* context)
{
#if defined(__x86_64__)
    // On x86-64 the report uses the instruction pointer from the saved registers, which is the
    // faulting instruction. Elsewhere it uses si_addr, which for SIGSEGV and SIGBUS is the memory
    // address accessed.
    if (context)
        return reinterpret_cast<const void*>(
            static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#endif
    (void)context;
    return info ? info->si_addr : nullptr;
}

void AddDelimiter(TSafeText& out)
{
    out.AddRepeated('-', kReportColumns);
    out.Add("\r\n");
}

// The stack lines as glibc names them, one per line, CR LF. They are written to
// an in-memory file first, as glibc writes them only to a file descriptor.
void AddStack(TSafeText& out)
{
    void* frames[64];
    // The trace is taken from within the handler, so the handler's own frames come before those of
    // the interrupted code.
    const int count = backtrace(frames, 64);
    const int fd = static_cast<int>(syscall(SYS_memfd_create, "pictova-trace", 1u /* MFD_CLOEXEC */));
    // Without an in-memory file, only the raw addresses are written, 16 hex digits each.
    if (fd < 0) {
        for (int i = 0; i < count; ++i) {
            out.Add("[");
            out.AddNumber(reinterpret_cast<unsigned long long>(frames[i]), 16, 16);
            out.Add("]\r\n");
        }
        return;
    }
    backtrace_symbols_fd(frames, count, fd);
    // After backtrace_symbols_fd, the write position equals the number of bytes written. The file
    // is rewound and read back, up to the size of gTraceText.
    const off_t size = lseek(fd, 0, SEEK_CUR);
    lseek(fd, 0, SEEK_SET);
    const ssize_t n = read(fd, gTraceText, std::min<std::size_t>(sizeof gTraceText, size > 0 ? size : 0));
    close(fd);
    for (ssize_t i = 0; i < n; ++i) {
        if (gTraceText[i] == '\n')
            out.Add("\r\n");
        else
            out.Add(&gTraceText[i], 1);
    }
}

void AddMemoryLine(TSafeText& out)
{
    struct sysinfo info {};
    // If sysinfo fails, the memory line is left out.
    if (sysinfo(&info) != 0)
        return;
    // Counts are in units of mem_unit bytes and the line shows MiB: 4194304 units of 4096 bytes
    // print as 16384.
    const unsigned long long unit = info.mem_unit ? info.mem_unit : 1;
    out.Add("Memory: ");
    out.AddNumber(info.totalram * unit / 1024 / 1024);
    out.Add("; free ");
    out.AddNumber(info.freeram * unit / 1024 / 1024);
    out.Add("\r\n");
}

void AddReport(TSafeText& out, int signal, const siginfo_t* info, const void* context, time_t now)
{
    const char* name = SignalName(signal);
    out.Add("There was an error during the execution of this program.\r\n"
            "The application might become unstable and even useless.\r\n"
            "It's recommended that you save your work and close this application.\r\n\r\n");
    // The message is written twice, after the short text and as the exception message, e.g. "Fatal
    // signal SIGSEGV (invalid memory access).".
    const auto addMessage = [&] {
        out.Add("Fatal signal ");
        out.Add(name);
        out.Add(" (");
        out.Add(SignalMeaning(signal));
        out.Add(").");
    };
    addMessage();
    out.Add("\r\n\r\n");
    AddDelimiter(out);
    out.Add("Exception log with detailed tech info. Generated on ");
    AddTime(out, now);
    out.Add(
        ".\r\nYou may send it to the application vendor, helping him to understand what had happened.\r\n");
    out.Add(gPrepared.ProgramLines);
    AddDelimiter(out);
    out.Add("Exception class: ");
    out.AddLine(name);
    out.Add("Exception message: ");
    addMessage();
    out.Add("\r\nException address: ");
    out.AddNumber(reinterpret_cast<unsigned long long>(FaultAddress(info, context)), 16, 16);
    out.Add("\r\n");
    AddDelimiter(out);
    out.Add("Main thread ID = ");
    // The process ID stands for the main thread's ID, which on Linux is the same number; the
    // faulting thread's ID comes from gettid.
    out.AddNumber(static_cast<unsigned long long>(getpid()));
    out.Add("\r\nException thread ID = ");
    out.AddNumber(static_cast<unsigned long long>(syscall(SYS_gettid)));
    out.Add("\r\n");
    AddDelimiter(out);
    out.Add("Exception stack\r\nStack list, generated ");
    AddTime(out, now);
    out.Add("\r\n");
    AddStack(out);
    AddDelimiter(out);
    // Only the memory line is read at crash time; the system and processor lines were taken at
    // installation.
    out.Add(gPrepared.SystemLines);
    AddMemoryLine(out);
    AddDelimiter(out);
}

// Makes every missing folder of `path` up to its last "/" (the log's folder, which the
// installed program only makes for its first entry). mkdir is safe in a signal handler.
void MakeFoldersOf(char* path)
{
    // Starting after the first character skips the root "/". Each later "/" is briefly replaced by
    // the terminator so that mkdir sees the prefix. Failures, such as a folder that already
    // exists, are ignored. The part after the last "/" is the file name and is never made.
    for (char* p = path + 1; *p; ++p) {
        if (*p != '/')
            continue;
        *p = '\0';
        (void)mkdir(path, 0755);
        *p = '/';
    }
}

void AppendCrashToLog(int signal, const siginfo_t* info, const void* context)
{
    const time_t now = time(nullptr);
    // The sixteen extra bytes hold "yyyy-mm-dd.log" (14 bytes) and the terminator.
    char path[sizeof gPrepared.LogPrefix + 16];
    // One byte less than the buffer, so path[Length] below always has room for the zero.
    TSafeText pathText{path, sizeof path - 1};
    pathText.Add(gPrepared.LogPrefix);
    AddDate(pathText, now);
    pathText.Add(".log");
    path[pathText.Length] = '\0';

    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && errno == ENOENT) {
        MakeFoldersOf(path);
        fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    }
    if (fd < 0)
        return;
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        close(fd);
        return;
    }
    TSafeText entry{gEntry, sizeof gEntry};
    // As in ExceptionLogEntry: the leading mark for an empty file, a separating CR LF otherwise.
    entry.Add(status.st_size == 0 ? "\xEF\xBB\xBF" : "\r\n");
    entry.AddRepeated('=', kReportColumns);
    entry.Add("\r\n= ");
    const std::size_t timeStart = entry.Length;
    AddTime(entry, now);
    // Pads the stamp ("yyyy-mm-dd hh:mm:ss", 19 characters) so that the line, with "= " and " =",
    // is kReportColumns wide.
    entry.AddRepeated(' ', kReportColumns - 4 - static_cast<int>(entry.Length - timeStart));
    entry.Add(" =\r\n");
    entry.AddRepeated('=', kReportColumns);
    entry.Add("\r\n");
    AddReport(entry, signal, info, context, now);
    // A single write with O_APPEND. If only part of the entry is written, the file is cut back to
    // its size before the write.
    const ssize_t n = write(fd, gEntry, entry.Length);
    if (n > 0 && static_cast<std::size_t>(n) != entry.Length)
        (void)ftruncate(fd, status.st_size);
    close(fd);
}

// Set by the first handler call; volatile sig_atomic_t is the type a handler may write.
volatile sig_atomic_t gCrashing = 0;

void OnFatalSignal(int signal, siginfo_t* info, void* context)
{
    // A second fault while writing the report (or in another thread) only ends the process.
    if (!gCrashing) {
        gCrashing = 1;
        AppendCrashToLog(signal, info, context);
    }
    // The handler was reset to the default on entry: the signal now ends the
    // process the usual way once this handler returns.
    raise(signal);
}

}  // namespace

void InstallFatalSignalHandlers(const QString& logFolder, const QString& executableFileName,
                                const TProgramFacts& program)
{
    const QString prefix = QDir(logFolder).filePath(executableFileName + QStringLiteral("-exception-"));
    // Built here with Qt and the heap, because the handler uses only these static copies.
    CopyText(gPrepared.LogPrefix, sizeof gPrepared.LogPrefix, QFile::encodeName(prefix));
    CopyText(gPrepared.ProgramLines, sizeof gPrepared.ProgramLines,
             QStringLiteral(" Application title: %1\r\n Application file: %2\r\n")
                 .arg(program.Title, program.File)
                 .toUtf8());
    CopyText(gPrepared.SystemLines, sizeof gPrepared.SystemLines,
             (SystemLine(ReadKernelFacts()) + QStringLiteral("\r\n") + ProcessorLine(ReadCpuInfo())
              + QStringLiteral("\r\n"))
                 .toUtf8());
    // Every call refreshes the prepared texts and this offset, so the offset is the one in force
    // at the latest call; only the first call installs the handlers.
    gPrepared.UtcOffsetSeconds = QDateTime::currentDateTime().offsetFromUtc();
    if (gInstalled)
        return;
    gInstalled = true;

    // glibc loads the unwinder on the first backtrace: not inside a handler.
    void* warmUp[1];
    backtrace(warmUp, 1);
    // An overflowing stack has no room for the handler: give it a stack of its own.
    static char alternateStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    // SA_SIGINFO passes siginfo and the register context, SA_RESETHAND restores the default action
    // on entry, and SA_ONSTACK runs the handler on the stack set by sigaltstack.
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
        sigaction(signal, &action, nullptr);
}
