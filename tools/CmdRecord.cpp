// pictova-cli record: records from a camera or a source description into an animated GIF
// with the program's own recording thread, without a window.
#include "ByteSize.h"
#include "CliCommand.h"
#include "CliOptions.h"

#include "CameraPipeline.h"
#include "DeviceList.h"
#include "DeviceWatcher.h"
#include "FrameOptimizer.h"
#include "RecordTarget.h"
#include "RecordingThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <string>

namespace {

std::atomic<bool> GInterrupted{false};

// The longest recording asked by time; more would overflow the clock's deadline.
constexpr int kMaxRecordSeconds = 365 * 24 * 3600;

extern "C" void OnInterrupt(int)
{
    GInterrupted = true;
}

// The command's main thread plays the role of the window: it runs the thread's
// synchronous calls, watches the clock and Ctrl+C, and owns the camera.
class TCliRecordHost : public IRecordHost {
public:
    // With a duration, the recording holds the pictures taken inside it: it stops when
    // the next picture would be due at or after the end.
    TCliRecordHost(TCameraPipeline& camera, double seconds, std::int32_t intervalMs)
        : FCamera(camera)
        , FSeconds(seconds)
        , FIntervalMs(intervalMs)
    {
    }

    void Synchronize(const std::function<void()>& fn) override
    {
        std::unique_lock<std::mutex> lock(FLock);
        bool done = false;
        std::exception_ptr error;
        FQueue.push_back([&] {
            try {
                fn();
            } catch (...) {
                error = std::current_exception();
            }
            done = true;
        });
        FWake.notify_all();
        FWake.wait(lock, [&] { return done; });
        if (error)
            std::rethrow_exception(error);
    }

    // Runs the thread's calls until its final stage has run. Stops the recording after
    // `seconds` (when positive), on Ctrl+C, or when the camera fails, waking the recorder
    // from its wait between frames so that it ends at once.
    void Run(double seconds, TRecordingThread& recorder)
    {
        const auto start = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(FLock);
        while (!FFinished) {
            // Wake for the thread's calls, for the end of the time asked, and now and then to
            // look at Ctrl+C and the camera.
            auto wake = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
            if (seconds > 0 && !FStop) {
                auto end = start
                           + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(seconds));
                if (end < wake)
                    wake = end;
            }
            FWake.wait_until(lock, wake, [&] { return !FQueue.empty(); });
            while (!FQueue.empty()) {
                auto call = std::move(FQueue.front());
                FQueue.pop_front();
                call();
                FWake.notify_all();
            }
            if (!FStop) {
                if (GInterrupted) {
                    std::fprintf(stderr, "interrupted: stopping, the file is still written\n");
                    FStop = true;
                } else if (seconds > 0
                           && std::chrono::steady_clock::now() - start
                                  >= std::chrono::duration<double>(seconds)) {
                    FStop = true;
                }
                // A stopped camera is the thread's to notice (it ends at the camera's last
                // picture and says so): only cut its wait short.
                if (FStop || NoteCameraStop())
                    recorder.RequestStop();
            }
        }
    }

