// The recording thread against a scripted host: what it captures, what it writes, and
// what it reports, checked by decoding the file with giflib.
#include "FileBytes.h"
#include "GifProbe.h"
#include "RecordingThread.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

#include <csignal>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// Every umask() call made by code linked into this test passes through here, so a test can
// tell whether a recording touched the process-wide mask, even for a moment.
static std::atomic<int> GUmaskCalls{0};
extern "C" mode_t umask(mode_t mask) noexcept
{
    ++GUmaskCalls;
    return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

namespace {

// Distinct solid colours, one per picture, so frames can be told apart after decoding.
std::array<std::uint8_t, 3> ShotColour(int k)
{
    static const std::array<std::array<std::uint8_t, 3>, 8> colours = {{{255, 0, 0},
                                                                        {0, 255, 0},
                                                                        {0, 0, 255},
                                                                        {255, 255, 0},
                                                                        {0, 255, 255},
                                                                        {255, 0, 255},
                                                                        {255, 255, 255},
                                                                        {0, 0, 0}}};
    return colours[static_cast<std::size_t>(k) % colours.size()];
}

class TScriptedHost : public IRecordHost {
public:
    // Picture size and whether pictures arrive at all.
    int ShotWidth = 40, ShotHeight = 30;
    bool Camera = true;
    // Requests, by the number of pictures taken when they apply.
    int PauseAfter = -1;        // pause once this many pictures were taken
    int PausePolls = 0;         // ... for this many flag reads
    int StopAfter = -1;         // request stop once this many pictures were taken
    int CameraStopsAfter = -1;  // the camera stops for good once this many pictures were taken
    bool StopWhilePaused = false;

    std::mutex M;
    std::condition_variable Done;
    bool Finished = false;
    TRecordResult Result;
    QStringList Captions;
    int ProgressMax = -1, ProgressPos = -1;
    bool ProgressShown = false, PreviewPaused = false;
    int Shots = 0;

    void Synchronize(const std::function<void()>& fn) override
    {
        std::lock_guard<std::mutex> lock(M);
        fn();
    }
    bool CameraStopped(QString& reason) override
    {
        if (CameraStopsAfter < 0 || Shots < CameraStopsAfter)
            return false;
        reason = QStringLiteral("unplugged");
        return true;
    }
    bool GetPicture(TCapturedPicture& shot) override
    {
        if (!Camera)
            return false;
        auto c = ShotColour(Shots++);
        shot.Width = ShotWidth;
        shot.Height = ShotHeight;
        shot.Stride = ShotWidth * 3 + 2;  // padded rows, as cameras deliver them
        shot.Pixels.assign(static_cast<std::size_t>(shot.Stride) * ShotHeight, 0);
        for (int y = 0; y < ShotHeight; ++y)
            for (int x = 0; x < ShotWidth; ++x)
                std::copy(c.begin(), c.end(), shot.Pixels.begin() + y * shot.Stride + x * 3);
        return true;
    }
    void ReadRequests(bool& pause, bool& stop) override
    {
        pause = false;
        if (PauseAfter >= 0 && Shots >= PauseAfter && PausePolls > 0) {
            --PausePolls;
            pause = true;
            if (StopWhilePaused) {
                stop = true;
                return;
            }
        }
        stop = StopAfter >= 0 && Shots >= StopAfter;
    }
    void PausePreview() override { PreviewPaused = true; }
    void UpdateStatus(const QString& caption) override { Captions << caption; }
    void SetProgressMax(int value) override { ProgressMax = value; }
    void SetProgressPos(int value) override { ProgressPos = value; }
    void ShowProgress(bool visible) override { ProgressShown = ProgressShown || visible; }
    void FinalStage(const TRecordResult& result) override
    {
        Result = result;
        Finished = true;
        Done.notify_all();
    }
};

struct TRun {
    QTemporaryDir Dir;
    QString Path() const { return Dir.filePath("out.gif"); }
};

TRecordResult Record(TScriptedHost& host, TRecordOptions opt)
{
    {
        TRecordingThread thread(host, opt);
        thread.WaitFor();
    }
    EXPECT_TRUE(host.Finished);
    return host.Result;
}

TRecordOptions Options(const QString& path, int limit, double fps = 1000)
{
    TRecordOptions o;
    o.SrcWidth = 16;
    o.SrcHeight = 12;
    o.Animation.Fps = fps;
    o.FrameLimit = limit;
    o.FileName = path;
    o.Animation.Loop = false;
    return o;
}

std::vector<std::string> FileNamesIn(const QString& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.toStdString()))
        names.push_back(e.path().filename().string());
    return names;
}

}  // namespace

