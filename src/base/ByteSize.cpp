/*
 * Converts between size texts and byte counts in decimal units: ParseByteSize peels an optional B
 * and a K or M suffix, checks the digits, then adds the whole and fraction parts scaled by the
 * unit; the text functions pick bytes, KB or MB by magnitude.
 */
#include "ByteSize.h"

#include "TextAndFileHelpers.h"

#include <QString>

#include <charconv>
#include <cstdio>

std::optional<int64_t> ParseByteSize(std::string_view text)
{
    int64_t unit = 1;
    std::string_view number = text;
    // The B is dropped only after K or M, so "500B" keeps it and fails as non-digits.
    if (!number.empty() && (number.back() == 'B' || number.back() == 'b') && number.size() >= 2
        && std::string_view("KkMm").find(number[number.size() - 2]) != std::string_view::npos)
        number.remove_suffix(1);
    if (!number.empty() && (number.back() == 'K' || number.back() == 'k')) {
        unit = kKiloByte;
        number.remove_suffix(1);
    } else if (!number.empty() && (number.back() == 'M' || number.back() == 'm')) {
        unit = kMegaByte;
        number.remove_suffix(1);
    }
    // Digits, and with a unit a decimal fraction: no sign, spaces or exponent.
    const size_t point = number.find('.');
    const std::string_view whole = number.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? "" : number.substr(point + 1);
    auto digits = [](std::string_view s) {
        // Fifteen digits keep the whole part under 10^15, so from_chars cannot overflow.
        return !s.empty() && s.size() <= 15 && s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!digits(whole) || (point != std::string_view::npos && (unit == 1 || !digits(fraction))))
        return std::nullopt;
    int64_t units = 0;
    std::from_chars(whole.data(), whole.data() + whole.size(), units);
    // Comparing against the limit divided by the unit keeps this check itself from overflowing.
    if (units > kMaxByteSize / unit)
        return std::nullopt;
    int64_t bytes = units * unit;
    int64_t scale = unit;
    // Each fraction digit weighs a tenth of the previous one: "1.5M" adds 5 * 100000 to 1000000,
    // giving 1500000; "1.0005K" reaches scale 0 at the 5 and fails.
    for (const char c : fraction) {
        scale /= 10;
        if (scale == 0 && c != '0')
            return std::nullopt;  // a fraction of a byte
        bytes += (c - '0') * scale;
    }
    if (bytes < kMinByteSize || bytes > kMaxByteSize)
        return std::nullopt;
    return bytes;
}

std::string ByteSizeText(int64_t bytes)
{
    char text[32];
    if (bytes < kKiloByte)
        std::snprintf(text, sizeof text, "%lld bytes", static_cast<long long>(bytes));
    else if (bytes < kMegaByte)
        std::snprintf(text, sizeof text, "%.1f KB", double(bytes) / double(kKiloByte));
    else
        std::snprintf(text, sizeof text, "%.2f MB", double(bytes) / double(kMegaByte));
    return text;
}

QString LocalByteSizeText(int64_t bytes)
{
    return QString::fromStdString(ByteSizeText(bytes)).replace(QLatin1Char('.'), DecimalSeparator());
}
