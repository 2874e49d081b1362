#pragma once
// Sub-commands of pictova-cli register themselves with a static TCliCommand. A handler
// that throws TCliUsageError (see CliOptions.h) gets "error: ..." and its usage line
// printed, and the command exits with UsageExit.
#include <string>
#include <vector>

using TCliHandler = int (*)(const std::vector<std::string>& args);

struct TCliCommand {
    TCliCommand(const char* name, const char* usage, TCliHandler handler, int usageExit = 2,
                const char* handedOverWith = nullptr);
    const char* Name;
    const char* Usage;
    TCliHandler Handler;
    int UsageExit;
    // An option whose work needs what only the executable holding every command has: the file
    // commands' executable hands a command line with it over (see main.cpp).
    const char* HandedOverWith;
};

const std::vector<const TCliCommand*>& CliCommands();