TEST(RecordThread, FrameLimitDelayAndLoopBlock)
{
    struct TCase {
        double Fps;
        int Limit;
        bool Loop;
        int Delay;
    } cases[] = {{10, 4, true, 10}, {5, 2, false, 20}, {1000, 3, true, 0}, {3, 1, false, 33}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fps);
        TRun run;
        TScriptedHost host;
        TRecordOptions opt = Options(run.Path(), c.Limit, c.Fps);
        opt.Animation.Loop = c.Loop;
        TRecordResult r = Record(host, opt);
        ASSERT_TRUE(r.Saved) << r.Error.toStdString();
        EXPECT_EQ(r.Frames, c.Limit);
        TProbe p = ProbeGif(run.Path().toStdString());
        ASSERT_TRUE(p.Ok) << p.Error;
        ASSERT_EQ(static_cast<int>(p.Frames.size()), c.Limit);
        for (const auto& f : p.Frames)
            EXPECT_EQ(f.Delay, c.Delay);
        EXPECT_EQ(p.Looping, c.Loop);
        if (c.Loop) {
            EXPECT_TRUE(p.LoopBlockOnFirst);
            EXPECT_EQ(p.LoopCount, 0);
        }
        EXPECT_EQ(p.ScreenWidth, 16);
        EXPECT_EQ(p.ScreenHeight, 12);
        EXPECT_TRUE(host.PreviewPaused);
    }
}

TEST(RecordThread, PicturesAreScaledAndReversalMirrorsTheFrames)
{
    struct TCase {
        int Limit;
        bool Reversal;
        std::vector<int> Order;  // picture number shown by each frame of the file
    } cases[] = {
        {5, true, {0, 1, 2, 3, 4, 3, 2, 1}},
        {2, true, {0, 1}},
        {1, true, {0}},
        {3, false, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Limit);
        TRun run;
        TScriptedHost host;
        TRecordOptions opt = Options(run.Path(), c.Limit);
        opt.Animation.Reversal = c.Reversal;
        opt.Resize = true;
        opt.ResizeWidth = 7;
        opt.ResizeHeight = 5;
        TRecordResult r = Record(host, opt);
        ASSERT_TRUE(r.Saved) << r.Error.toStdString();
        EXPECT_EQ(r.FileFrames, static_cast<int>(c.Order.size()));
        TProbe p = ProbeGif(run.Path().toStdString());
        ASSERT_TRUE(p.Ok) << p.Error;
        ASSERT_EQ(p.Frames.size(), c.Order.size());
        EXPECT_EQ(p.ScreenWidth, 7);
        EXPECT_EQ(p.ScreenHeight, 5);
        for (std::size_t i = 0; i < c.Order.size(); ++i) {
            const auto& f = p.Frames[i];
            ASSERT_EQ(f.Width, 7);
            ASSERT_EQ(f.Height, 5);
            EXPECT_EQ(f.At(0, 0), ShotColour(c.Order[i])) << "frame " << i;
            EXPECT_EQ(f.At(6, 4), ShotColour(c.Order[i])) << "frame " << i;
        }
    }
}

