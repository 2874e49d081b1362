// pictova-cli: the command-line companion of the program.
//
// Two executables share this file. pictova-cli holds the file commands, which need the codec
// only (and Qt Core for the crash log), so it starts without loading Qt's GUI and GStreamer; it hands every
// other command line (and a missing or unknown command) to pictova-cli-capture beside it, which holds all the
// commands (see tools/CMakeLists.txt).
#include "CliCommand.h"
#include "CliOptions.h"
#include "ProgramLog.h"
#include "ReplacingFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#ifdef PICTOVA_CLI_HANDS_OVER
#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif
#endif

namespace {
std::vector<const TCliCommand*>& Registry()
{
    static std::vector<const TCliCommand*> commands;
    return commands;
}

void PrintUsage()
{
    std::fprintf(stderr, "usage: pictova-cli COMMAND ...\n");
    for (const TCliCommand* c : Registry())
        std::fprintf(stderr, "  pictova-cli %s %s\n", c->Name, c->Usage);
}
#ifdef PICTOVA_CLI_HANDS_OVER
// The executable holding every command lies beside this one (the build folder) or, once
// installed, in the program's libexec folder; it takes over this process with the same
// arguments, so its exit code is the command's.
[[noreturn]] void HandOver(char** argv)
{
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        self = argv[0];
    const std::filesystem::path folder = self.parent_path();
    std::string target;
    for (const std::filesystem::path& candidate :
         {folder / PICTOVA_CLI_HANDS_OVER, folder / PICTOVA_CLI_HELPER_FROM_BIN / PICTOVA_CLI_HANDS_OVER}) {
        target = candidate.lexically_normal().string();
#ifdef _WIN32
        _execv(target.c_str(), argv);
#else
        execv(target.c_str(), argv);
#endif
        if (errno != ENOENT)
            break;
    }
    std::fprintf(stderr, "pictova-cli: cannot start %s: %s\n", target.c_str(), std::strerror(errno));
    std::exit(2);
}
#endif

}  // namespace

TCliCommand::TCliCommand(const char* name, const char* usage, TCliHandler handler, int usageExit,
                         const char* handedOverWith)
    : Name(name)
    , Usage(usage)
    , Handler(handler)
    , UsageExit(usageExit)
    , HandedOverWith(handedOverWith)
{
    Registry().push_back(this);
}

const std::vector<const TCliCommand*>& CliCommands()
{
    return Registry();
}

int main(int argc, char** argv)
{
    IgnoreFileSizeSignal();
#ifdef PICTOVA_CLI_HANDS_OVER
    bool held = false;
    for (const TCliCommand* c : Registry()) {
        if (argc < 2 || std::strcmp(c->Name, argv[1]) != 0)
            continue;
        held = true;
        if (c->HandedOverWith) {
            const size_t length = std::strlen(c->HandedOverWith);
            for (int i = 2; i < argc; ++i)
                if (std::strncmp(argv[i], c->HandedOverWith, length) == 0
                    && (argv[i][length] == '\0' || argv[i][length] == '='))
                    held = false;
        }
    }
    if (!held)
        HandOver(argv);
#endif
    // Only the executable that runs the command: a crash is logged as the program's are.
    LogFatalSignals();
    if (argc < 2) {
        PrintUsage();
        return 2;
    }
    for (const TCliCommand* c : Registry()) {
        if (std::strcmp(c->Name, argv[1]) != 0)
            continue;
        try {
            return c->Handler(std::vector<std::string>(argv + 2, argv + argc));
        } catch (const TCliUsageError& e) {
            std::fprintf(stderr, "error: %s\nusage: pictova-cli %s %s\n", e.what(), c->Name, c->Usage);
            return c->UsageExit;
        }
    }
    std::fprintf(stderr, "error: unknown command '%s'\n", argv[1]);
    PrintUsage();
    return 2;
}
