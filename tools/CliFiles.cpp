/*
 * Thin wrappers over ReplaceFileWhole; WritePpm builds the P6 header, e.g. "P6\n640 480\n255\n"
 * for 640 x 480, ahead of the RGB bytes.
 */
#include "CliFiles.h"

#include "ReplacingFile.h"

void WriteFileWhole(const std::filesystem::path& path, const std::string& header,
                    const std::vector<uint8_t>& body)
{
    ReplaceFileWhole(path.string(), header.data(), header.size(), body.data(), body.size());
}

void WritePpm(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgb)
{
    WriteFileWhole(path, "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n", rgb);
}