// A camera that stops part way: the recording ends at its last picture (no frame repeats it),
// keeps what was taken and says why, encoded while recording or at Stop alike.
TEST(RecordThread, ACameraThatStopsEndsTheRecordingAtItsLastPicture)
{
    struct TCase {
        int StopsAfter;
        bool EncodeWhileRecording;
        bool Saved;
        bool Optimized = false;
    } cases[] = {{3, true, true},       {3, false, true},       {1, true, true},
                 {0, true, false},      {0, false, false},      {3, true, true, true},
                 {1, true, true, true}, {0, true, false, true}, {3, false, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.StopsAfter << (c.EncodeWhileRecording ? " streaming" : " at stop")
                     << (c.Optimized ? " optimised" : ""));
        TRun run;
        TScriptedHost host;
        host.CameraStopsAfter = c.StopsAfter;
        TRecordOptions opt = Options(run.Path(), 50, 100);
        opt.EncodeWhileRecording = c.EncodeWhileRecording;
        opt.Animation.OptimizeForSize = c.Optimized;
        TRecordResult r = Record(host, opt);
        EXPECT_EQ(r.CameraStopped, "unplugged");
        EXPECT_EQ(r.Frames, c.StopsAfter);
        EXPECT_EQ(host.Shots, c.StopsAfter);
        ASSERT_EQ(r.Saved, c.Saved) << r.Error.toStdString();
        if (!c.Saved) {
            EXPECT_FALSE(QFile::exists(run.Path()));
            continue;
        }
        TProbe p = ProbeGif(run.Path().toStdString());
        ASSERT_TRUE(p.Ok) << p.Error;
        ASSERT_EQ(static_cast<int>(p.Frames.size()), c.StopsAfter);
        for (int i = 0; i < c.StopsAfter; ++i)
            EXPECT_EQ(p.Frames[i].At(0, 0), ShotColour(i)) << "frame " << i;
    }
}

TEST(RecordThread, ProgressLinesAndBar)
{
    TRun run;
    TScriptedHost host;
    TRecordOptions opt = Options(run.Path(), 3, 5);  // 200 ms per frame
    opt.Animation.Reversal = true;
    opt.Animation.Loop = true;
    opt.EncodeWhileRecording = false;  // the file built at Stop, step by step
    TRecordResult r = Record(host, opt);
    ASSERT_TRUE(r.Saved) << r.Error.toStdString();
    QStringList expected = {
        "Recording time 0.20 second, 1 frame captured.",
        "Recording time 0.40 second, 2 frame captured.",
        "Recording time 0.60 second, 3 frame captured.",
        "Combine frame 1 of 3 to GIF buffer...",
        "Combine frame 2 of 3 to GIF buffer...",
        "Combine frame 3 of 3 to GIF buffer...",
        "Combine reversal of frame 2...",
        "Setting up for animation delay...",
        "Setting up for animation loops...",
        "Saving...",
        "Finishing...",
    };
    EXPECT_EQ(host.Captions, expected);
    // 3 frames + 2 reversal (n - 1) + loop + 1
    EXPECT_EQ(host.ProgressMax, 7);
    // 3 + 1 reversal frame + delay + loop + saving + finishing
    EXPECT_EQ(host.ProgressPos, 8);
    EXPECT_TRUE(host.ProgressShown);
}

// Encoding while recording: after Stop the status line counts the pictures still
// being encoded down (how many depends on the workers' speed), then the file is saved.
TEST(RecordThread, ProgressWhileEncodingTheLastFrames)
{
    TRun run;
    TScriptedHost host;
    TRecordOptions opt = Options(run.Path(), 3, 5);
    opt.Animation.Reversal = true;
    TRecordResult r = Record(host, opt);
    ASSERT_TRUE(r.Saved) << r.Error.toStdString();
    EXPECT_EQ(r.FileFrames, 4);
    ASSERT_GE(host.Captions.size(), 5);
    EXPECT_EQ(host.Captions[2], "Recording time 0.60 second, 3 frame captured.");
    int last = 4;
    for (int i = 3; i < host.Captions.size() - 2; ++i) {
        int left = 0;
        ASSERT_EQ(std::sscanf(host.Captions[i].toUtf8().constData(),
                              "Encoding the last frames: %d of 3 still to do...", &left),
                  1)
            << host.Captions[i].toStdString();
        EXPECT_LT(left, last);
        last = left;
    }
    EXPECT_EQ(host.Captions.mid(host.Captions.size() - 2), (QStringList{"Saving...", "Finishing..."}));
    EXPECT_EQ(host.ProgressMax, 5);  // 3 frames, saving, finishing
    EXPECT_EQ(host.ProgressPos, 5);
    EXPECT_TRUE(host.ProgressShown);
}

