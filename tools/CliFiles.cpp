#include "CliFiles.h"

#include <cstdio>
#include <stdexcept>
#include <system_error>

void WriteFileWhole(const std::filesystem::path& Path, const std::string& Header,
                    const std::vector<uint8_t>& Body)
{
    const std::filesystem::path temp = Path.string() + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot create " + temp.string());
    const bool ok = std::fwrite(Header.data(), 1, Header.size(), f) == Header.size()
                    && std::fwrite(Body.data(), 1, Body.size(), f) == Body.size();
    std::error_code ec;
    if (std::fclose(f) != 0 || !ok) {
        std::filesystem::remove(temp, ec);
        throw std::runtime_error("cannot write " + Path.string());
    }
    std::filesystem::rename(temp, Path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        throw std::runtime_error("cannot write " + Path.string());
    }
}

void WritePpm(const std::filesystem::path& Path, int Width, int Height, const std::vector<uint8_t>& Rgb)
{
    WriteFileWhole(Path, "P6\n" + std::to_string(Width) + " " + std::to_string(Height) + "\n255\n", Rgb);
}
