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
#include <stdexcept>
#include <string>
#include <vector>

#include "CameraPipeline.h"
#include "CliCommand.h"
#include "CliFiles.h"
#include "CliOptions.h"
#include "DeviceList.h"

namespace {

using namespace std::chrono_literals;

// --source NAME=DESCRIPTION, as a line of the configuration's "Sources" section.
TCliFlag SourceFlag(TExtraSources& extra)
{
    return CliValue("--source", [&extra](const std::string& line) {
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            throw TCliUsageError("--source wants NAME=DESCRIPTION, got '" + line + "'");
        extra.emplace_back(QString::fromStdString(line.substr(0, eq)),
                           QString::fromStdString(line.substr(eq + 1)));
    });
}

int Sources(const std::vector<std::string>& args)
{
    TExtraSources extra;
    const TCliFlag flags[] = {SourceFlag(extra)};
    const std::vector<std::string> operands = ParseCliArgs(args, flags);
    if (!operands.empty())
        throw TCliUsageError("unexpected '" + operands[0] + "'");
    try {
        TDeviceList devices;
        devices.Enumerate(extra);
        if (devices.Count() == 0)
            std::printf("no capture source\n");
        for (int i = 0; i < devices.Count(); ++i) {
            const TCaptureDevice& d = devices.At(i);
            std::printf("%d\t%s\t%s%s%s\n", i, d.Name.toUtf8().constData(),
                        (d.IsExtra          ? d.Description
                         : d.Path.isEmpty() ? d.Id
                                            : d.Path)
                            .toUtf8()
                            .constData(),
                        d.Error.isEmpty() ? "" : "\terror: ", d.Error.toUtf8().constData());
        }
        return devices.Errors().isEmpty() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}

// The picture's rows without their padding, as a PPM.
void WritePicturePpm(const std::filesystem::path& path, const TCapturedPicture& pic)
{
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(pic.Width) * size_t(pic.Height) * 3);
    for (int y = 0; y < pic.Height; ++y)
        rgb.insert(rgb.end(), pic.Row(y), pic.Row(y) + size_t(pic.Width) * 3);
    WritePpm(path, pic.Width, pic.Height, rgb);
}

int Snapshot(const std::vector<std::string>& args)
{
    TExtraSources extra;
    TCliSize size{640, 480};
    int rate = 50;
    const TCliFlag flags[] = {SourceFlag(extra), CliSize("--size", size), CliInt("--rate", rate, 1, 16384)};
    const std::vector<std::string> operands = ParseCliArgs(args, flags);
    if (operands.size() != 2)
        throw TCliUsageError("want INDEX and OUT.ppm");
    try {
        char* end = nullptr;
        const long index = std::strtol(operands[0].c_str(), &end, 10);
        TDeviceList devices;
        devices.Enumerate(extra);
        if (operands[0].empty() || *end || index < 0 || index >= devices.Count())
            throw std::invalid_argument("no capture source at position '" + operands[0] + "' ("
                                        + std::to_string(devices.Count()) + " listed)");

        TCameraPipeline pipeline(devices);
        pipeline.SetRequestedFormat({size.Width, size.Height, rate});
        pipeline.SetCameraIndex(static_cast<int>(index));
        const bool got = pipeline.WaitForPicture(0, 10s);
        if (auto error = pipeline.TakeError())
            throw *error;
        TCapturedPicture picture;
        if (!got || !pipeline.CopyLatestPicture(picture))
            throw std::runtime_error("the source gave no picture within 10 seconds");
        pipeline.CloseCamera();
        WritePicturePpm(operands[1], picture);
        std::printf("%dx%d\n", picture.Width, picture.Height);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}

// Both have always ended with exit code 1 on any mistake, the arguments' included.
TCliCommand sourcesCmd("sources", "[--source NAME=DESCRIPTION]...", &Sources, 1);
TCliCommand snapshotCmd("snapshot", "[--source NAME=DESCRIPTION]... [--size WxH] [--rate N] INDEX OUT.ppm",
                        &Snapshot, 1);

}  // namespace
