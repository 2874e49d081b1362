#pragma once
// Sub-commands of pictova-cli register themselves with a static TCliCommand.
#include <string>
#include <vector>

using TCliHandler = int (*)(const std::vector<std::string>& args);

struct TCliCommand {
    TCliCommand(const char* name, const char* usage, TCliHandler handler);
    const char* Name;
    const char* Usage;
    TCliHandler Handler;
};

const std::vector<const TCliCommand*>& CliCommands();
