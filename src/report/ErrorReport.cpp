/*
 * Turns a caught error into TErrorFacts and lays the facts out as report text. DescribeError finds
 * the error's class by rethrowing it, then attaches the throw stack that CapturedStack.cpp
 * recorded. DescribeThreadError adds the facts of the thread the error came from. ReportHead and
 * ReportRest each return lines joined by CR LF, the rest built from a TReportEnvironment that
 * GatherEnvironment fills on the main thread. ReportText puts the short text in front of such
 * details.
 */
#include "ErrorReport.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// __cxa_demangle returns a malloc'd buffer, which the unique_ptr frees with std::free. On a
// nonzero status the mangled name is shown unchanged, and a null name gives "unknown".
QString Demangled(const char* name)
{
    if (!name)
        return QStringLiteral("unknown");
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                 std::free);
    return QString::fromLatin1(status == 0 && plain ? plain.get() : name);
}

QString WithFinalDot(const QString& text)
{
    return text.endsWith(u'.') ? text : text + u'.';
}

// Each block: its lines, then a delimiter.
void AddBlock(QStringList& lines, const QStringList& block)
{
    lines << block << ReportDelimiter();
}

QStringList StackBlock(const QString& heading, const TCapturedStack& stack)
{
    // The second line carries the time the stack was taken, not the time of the report.
    QStringList block{heading, QStringLiteral("Stack list, generated %1").arg(ReportTime(stack.Taken))};
    block << StackLines(stack.Frames);
    return block;
}

QString JoinLines(const QStringList& lines)
{
    // Every line ends in CR LF, the last one included, so a head and a rest can be put together
    // directly.
    return lines.join(kCrLf) + kCrLf;
}

}  // namespace

TErrorFacts DescribeError(const std::exception_ptr& error)
{
    TErrorFacts facts;
    // The main thread's ID is the default, so even a null error gets one; DescribeThreadError
    // overwrites it.
    facts.ThreadId = MainThreadId();
    if (!error)
        return facts;
    // Rethrowing is the only way to reach the object behind an exception_ptr. The two handlers
    // split errors derived from std::exception from all others.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        facts.IsStdException = true;
        facts.ClassName = Demangled(typeid(e).name());
        facts.Message = QString::fromUtf8(e.what());
    } catch (...) {
        // Inside the catch-all handler the runtime still knows the type of the current exception,
        // so an error without a std::exception base still gets a class name.
        const std::type_info* type = abi::__cxa_current_exception_type();
        facts.ClassName = Demangled(type ? type->name() : nullptr);
    }
    facts.ThrowStack = ThrowStackOf(error);
    // RecordThrow skips its own frame and the hook's, so frame 0 is the code that threw. Without a
    // recorded stack, Address stays null.
    if (facts.ThrowStack && !facts.ThrowStack->Frames.empty())
        facts.Address = facts.ThrowStack->Frames[0].address();
    return facts;
}

TErrorFacts DescribeThreadError(const TThreadError& error)
{
    TErrorFacts facts = DescribeError(error.Error);
    // FromThread makes ReportHead print the thread description in place of the exception address.
    facts.FromThread = true;
    facts.ThreadDescription = error.Description();
    facts.ThreadId = error.ThreadId;
    return facts;
}

QString ReportDelimiter()
{
    return QString(kReportColumns, u'-');
}

QString ShortText(const TErrorFacts& error)
{
    return QStringLiteral("There was an error during the execution of this program.\r\n"
                          "The application might become unstable and even useless.\r\n"
                          "It's recommended that you save your work and close this application.\r\n\r\n")
           + ErrorMessageText(error);
}

QString ErrorMessageText(const TErrorFacts& error)
{
    // A non-std error has no message, so its class name stands in for it.
    return error.IsStdException ? WithCrLf(WithFinalDot(error.Message)) : error.ClassName;
}

QString ReportHead(const TErrorFacts& error, const TProgramFacts& program, const QDateTime& now)
{
    QStringList lines{ReportDelimiter()};
    lines << QStringLiteral("Exception log with detailed tech info. Generated on %1.").arg(ReportTime(now))
          << QStringLiteral("You may send it to the application vendor, helping him to understand what had "
                            "happened.")
          << QStringLiteral(" Application title: %1").arg(program.Title)
          << QStringLiteral(" Application file: %1").arg(program.File) << ReportDelimiter();
    lines << QStringLiteral("Exception class: %1").arg(error.ClassName);
    if (error.IsStdException)
        lines << QStringLiteral("Exception message: %1").arg(WithCrLf(WithFinalDot(error.Message)));
    // A thread error shows its description. Any other error shows the throw address as 16
    // upper-case hex digits, zero-padded: 0x4011a0 prints as 00000000004011A0.
    if (error.FromThread)
        lines << QStringLiteral("Thread: %1").arg(error.ThreadDescription);
    else
        lines << QStringLiteral("Exception address: %1")
                     .arg(QString::number(reinterpret_cast<quintptr>(error.Address), 16)
                              .toUpper()
                              .rightJustified(16, u'0'));
    lines << ReportDelimiter();
    return JoinLines(lines);
}

QString ReportRest(const TErrorFacts& error, const TReportEnvironment& environment)
{
    QStringList lines;
    // The thread ID block is always written. The stack, modules and focus blocks are written only
    // when there are facts for them.
    AddBlock(lines, {QStringLiteral("Main thread ID = %1").arg(environment.MainThreadId),
                     QStringLiteral("Exception thread ID = %1").arg(error.ThreadId)});
    if (error.ThrowStack)
        AddBlock(lines, StackBlock(QStringLiteral("Exception stack"), *error.ThrowStack));
    if (environment.MainStack)
        AddBlock(lines, StackBlock(QStringLiteral("Call stack for main thread"), *environment.MainStack));
    QStringList system;
    for (const QString& line : {environment.System, environment.Processor, environment.Memory})
        if (!line.isEmpty())
            system << line;
    if (environment.Display)
        system << DisplayLine(*environment.Display);
    // The system block is added even when all its lines are empty, which leaves only its
    // delimiter.
    AddBlock(lines, system);
    if (!environment.Modules.isEmpty())
        AddBlock(lines, environment.Modules);
    if (!environment.FocusChain.isEmpty())
        AddBlock(lines, QStringList{QStringLiteral("Active Controls hierarchy:")} + environment.FocusChain);
    return JoinLines(lines);
}

TReportEnvironment GatherEnvironment(const TProgramFacts& program, std::optional<TDisplayFacts> display,
                                     const QStringList& focusChain)
{
    TReportEnvironment environment;
    environment.MainThreadId = MainThreadId();
    // CaptureStack skips only its own frame, so the main stack begins at GatherEnvironment.
    environment.MainStack = CaptureStack();
    environment.System = SystemLine(ReadKernelFacts());
    environment.Processor = ProcessorLine(ReadCpuInfo());
    environment.Memory = ReadMemoryLine();
    environment.Display = display;
    environment.Modules = LoadedModuleLines(program.File, program.VersionText);
    environment.FocusChain = focusChain;
    return environment;
}

QString ReportText(const QString& shortText, const QString& details)
{
    QString text = shortText;
    // One CR LF closes the short text and a second one leaves an empty line: "Abc." becomes
    // "Abc.\r\n\r\n" followed by the details.
    if (!text.endsWith(kCrLf))
        text += kCrLf;
    return text + kCrLf + details;
}
