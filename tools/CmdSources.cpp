// pictova-cli sources / snapshot: the capture sources as the program sees them, and one
// picture taken from one of them, without any window.
//
//   pictova-cli sources [--source NAME=DESCRIPTION]...
//   pictova-cli snapshot [--source NAME=DESCRIPTION]... [--size WxH] [--rate N] INDEX OUT.ppm
//
// --source adds a configured source (as a line of the configuration's "Sources" section);
// sources follow the cameras in the order given. `sources` prints one line per position and
// exits with 1 when a configured source is faulty. `snapshot` writes the first picture of the
// source at INDEX as a binary PPM (temporary file, then rename); on any error it leaves
// nothing at OUT and exits with 1.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "CameraPipeline.h"
#include "CliCommand.h"
#include "DeviceList.h"

namespace {

using namespace std::chrono_literals;

struct TSourceArgs {
    TExtraSources Extra;
    std::vector<std::string> Rest;
    int Width = 640, Height = 480, Rate = 50;
};

int ParsePositive(const std::string& text, const char* what)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || value <= 0 || value > 16384)
        throw std::invalid_argument(std::string("bad ") + what + " '" + text + "'");
    return static_cast<int>(value);
}

TSourceArgs ParseArgs(const std::vector<std::string>& args)
{
    TSourceArgs result;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--source" && hasValue) {
            const std::string line = args[++i];
            const auto eq = line.find('=');
            if (eq == std::string::npos)
                throw std::invalid_argument("--source wants NAME=DESCRIPTION, got '" + line + "'");
            result.Extra.emplace_back(QString::fromStdString(line.substr(0, eq)),
                                      QString::fromStdString(line.substr(eq + 1)));
        } else if (a == "--size" && hasValue) {
            const std::string size = args[++i];
            const auto x = size.find_first_of("xX");
            if (x == std::string::npos)
                throw std::invalid_argument("bad size '" + size + "'");
            result.Width = ParsePositive(size.substr(0, x), "width");
            result.Height = ParsePositive(size.substr(x + 1), "height");
        } else if (a == "--rate" && hasValue) {
            result.Rate = ParsePositive(args[++i], "rate");
        } else if (a.rfind("--", 0) == 0) {
            throw std::invalid_argument("unknown or incomplete option '" + a + "'");
        } else {
            result.Rest.push_back(a);
        }
    }
    return result;
}

int Sources(const std::vector<std::string>& args)
{
    try {
        const TSourceArgs parsed = ParseArgs(args);
        if (!parsed.Rest.empty())
            throw std::invalid_argument("unexpected '" + parsed.Rest[0] + "'");
        TDeviceList devices;
        devices.Enumerate(parsed.Extra);
        if (devices.Count() == 0)
            std::printf("no capture source\n");
        for (int i = 0; i < devices.Count(); ++i) {
            const TCaptureDevice& d = devices.At(i);
            std::printf("%d\t%s\t%s%s%s\n", i, d.Name.toUtf8().constData(),
                        (d.IsExtra ? d.Description : d.Path).toUtf8().constData(),
                        d.Error.isEmpty() ? "" : "\terror: ", d.Error.toUtf8().constData());
        }
        return devices.Errors().isEmpty() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}

void WritePpm(const std::filesystem::path& path, const TCapturedPicture& pic)
{
    const std::filesystem::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << "P6\n" << pic.Width << ' ' << pic.Height << "\n255\n";
        for (int y = 0; y < pic.Height; ++y)
            out.write(reinterpret_cast<const char*>(pic.Row(y)), static_cast<std::streamsize>(pic.Width) * 3);
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            throw std::runtime_error("cannot write '" + path.string() + "'");
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        throw std::runtime_error("cannot write '" + path.string() + "'");
    }
}

int Snapshot(const std::vector<std::string>& args)
{
    try {
        const TSourceArgs parsed = ParseArgs(args);
        if (parsed.Rest.size() != 2)
            throw std::invalid_argument("want INDEX and OUT.ppm");
        char* end = nullptr;
        const long index = std::strtol(parsed.Rest[0].c_str(), &end, 10);
        TDeviceList devices;
        devices.Enumerate(parsed.Extra);
        if (parsed.Rest[0].empty() || *end || index < 0 || index >= devices.Count())
            throw std::invalid_argument("no capture source at position '" + parsed.Rest[0] + "' ("
                                        + std::to_string(devices.Count()) + " listed)");

        TCameraPipeline pipeline(devices);
        pipeline.SetRequestedFormat({parsed.Width, parsed.Height, parsed.Rate});
        pipeline.SetCameraIndex(static_cast<int>(index));
        const bool got = pipeline.WaitForPicture(0, 10s);
        if (auto error = pipeline.TakeError())
            throw *error;
        TCapturedPicture picture;
        if (!got || !pipeline.CopyLatestPicture(picture))
            throw std::runtime_error("the source gave no picture within 10 seconds");
        pipeline.CloseCamera();
        WritePpm(parsed.Rest[1], picture);
        std::printf("%dx%d\n", picture.Width, picture.Height);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}

TCliCommand sourcesCmd("sources", "[--source NAME=DESCRIPTION]...", &Sources);
TCliCommand snapshotCmd("snapshot", "[--source NAME=DESCRIPTION]... [--size WxH] [--rate N] INDEX OUT.ppm",
                        &Snapshot);

}  // namespace

