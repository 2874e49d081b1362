#pragma once
// File sizes as people write them: "2000000", "800K", "1.5M".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Sizes are counted in decimal units: K = 1000 bytes, M = 1000000 bytes, so a file kept under
// "8M" is under 8 MB and under 8 MiB alike.
inline constexpr int64_t kKiloByte = 1000;
inline constexpr int64_t kMegaByte = 1000 * 1000;
// Below this no animation fits (a header and one frame); above it the limit means nothing.
inline constexpr int64_t kMinByteSize = 100;
inline constexpr int64_t kMaxByteSize = int64_t(1000) * kMegaByte * 1000;  // 1 TB

// "2000000", "500K", "1.5M" (K and M in either case, an optional B after them): bytes.
// Nothing for any other text, a fraction of a byte, or a size outside kMinByteSize..kMaxByteSize.
std::optional<int64_t> ParseByteSize(std::string_view text);
// "850 bytes", "12.3 KB", "1.91 MB" (decimal units, as ParseByteSize reads them).
std::string ByteSizeText(int64_t bytes);
// ByteSizeText with the user's decimal separator, for the windows.
class QString;
QString LocalByteSizeText(int64_t bytes);