    // The camera ended, failed or was unplugged: said once, and the recording ends.
    bool NoteCameraStop()
    {
        if (!FCameraError.empty())
            return true;
        if (!FCamera.SourceStopped())
            return false;
        auto err = FCamera.TakeError();
        FCameraError = err ? err->what() : "The camera stopped";
        std::fprintf(stderr, "error: camera: %s\n", FCameraError.c_str());
        return true;
    }
    bool CameraStopped(QString& reason) override
    {
        if (!NoteCameraStop())
            return false;
        reason = QString::fromStdString(FCameraError);
        return true;
    }
    bool GetPicture(TCapturedPicture& picture) override
    {
        if (!FFirstShot)
            FFirstShot = std::chrono::steady_clock::now();
        TCapturedPicture latest;
        if (!FCamera.CopyLatestPicture(latest) || latest.IsEmpty())
            return false;
        picture = std::move(latest);
        return true;
    }
    void ReadRequests(bool& pause, bool& stop) override
    {
        pause = false;
        if (!FStop && FSeconds > 0 && FFirstShot) {
            // Measured on the clock, so a recording that falls behind holds fewer frames.
            const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(FIntervalMs);
            if (next >= *FFirstShot
                            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                std::chrono::duration<double>(FSeconds)))
                FStop = true;
        }
        stop = FStop;
    }
    void PausePreview() override
    {
        try {
            FCamera.Stop();
        } catch (const std::exception&) {
            // The frames are taken already; a camera that will not stop does not matter now.
        }
    }
    void UpdateStatus(const QString& caption) override
    {
        std::printf("%s\n", caption.toLocal8Bit().constData());
        std::fflush(stdout);
    }
    void SetProgressMax(int) override {}
    void SetProgressPos(int) override {}
    void ShowProgress(bool) override {}
    // Nobody to ask: the take goes to a new file in the temporary folder, once.
    QString SaveElsewhere(const QString& failedFile, const QString& error) override
    {
        (void)failedFile;
        std::fprintf(stderr, "error: %s\n", error.toLocal8Bit().constData());
        if (!FFallback.isEmpty())
            return {};
        QTemporaryFile spare(QDir::tempPath() + QStringLiteral("/pictova-take-XXXXXX.gif"));
        spare.setAutoRemove(false);
        if (!spare.open())
            return {};
        FFallback = spare.fileName();
        return FFallback;
    }
    void FinalStage(const TRecordResult& result) override
    {
        Result = result;
        FFinished = true;
    }

    TRecordResult Result;
    std::string FCameraError;
    QString FFallback;  // where the take went when the file asked for could not be written

private:
    TCameraPipeline& FCamera;
    std::mutex FLock;
    std::condition_variable FWake;
    std::deque<std::function<void()>> FQueue;
    bool FFinished = false;
    bool FStop = false;
    double FSeconds;
    std::int32_t FIntervalMs;
    std::optional<std::chrono::steady_clock::time_point> FFirstShot;
};