// The same scripted recording written both ways gives the same file, for each
// option that changes what is recorded or how it is coded.
TEST(RecordThread, EncodingWhileRecordingWritesTheSameFile)
{
    struct TCase {
        const char* Name;
        std::function<void(TRecordOptions&, TScriptedHost&)> Set;
    } cases[] = {
        {"plain", [](TRecordOptions&, TScriptedHost&) {}},
        {"resize",
         [](TRecordOptions& o, TScriptedHost&) {
             o.Resize = true;
             o.ResizeWidth = 9;
             o.ResizeHeight = 7;
         }},
        {"run-length, high quality",
         [](TRecordOptions& o, TScriptedHost&) {
             o.Animation.UseLZW = false;
             o.Animation.HighQuality = true;
         }},
        {"reversal and loop",
         [](TRecordOptions& o, TScriptedHost&) {
             o.Animation.Reversal = true;
             o.Animation.Loop = true;
         }},
        {"pause",
         [](TRecordOptions&, TScriptedHost& h) {
             h.PauseAfter = 2;
             h.PausePolls = 3;
         }},
        {"stopped before the limit",
         [](TRecordOptions& o, TScriptedHost& h) {
             o.FrameLimit = 100;
             h.StopAfter = 4;
         }},
        {"optimised for size", [](TRecordOptions& o, TScriptedHost&) { o.Animation.OptimizeForSize = true; }},
        {"optimised with a tolerance, reversal and loop",
         [](TRecordOptions& o, TScriptedHost&) {
             o.Animation.OptimizeForSize = true;
             o.Animation.OptimizeTolerance = 8;
             o.Animation.Reversal = true;
             o.Animation.Loop = true;
         }},
        {"optimised, paused",
         [](TRecordOptions& o, TScriptedHost& h) {
             o.Animation.OptimizeForSize = true;
             o.Animation.Reversal = true;
             h.PauseAfter = 2;
             h.PausePolls = 3;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QByteArray files[2];
        for (int streaming = 0; streaming < 2; ++streaming) {
            TRun run;
            TScriptedHost host;
            host.ShotWidth = 13;
            TRecordOptions opt = Options(run.Path(), 5);
            opt.EncodeWhileRecording = streaming != 0;
            c.Set(opt, host);
            TRecordResult r = Record(host, opt);
            ASSERT_TRUE(r.Saved) << r.Error.toStdString();
            files[streaming] = ReadBytes(run.Path());
            EXPECT_EQ(FileNamesIn(run.Dir.path()), std::vector<std::string>{"out.gif"});
        }
        EXPECT_GT(files[0].size(), 100);
        EXPECT_EQ(files[0], files[1]);
    }
}

TEST(RecordThread, PauseTakesNoPictureAndStopWhilePausedEnds)
{
    {
        TRun run;
        TScriptedHost host;
        host.PauseAfter = 2;
        host.PausePolls = 5;
        TRecordResult r = Record(host, Options(run.Path(), 4));
        ASSERT_TRUE(r.Saved) << r.Error.toStdString();
        EXPECT_EQ(r.Frames, 4);
        EXPECT_EQ(host.Shots, 4);
        EXPECT_EQ(host.Captions.count("Capture paused!"), 1);
        EXPECT_EQ(ProbeGif(run.Path().toStdString()).Frames.size(), 4u);
    }
    {
        TRun run;
        TScriptedHost host;
        host.PauseAfter = 2;
        host.PausePolls = 1000000;
        host.StopWhilePaused = true;
        TRecordResult r = Record(host, Options(run.Path(), -1));
        ASSERT_TRUE(r.Saved) << r.Error.toStdString();
        EXPECT_EQ(r.Frames, 2);
        EXPECT_EQ(ProbeGif(run.Path().toStdString()).Frames.size(), 2u);
    }
}

TEST(RecordThread, RunLengthCodingWritesAValidFile)
{
    TRun run;
    TScriptedHost host;
    TRecordOptions opt = Options(run.Path(), 3);
    opt.Animation.UseLZW = false;
    TRecordResult r = Record(host, opt);
    ASSERT_TRUE(r.Saved) << r.Error.toStdString();
    TProbe p = ProbeGif(run.Path().toStdString());
    ASSERT_TRUE(p.Ok) << p.Error;
    ASSERT_EQ(p.Frames.size(), 3u);
    EXPECT_EQ(p.Frames[2].At(3, 3), ShotColour(2));
}

// Failures are reported as such, leave no partial file and keep what was there.
TEST(RecordThread, FailuresLeaveNoPartialFileAndKeepTheOldOne)
{
    const std::string oldBytes = "previous animation";
    struct TCase {
        const char* Name;
        bool Camera;
        int StopAfter;  // 0: stop before the first picture
        const char* Error;
    } cases[] = {
        {"no picture from the camera", false, -1, "No frame was captured, nothing was saved."},
        {"stopped before the first picture", true, 0, "No frame was captured, nothing was saved."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRun run;
        {
            std::ofstream(run.Path().toStdString()) << oldBytes;
        }
        TScriptedHost host;
        host.Camera = c.Camera;
        host.StopAfter = c.StopAfter;
        TRecordResult r = Record(host, Options(run.Path(), 3));
        EXPECT_FALSE(r.Saved);
        EXPECT_TRUE(r.Error.startsWith(c.Error)) << r.Error.toStdString();
        EXPECT_FALSE(host.Captions.contains("Animation Saved!"));
        std::ifstream in(run.Path().toStdString());
        std::string kept((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(kept, oldBytes);
        EXPECT_EQ(FileNamesIn(run.Dir.path()), std::vector<std::string>{"out.gif"});
    }
}

// A target that cannot take the file is refused before the first picture, with the file and
// the system's reason, and nothing is left behind. The fixtures fail for root too.
TEST(RecordThread, UnwritableTargetsAreRefusedBeforeTheFirstPicture)
{
    struct TCase {
        const char* Name;
        const char* Target;
        const char* Reason;
    } cases[] = {{"missing folders", "no/such/dir/out.gif", "No such file or directory"},
                 {"parent is a file", "plain/out.gif", "Not a directory"},
                 {"below a file, deeper", "plain/sub/out.gif", "Not a directory"},
                 {"target is a folder", "taken", "Is a directory"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRun run;
        {
            std::ofstream(run.Dir.filePath("plain").toStdString()) << "x";
        }
        QDir(run.Dir.path()).mkdir("taken");
        TScriptedHost host;
        const QString target = run.Dir.filePath(c.Target);
        TRecordResult r = Record(host, Options(target, 2));
        EXPECT_FALSE(r.Saved);
        EXPECT_EQ(r.Error, QString("The animation cannot be saved as \"%1\": %2").arg(target, c.Reason));
        EXPECT_EQ(host.Shots, 0);
        EXPECT_TRUE(host.Captions.isEmpty()) << host.Captions.join(" | ").toStdString();
        auto names = FileNamesIn(run.Dir.path());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"plain", "taken"}));
        EXPECT_TRUE(QDir(run.Dir.filePath("taken")).isEmpty());
    }
    // A missing last level is made, as the gallery folder is.
    TRun run;
    TScriptedHost host;
    TRecordResult r = Record(host, Options(run.Dir.filePath("new/out.gif"), 2));
    ASSERT_TRUE(r.Saved) << r.Error.toStdString();
    EXPECT_EQ(ProbeGif(run.Dir.filePath("new/out.gif").toStdString()).Frames.size(), 2u);
}

namespace {

// A host on which the target goes bad when Stop is asked for, and which answers the
// question "save elsewhere?" from a list.
class TSpoilingHost : public TScriptedHost {
public:
    std::function<void()> Spoil;  // runs once, when the stop is first reported
    QStringList Answers;          // names to give, in order; then "give up"
    QStringList Asked;            // the errors the host was asked about
    std::function<void()> OnAsk;  // runs at each question

    void ReadRequests(bool& pause, bool& stop) override
    {
        TScriptedHost::ReadRequests(pause, stop);
        if (stop && Spoil) {
            Spoil();
            Spoil = nullptr;
        }
    }
    QString SaveElsewhere(const QString&, const QString& error) override
    {
        Asked << error;
        if (OnAsk)
            OnAsk();
        return Answers.isEmpty() ? QString() : Answers.takeFirst();
    }
};

// Lowers the largest file this process may write, so the next write fails with "File too
// large" as on a full disk; put back on destruction (or earlier).
struct TFileSizeLimit {
    rlimit Saved{};
    bool Active = false;
    void Set(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
        getrlimit(RLIMIT_FSIZE, &Saved);
        rlimit small = Saved;
        small.rlim_cur = bytes;
        Active = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    void Restore()
    {
        if (Active)
            setrlimit(RLIMIT_FSIZE, &Saved);
        Active = false;
    }
    ~TFileSizeLimit() { Restore(); }
};

}  // namespace

// The file cannot be written at Stop: a deleted folder is made again; otherwise the take is
// kept and the host is asked for another name (with the system's reason), as often as needed,
// until it is saved or given up. Both ways of encoding keep every frame.
TEST(RecordThread, ATakeThatCannotBeSavedAtStopIsNotThrownAway)
{
    struct TCase {
        const char* Name;
        std::function<void(TRun&, TSpoilingHost&, TFileSizeLimit&)> Set;
        QStringList Reasons;  // in the questions, in order
        QString SavedAs;      // relative to the run's folder; empty: given up
    } cases[] = {
        {"folder deleted during the take",
         [](TRun& run, TSpoilingHost& h, TFileSizeLimit&) {
             h.Spoil = [&run] { QDir(run.Dir.filePath("takes")).removeRecursively(); };
         },
         {},
         "takes/out.gif"},
        {"a folder where the file goes, saved elsewhere",
         [](TRun& run, TSpoilingHost& h, TFileSizeLimit&) {
             h.Spoil = [&run] { QDir().mkpath(run.Dir.filePath("takes/out.gif")); };
             h.Answers = {run.Dir.filePath("other.gif")};
         },
         {"Is a directory"},
         "other.gif"},
        {"the other name fails too, then given up",
         [](TRun& run, TSpoilingHost& h, TFileSizeLimit&) {
             h.Spoil = [&run] { QDir().mkpath(run.Dir.filePath("takes/out.gif")); };
             h.Answers = {run.Dir.filePath("plain/other.gif")};
         },
         {"Is a directory", "Not a directory"},
         ""},
        {"file too large, saved once there is room",
         [](TRun& run, TSpoilingHost& h, TFileSizeLimit& limit) {
             h.Spoil = [&limit] { limit.Set(64); };
             h.OnAsk = [&limit] { limit.Restore(); };  // the user made room
             h.Answers = {run.Dir.filePath("takes/out.gif")};
         },
         {"File too large"},
         "takes/out.gif"},
    };
    for (const bool streaming : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (streaming ? ", encoded while recording" : ", built at Stop"));
            TRun run;
            QDir(run.Dir.path()).mkdir("takes");
            {
                std::ofstream(run.Dir.filePath("plain").toStdString()) << "x";
            }
            TSpoilingHost host;
            host.StopAfter = 3;
            TFileSizeLimit limit;
            c.Set(run, host, limit);
            TRecordOptions opt = Options(run.Dir.filePath("takes/out.gif"), -1);
            opt.EncodeWhileRecording = streaming;
            TRecordResult r = Record(host, opt);
            limit.Restore();
            ASSERT_EQ(host.Asked.size(), c.Reasons.size()) << host.Asked.join(" | ").toStdString();
            for (int i = 0; i < c.Reasons.size(); ++i) {
                EXPECT_TRUE(host.Asked[i].startsWith("Error while saving the animation: "))
                    << host.Asked[i].toStdString();
                EXPECT_TRUE(host.Asked[i].endsWith(c.Reasons[i])) << host.Asked[i].toStdString();
            }
            if (c.SavedAs.isEmpty()) {
                EXPECT_FALSE(r.Saved);
                EXPECT_EQ(r.Error, host.Asked.last());
                continue;
            }
            ASSERT_TRUE(r.Saved) << r.Error.toStdString();
            EXPECT_EQ(r.FileName, run.Dir.filePath(c.SavedAs));
            TProbe p = ProbeGif(run.Dir.filePath(c.SavedAs).toStdString());
            ASSERT_TRUE(p.Ok) << p.Error;
            ASSERT_EQ(p.Frames.size(), 3u);
            EXPECT_EQ(p.Frames[2].At(0, 0), ShotColour(2));
        }
    }
}

// Stop during the wait for the next frame, at a speed of one frame in 100 seconds: the
// recording ends at once with the one frame it has, and takes none after the stop.
TEST(RecordThread, StopEndsASlowRecordingAtOnce)
{
    struct TCase {
        const char* Name;
        bool Paused;
    } cases[] = {{"waiting for the next frame", false}, {"paused", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRun run;
        TScriptedHost host;
        if (c.Paused) {
            host.PauseAfter = 1;
            host.PausePolls = 1000000000;
        }
        TRecordOptions opt = Options(run.Path(), -1, 0.01);
        TRecordingThread thread(host, opt);
        {
            // The requests were read after the first picture: the thread waits now (or is
            // about to, and then finds the stop at once).
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            std::unique_lock<std::mutex> lock(host.M);
            while (host.Captions.size() < (c.Paused ? 2 : 1) && std::chrono::steady_clock::now() < giveUp) {
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                lock.lock();
            }
            ASSERT_EQ(host.Shots, 1);
            host.StopAfter = 0;
            host.StopWhilePaused = c.Paused;
        }
        thread.RequestStop();
        {
            std::unique_lock<std::mutex> lock(host.M);
            EXPECT_TRUE(host.Done.wait_for(lock, std::chrono::seconds(30), [&] { return host.Finished; }))
                << "the recording did not end after Stop";
        }
        thread.WaitFor();
        ASSERT_TRUE(host.Result.Saved) << host.Result.Error.toStdString();
        EXPECT_EQ(host.Result.Frames, 1);
        EXPECT_EQ(host.Shots, 1);
        EXPECT_EQ(ProbeGif(run.Path().toStdString()).Frames.size(), 1u);
    }
}

TEST(RecordThread, ReplacesAnExistingFileWhole)
{
    TRun run;
    {
        std::ofstream(run.Path().toStdString()) << std::string(100000, 'x');
    }
    TScriptedHost host;
    TRecordResult r = Record(host, Options(run.Path(), 2));
    ASSERT_TRUE(r.Saved) << r.Error.toStdString();
    TProbe p = ProbeGif(run.Path().toStdString());
    ASSERT_TRUE(p.Ok) << p.Error;
    EXPECT_EQ(p.Frames.size(), 2u);
    EXPECT_LT(QFileInfo(run.Path()).size(), 100000);
    EXPECT_EQ(FileNamesIn(run.Dir.path()), std::vector<std::string>{"out.gif"});
}

namespace {

// The process's umask as the kernel reports it, read without changing it.
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    ADD_FAILURE() << "no Umask line in /proc/self/status";
    return 0;
}

// Permission bits in octal ("0640"), as people read them.
std::string Octal(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string ModeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return Octal(st.st_mode);
}

}  // namespace

// A replaced animation keeps the permissions it had; a new one gets 0666 less the umask.
// The recording never changes the process's umask, which other threads rely on.
TEST(RecordThread, FileModesAndTheProcessUmask)
{
    // A mask that gives new files a mode unlike the temporary file's 0600 and the
    // common 0644, so each wrong outcome shows.
    const mode_t testMask = 007;
    struct TMaskGuard {
        mode_t Saved;
        ~TMaskGuard() { ::syscall(SYS_umask, Saved); }
    } restore{static_cast<mode_t>(::syscall(SYS_umask, testMask))};
    struct TCase {
        const char* Name;
        int ExistingMode;  // -1: no file there yet
        mode_t Expected;
    } cases[] = {
        {"private file stays private", 0600, 0600},
        {"group-readable file keeps its mode", 0640, 0640},
        {"new file follows the umask", -1, 0666 & ~testMask},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRun run;
        if (c.ExistingMode >= 0) {
            std::ofstream(run.Path().toStdString()) << "old";
            ASSERT_EQ(::chmod(QFile::encodeName(run.Path()).constData(), static_cast<mode_t>(c.ExistingMode)),
                      0);
        }
        TScriptedHost host;
        const int callsBefore = GUmaskCalls.load();
        TRecordResult r = Record(host, Options(run.Path(), 2));
        ASSERT_TRUE(r.Saved) << r.Error.toStdString();
        EXPECT_EQ(GUmaskCalls.load(), callsBefore) << "the recording called umask()";
        EXPECT_EQ(Octal(CurrentUmask()), Octal(testMask));
        EXPECT_EQ(ModeOf(run.Path()), Octal(c.Expected));
        EXPECT_EQ(ProbeGif(run.Path().toStdString()).Frames.size(), 2u);
    }
}

TEST(RecordThread, OptionChecks)
{
    struct TCase {
        double Fps;
        bool Resize;
        int W, H;
        const char* Path;
        bool Ok;
    } cases[] = {
        {5, false, 0, 0, "a.gif", true},
        {0.5, true, 1, 65535, "a.gif", true},
        {0, false, 128, 128, "a.gif", false},
        {-5, false, 128, 128, "a.gif", false},
        {std::nan(""), false, 128, 128, "a.gif", false},
        {INFINITY, false, 128, 128, "a.gif", false},
        {5, true, 0, 128, "a.gif", false},
        {5, true, 128, 65536, "a.gif", false},
        {5, true, 4096, 4096, "a.gif", true},  // 16 megapixels: the most a frame holds
        {5, true, 4097, 4096, "a.gif", false},
        {5, true, 65535, 65535, "a.gif", false},
        {5, false, 128, 128, "", false},
    };
    for (const auto& c : cases) {
        TRecordOptions o;
        o.Animation.Fps = c.Fps;
        o.Resize = c.Resize;
        o.ResizeWidth = c.W;
        o.ResizeHeight = c.H;
        o.FileName = c.Path;
        EXPECT_EQ(ValidateRecordOptions(o).isEmpty(), c.Ok)
            << c.Fps << " " << c.W << "x" << c.H << " '" << c.Path << "'";
    }
    struct TInterval {
        double Fps;
        int Ms;
    } intervals[] = {{5, 200}, {3, 333}, {15, 66}, {10, 100}, {101, 9}, {2000, 0}};
    for (const auto& i : intervals)
        EXPECT_EQ(FrameIntervalMs(i.Fps), i.Ms) << i.Fps;
}
