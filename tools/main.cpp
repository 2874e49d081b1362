// pictova-cli: the command-line companion of the program.
#include "CliCommand.h"
#include "CliOptions.h"

#include <cstdio>
#include <cstring>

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
}  // namespace

TCliCommand::TCliCommand(const char* name, const char* usage, TCliHandler handler, int usageExit)
    : Name(name)
    , Usage(usage)
    , Handler(handler)
    , UsageExit(usageExit)
{
    Registry().push_back(this);
}

const std::vector<const TCliCommand*>& CliCommands()
{
    return Registry();
}

int main(int argc, char** argv)
{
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
