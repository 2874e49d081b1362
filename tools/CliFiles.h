#pragma once
// Files the commands write: each is there whole or not at all (see ReplacingFile.h).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Writes Header then Body to Path; throws TFileWriteError "Cannot write file "PATH":
// REASON" (or "Cannot create file", "Cannot replace file") and leaves nothing behind.
void WriteFileWhole(const std::filesystem::path& Path, const std::string& Header,
                    const std::vector<uint8_t>& Body = {});

// A binary PPM (P6, maxval 255) of Width x Height pixels, Rgb holding red, green,
// blue for each pixel row by row.
void WritePpm(const std::filesystem::path& Path, int Width, int Height, const std::vector<uint8_t>& Rgb);
