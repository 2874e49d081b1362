#include "CapturedStack.h"

#include <QFileInfo>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <mutex>
#include <typeinfo>

namespace {

struct TThrowRecord {
    const void* Object = nullptr;  // the exception object, as the runtime allocated it
    const std::type_info* Type = nullptr;
    boost::stacktrace::stacktrace Frames;
    std::chrono::system_clock::time_point Taken;
    unsigned long Serial = 0;  // newest wins when an address was reused
};

// A small ring: the report is built right after the error, so the last throws
// are the ones that matter.
struct TThrowRing {
    std::mutex Lock;
    std::array<TThrowRecord, 32> Records;
    unsigned long Next = 0;
};

TThrowRing& Ring()
{
    static TThrowRing ring;
    return ring;
}

thread_local bool InThrowHook = false;

// Not inlined: the frames skipped below are this function and the hook.
__attribute__((noinline)) void RecordThrow(const void* object, const std::type_info* type)
{
    // Frames: this function, the hook; the first kept is the code that threw.
    boost::stacktrace::stacktrace frames(2, 64);
    TThrowRing& ring = Ring();
    std::lock_guard<std::mutex> guard(ring.Lock);
    TThrowRecord& record = ring.Records[ring.Next % ring.Records.size()];
    record.Object = object;
    record.Type = type;
    record.Frames = std::move(frames);
    record.Taken = std::chrono::system_clock::now();
    record.Serial = ++ring.Next;
}

using TThrowFunction = void (*)(void*, void*, void (*)(void*));

TThrowFunction RuntimeThrow()
{
    static const auto real = reinterpret_cast<TThrowFunction>(dlsym(RTLD_NEXT, "__cxa_throw"));
    return real;
}

// The exception object and its type, for the error in `error`.
void ObjectOf(const std::exception_ptr& error, const void*& object, const std::type_info*& type)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // The most derived object is the one the runtime allocated for the throw.
        object = dynamic_cast<const void*>(&e);
        type = &typeid(e);
    } catch (...) {
        object = nullptr;
        type = nullptr;
    }
}

QString ModuleFileOf(const void* address)
{
    Dl_info info{};
    if (address && dladdr(address, &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
    return QStringLiteral("?");
}

}  // namespace

// The runtime's throw entry, defined under the declaration <cxxabi.h> gives it (a C
// function, never returning): a second declaration of our own would clash with that one
// in clang and with the one GCC makes up for throw expressions.
void __cxxabiv1::__cxa_throw(void* thrownObject, std::type_info* type, void (*destroy)(void*))
{
    // A throw while recording (no memory) is thrown without its stack.
    if (!InThrowHook) {
        InThrowHook = true;
        try {
            RecordThrow(thrownObject, type);
        } catch (...) {
        }
        InThrowHook = false;
    }
    const TThrowFunction runtimeThrow = RuntimeThrow();
    // Only a program linked with a static C++ runtime has none; it cannot throw at all then.
    if (!runtimeThrow)
        std::abort();
    runtimeThrow(thrownObject, type, destroy);
    __builtin_unreachable();
}

__attribute__((noinline)) TCapturedStack CaptureStack()
{
    return {boost::stacktrace::stacktrace(1, 64), QDateTime::currentDateTime()};
}

std::optional<TCapturedStack> ThrowStackOf(const std::exception_ptr& error)
{
    if (!error)
        return std::nullopt;
    const void* object = nullptr;
    const std::type_info* type = nullptr;
    ObjectOf(error, object, type);
    TThrowRing& ring = Ring();
    std::lock_guard<std::mutex> guard(ring.Lock);
    const TThrowRecord* best = nullptr;
    for (const TThrowRecord& r : ring.Records) {
        if (r.Serial == 0 || !r.Type || !object || r.Object != object || *r.Type != *type)
            continue;
        if (!best || r.Serial > best->Serial)
            best = &r;
    }
    if (!best)
        return std::nullopt;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(best->Taken.time_since_epoch());
    return TCapturedStack{best->Frames, QDateTime::fromMSecsSinceEpoch(ms.count())};
}

QStringList StackLines(const boost::stacktrace::stacktrace& frames)
{
    QStringList lines;
    for (const boost::stacktrace::frame& f : frames) {
        const auto address = reinterpret_cast<quintptr>(f.address());
        QString function = QString::fromStdString(f.name());
        if (function.isEmpty())
            function = QStringLiteral("?");
        QString line = QStringLiteral("[%1] %2 %3")
                           .arg(address, 16, 16, QLatin1Char('0'))
                           .arg(ModuleFileOf(f.address()), function);
        const std::size_t sourceLine = f.source_line();
        if (sourceLine > 0)
            line += QStringLiteral(" (Line %1, \"%2\")")
                        .arg(sourceLine)
                        .arg(QString::fromStdString(f.source_file()));
        lines << line;
    }
    return lines;
}
