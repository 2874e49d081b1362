#include "CliFiles.h"

#include "ReplacingFile.h"

void WriteFileWhole(const std::filesystem::path& Path, const std::string& Header,
                    const std::vector<uint8_t>& Body)
{
    ReplaceFileWhole(Path.string(), Header.data(), Header.size(), Body.data(), Body.size());
}

void WritePpm(const std::filesystem::path& Path, int Width, int Height, const std::vector<uint8_t>& Rgb)
{
    WriteFileWhole(Path, "P6\n" + std::to_string(Width) + " " + std::to_string(Height) + "\n255\n", Rgb);
}
