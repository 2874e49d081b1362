/*
 * Parses sub-command arguments against a table of TCliFlag entries and builds those entries.
 * ParseCliArgs walks the arguments once and calls each flag's Apply as it meets it, so a later use
 * of a flag overwrites an earlier one. The first bad value throws TCliUsageError and stops
 * parsing. The Cli* helpers capture the caller's variables by reference, so the table must not
 * outlive them.
 */
#include "CliOptions.h"

#include "ByteSize.h"
#include "ComposeLimits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {

// Decimal digits only: no sign, no spaces, no "0x". Values that do not fit an int fail.
bool ParseDigits(std::string_view text, int& value)
{
    // The digit check refuses what from_chars would take, such as a leading '-'. from_chars then
    // fails on overflow, e.g. "99999999999" gives result_out_of_range.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::vector<std::string> ParseCliArgs(const std::vector<std::string>& args, std::span<const TCliFlag> flags)
{
    std::vector<std::string> operands;
    bool flagsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-", an empty string and anything after "--" are operands.
        if (flagsEnded || arg.size() < 2 || arg[0] != '-') {
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            flagsEnded = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        // Flags with ValueAfterEquals match on the part before '=': "--optimize=8" applies "8",
        // and "--optimize=" applies an empty value, the same as the bare switch.
        const auto withValue = std::find_if(flags.begin(), flags.end(), [&](const TCliFlag& f) {
            return f.ValueAfterEquals && equals != std::string::npos && arg.compare(0, equals, f.Name) == 0;
        });
        if (withValue != flags.end()) {
            withValue->Apply(arg.substr(equals + 1));
            continue;
        }
        // Other flags need an exact name match, so "--fps=30" is an unknown option.
        const auto flag =
            std::find_if(flags.begin(), flags.end(), [&](const TCliFlag& f) { return arg == f.Name; });
        if (flag == flags.end())
            throw TCliUsageError("unknown option " + arg);
        if (!flag->TakesValue) {
            flag->Apply({});
        } else if (i + 1 < args.size()) {
            // The next argument is the value even when it starts with '-', e.g. "--fps -1" hands
            // "-1" to the parser, which rejects it.
            flag->Apply(args[++i]);
        } else {
            throw TCliUsageError(arg + " needs a value");
        }
    }
    return operands;
}

TCliSize ParseCliSize(const std::string& flag, const std::string& text)
{
    // Splits at the first x or X: "640x480" gives 640 and 480, while "640x" or "x480" fails
    // because ParseDigits refuses an empty side.
    const std::size_t x = text.find_first_of("xX");
    TCliSize size;
    if (x == std::string::npos || !ParseDigits(std::string_view(text).substr(0, x), size.Width)
        || !ParseDigits(std::string_view(text).substr(x + 1), size.Height) || size.Width < 1
        || size.Width > kCliMaxSide || size.Height < 1 || size.Height > kCliMaxSide)
        throw TCliUsageError(flag + " takes WxH, width and height each from 1 to "
                             + std::to_string(kCliMaxSide) + ", got '" + text + "'");
    // Both sides can be in range and the total still too large, e.g. 65535x65535 passes the side
    // check but fails here.
    if (!FrameSizeFits(size.Width, size.Height))
        throw TCliUsageError(flag + " " + text + " is too large: " + kFrameSizeRule);
    return size;
}

double ParseCliPositive(const std::string& flag, const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod takes leading spaces, exponents, "inf" and "nan". These checks reject empty text,
    // trailing characters, zero, negatives, NaN (because !(NaN > 0)) and infinity.
    if (text.empty() || *end != '\0' || !(value > 0) || !std::isfinite(value))
        throw TCliUsageError(flag + " takes a number above 0, got '" + text + "'");
    return value;
}

int ParseCliInt(const std::string& flag, const std::string& text, int lo, int hi)
{
    int value = 0;
    if (!ParseDigits(text, value) || value < lo || value > hi)
        throw TCliUsageError(flag + " takes a whole number from " + std::to_string(lo) + " to "
                             + std::to_string(hi) + ", got '" + text + "'");
    return value;
}

TCliFlag CliSwitch(const char* name, bool& target, bool value)
{
    return {name, false, [&target, value](const std::string&) { target = value; }};
}

TCliFlag CliValue(const char* name, std::function<void(const std::string& value)> apply)
{
    return {name, true, std::move(apply)};
}

TCliFlag CliSize(const char* name, TCliSize& target)
{
    return CliValue(name, [name, &target](const std::string& v) { target = ParseCliSize(name, v); });
}

TCliFlag CliPositive(const char* name, double& target)
{
    return CliValue(name, [name, &target](const std::string& v) { target = ParseCliPositive(name, v); });
}

TCliFlag CliFps(const char* name, double& target)
{
    return CliValue(name, [name, &target](const std::string& v) {
        target = ParseCliPositive(name, v);
        // A GIF counts a frame's delay in hundredths of a second: above 100 frames a second
        // the delay would be 0, which viewers play at a speed of their own choosing.
        if (target > kCliMaxFps)
            throw TCliUsageError(std::string(name)
                                 + " takes at most 100 frames per second (a GIF's delays are "
                                   "hundredths of a second), got '"
                                 + v + "'");
    });
}

TCliFlag CliInt(const char* name, int& target, int lo, int hi)
{
    return CliValue(name, [=, &target](const std::string& v) { target = ParseCliInt(name, v, lo, hi); });
}

TCliFlag CliByteSize(const char* name, int64_t& target)
{
    return CliValue(name, [name, &target](const std::string& v) {
        const std::optional<int64_t> bytes = ParseByteSize(v);
        if (!bytes)
            throw TCliUsageError(std::string(name)
                                 + " takes a size in bytes, or with K (1000 bytes) or M (1000000 "
                                   "bytes), from "
                                 + std::to_string(kMinByteSize) + " bytes to 1000000M, got '" + v + "'");
        target = *bytes;
    });
}

TCliFlag CliSwitchInt(const char* name, bool& on, int& target, int lo, int hi)
{
    // The trailing true sets ValueAfterEquals, so "--name" and "--name=N" both match, but in
    // "--name N" the N becomes an operand.
    return {name, false,
            [=, &on, &target](const std::string& v) {
                on = true;
                // An empty value, from the bare switch or from "--name=", leaves target as it was.
                if (!v.empty())
                    target = ParseCliInt(name, v, lo, hi);
            },
            true};
}
