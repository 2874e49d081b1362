#pragma once
// The flags of pictova-cli's sub-commands. Each command lists its flags in a small table and
// one parser applies them, so every command reads flags, values and mistakes the same way:
//
//   TAnimationOptions options;
//   TCliSize size;
//   const TCliFlag flags[] = {CliSwitch("--loop", options.Loop), CliPositive("--fps", options.Fps),
//                             CliSize("--size", size)};
//   std::vector<std::string> operands = ParseCliArgs(args, flags);
//
// A mistake is thrown as TCliUsageError; main prints it as "error: ..." followed by the
// command's usage line and exits with the command's usage exit code.
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

struct TCliUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct TCliFlag {
    const char* Name;  // "--fps"
    bool TakesValue;   // the next argument is the flag's value, whatever it looks like
    // Called for each use of the flag, in command-line order, with its value (empty for a
    // switch); throws TCliUsageError for a bad value.
    std::function<void(const std::string& value)> Apply;
    // A switch that may carry a value after '=' ("--optimize=8"); Apply gets "" without one.
    bool ValueAfterEquals = false;
};

// Applies the flags found in args and returns the other arguments (operands) in order. An
// argument starting with '-' is a flag, except "-" alone; after "--" every argument is an
// operand. Unknown flags and missing values are usage errors.
std::vector<std::string> ParseCliArgs(const std::vector<std::string>& args, std::span<const TCliFlag> flags);

// Sizes on the command line, of a picture, a capture or an animation: "WxH" (or "WXH") in
// decimal digits, each side from 1 to 65535 (the largest a GIF's logical screen holds), and
// at most 16 megapixels in all, the most the program composes again (ComposeLimits.h).
struct TCliSize {
    int Width = 0;
    int Height = 0;
};
constexpr int kCliMaxSide = 65535;

TCliSize ParseCliSize(const std::string& flag, const std::string& text);
// A finite number above 0.
double ParseCliPositive(const std::string& flag, const std::string& text);
// A whole number in decimal digits from lo to hi (lo at least 0).
int ParseCliInt(const std::string& flag, const std::string& text, int lo, int hi);

// Table entries for the common cases.
TCliFlag CliSwitch(const char* name, bool& target, bool value = true);
TCliFlag CliValue(const char* name, std::function<void(const std::string& value)> apply);
TCliFlag CliSize(const char* name, TCliSize& target);
TCliFlag CliPositive(const char* name, double& target);
// A frame rate: above 0 and at most kCliMaxFps.
inline constexpr double kCliMaxFps = 100;
TCliFlag CliFps(const char* name, double& target);
TCliFlag CliInt(const char* name, int& target, int lo, int hi);
// A file size: bytes, or with K (1000 bytes) or M (1000000 bytes), e.g. "2M", "1.5M", "800K".
TCliFlag CliByteSize(const char* name, int64_t& target);
// "--name" sets on; "--name=N" sets on and target to N (lo..hi).
TCliFlag CliSwitchInt(const char* name, bool& on, int& target, int lo, int hi);
