#pragma once
// Files the commands write: each is there whole or not at all (a temporary file
// beside it, renamed over it once complete).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Writes Header then Body to Path; throws std::runtime_error "cannot write <path>"
// and leaves no temporary file when that fails.
void WriteFileWhole(const std::filesystem::path& Path, const std::string& Header,
                    const std::vector<uint8_t>& Body = {});

// A binary PPM (P6, maxval 255) of Width x Height pixels, Rgb holding red, green,
// blue for each pixel row by row.
void WritePpm(const std::filesystem::path& Path, int Width, int Height, const std::vector<uint8_t>& Rgb);