int CmdRecord(const std::vector<std::string>& args)
{
    TRecordOptions opt;
    opt.Animation.Loop = false;
    opt.FrameLimit = -1;
    int device = 0;
    std::optional<std::string> source;
    double seconds = 0;
    TCliSize capture{640, 480};
    auto setSize = [&](const std::string& v) {
        const TCliSize size = ParseCliSize("--size", v);
        opt.Resize = true;
        opt.ResizeWidth = size.Width;
        opt.ResizeHeight = size.Height;
    };
    const TCliFlag flags[] = {
        CliInt("--device", device, 0, 1000000),
        CliValue("--source", [&](const std::string& v) { source = v; }),
        CliFps("--fps", opt.Animation.Fps),
        CliInt("--frames", opt.FrameLimit, 1, std::numeric_limits<int>::max()),
        CliValue("--seconds",
                 [&](const std::string& v) {
                     seconds = ParseCliPositive("--seconds", v);
                     if (seconds > kMaxRecordSeconds)
                         throw TCliUsageError("--seconds takes at most " + std::to_string(kMaxRecordSeconds)
                                              + " (a year), got '" + v + "'");
                 }),
        CliSize("--capture", capture),
        CliValue("--size", setSize),
        CliSwitch("--loop", opt.Animation.Loop),
        CliSwitch("--reversal", opt.Animation.Reversal),
        CliSwitch("--hq", opt.Animation.HighQuality),
        CliSwitch("--no-lzw", opt.Animation.UseLZW, false),
        CliSwitch("--sequential", opt.Animation.Parallel, false),
        CliSwitch("--encode-at-stop", opt.EncodeWhileRecording, false),
        CliSwitchInt("--optimize", opt.Animation.OptimizeForSize, opt.Animation.OptimizeTolerance, 0,
                     kMaxOptimizeTolerance),
        CliSwitch("--best-colors", opt.Animation.BestColors),
        CliByteSize("--max-size", opt.MaxBytes),
        TCliFlag{"--dither", false,
                 [&](const std::string&) { opt.Animation.BestColorsDither = TDitherMethod::FloydSteinberg; }},
    };
    const std::vector<std::string> files = ParseCliArgs(args, flags);
    if (files.empty())
        throw TCliUsageError("no output file");
    if (files.size() > 1)
        throw TCliUsageError("only one output file");
    // Dithering belongs to the best-colour reduction: without it the flag would do nothing.
    if (opt.Animation.BestColorsDither != TDitherMethod::Nearest && !opt.Animation.BestColors)
        throw TCliUsageError("--dither needs --best-colors");
    const std::string& out = files.front();
    opt.FileName = QString::fromLocal8Bit(out.c_str());
    opt.SrcWidth = capture.Width;
    opt.SrcHeight = capture.Height;
    // Before the camera starts: a take is never made for a file that cannot be written.
    if (const QString problem = CheckRecordTarget(opt.FileName, TMakeFolder::LastLevel); !problem.isEmpty()) {
        std::fprintf(stderr, "error: cannot write %s: %s\n", out.c_str(), problem.toLocal8Bit().constData());
        return 1;
    }

    try {
        TDeviceList devices;
        TExtraSources extra;
        if (source)
            extra.emplace_back(QStringLiteral("source"), QString::fromLocal8Bit(source->c_str()));
        devices.Enumerate(extra);
        if (source)
            device = devices.Count() - 1;
        if (device >= devices.Count()) {
            std::fprintf(stderr, "error: no capture device at position %d (%d found)\n", device,
                         devices.CameraCount());
            return 1;
        }
        if (!devices.At(device).Error.isEmpty()) {
            std::fprintf(stderr, "error: %s\n", devices.At(device).Error.toLocal8Bit().constData());
            return 1;
        }
        TCameraPipeline camera(devices);
        // Some cameras (PipeWire's) only stall when they go: the device monitor tells.
        std::optional<TDeviceWatcher> watcher;
        if (device < devices.CameraCount())
            watcher.emplace([&camera](const TDeviceEvent& event) {
                if (event.Change == TDeviceChange::Removed)
                    camera.NoteDeviceRemoved(event.Id);
            });
        camera.SetRequestedFormat({capture.Width, capture.Height, 50});
        camera.SetCameraIndex(device);
        if (auto mode = camera.Mode())
            std::fprintf(stderr, "camera: %s, %s\n", devices.At(device).Name.toLocal8Bit().constData(),
                         CameraModeText(*mode).toLocal8Bit().constData());
        if (!camera.WaitForPicture(0, std::chrono::seconds(10))) {
            auto err = camera.TakeError();
            std::fprintf(stderr, "error: no picture from %s%s%s\n",
                         devices.At(device).Name.toLocal8Bit().constData(), err ? ": " : "",
                         err ? err->what() : "");
            return 1;
        }
        TCliRecordHost host(camera, seconds, FrameIntervalMs(opt.Animation.Fps));
        std::signal(SIGINT, OnInterrupt);
        std::signal(SIGTERM, OnInterrupt);
        {
            TRecordingThread recorder(host, opt);
            host.Run(seconds, recorder);
        }
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        camera.CloseCamera();
        if (!host.Result.Saved) {
            if (!host.FFallback.isEmpty())
                QFile::remove(host.FFallback);
            std::fprintf(stderr, "error: %s\n", host.Result.Error.toLocal8Bit().constData());
            return 1;
        }
        if (host.Result.FileName != opt.FileName) {
            std::fprintf(stderr, "error: %s was not written; the recording was saved as %s\n", out.c_str(),
                         host.Result.FileName.toLocal8Bit().constData());
            return 1;
        }
        std::printf("%s: %d frames captured, %d frames written\n", out.c_str(), host.Result.Frames,
                    host.Result.FileFrames);
        if (opt.MaxBytes > 0) {
            const std::int64_t bytes = QFileInfo(opt.FileName).size();
            std::printf("%s: %s (%.1f %% of %s)\n", out.c_str(), ByteSizeText(bytes).c_str(),
                        100.0 * double(bytes) / double(opt.MaxBytes), ByteSizeText(opt.MaxBytes).c_str());
        }
        if (!host.Result.CameraStopped.isEmpty())
            std::fprintf(stderr, "the camera stopped; the %d frames taken before are saved\n",
                         host.Result.Frames);
        return host.FCameraError.empty() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}

}  // namespace

static TCliCommand recordCmd(
    "record",
    "[--device N | --source \"DESCRIPTION\"] [--fps F] [--frames N] [--seconds S] "
    "[--capture WxH] [--size WxH] [--loop] [--reversal] [--hq] [--no-lzw] [--sequential] "
    "[--encode-at-stop] [--optimize[=TOLERANCE]] [--best-colors] [--dither] [--max-size SIZE] OUT.gif",
    &CmdRecord);
