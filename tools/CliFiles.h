#pragma once
// Files the commands write: each is there whole or not at all (see ReplacingFile.h).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Writes header then body to path; throws TFileWriteError "Cannot write file "PATH":
// REASON" (or "Cannot create file", "Cannot replace file") and leaves nothing behind.
void WriteFileWhole(const std::filesystem::path& path, const std::string& header,
                    const std::vector<uint8_t>& body = {});

// A binary PPM (P6, maxval 255) of width x height pixels, rgb holding red, green,
// blue for each pixel row by row.
void WritePpm(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgb);
