// The writer that encodes while recording: the file it writes is the one
// BuildAnimation writes for the same pictures, for every combination of file
// options and however the frames are stored; failures leave nothing behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "AnimationBuilder.h"
#include "FileBytes.h"
#include "GIFBitmap.h"
#include "StreamingAnimationWriter.h"

namespace {

constexpr int kStreamW = 23, kStreamH = 17;  // odd sizes: serpentine rows end off-centre

// Picture t: gradients, a moving box and noise, so every frame gets its own palette.
TBitmap StreamPicture(int t)
{
    TBitmap bmp(kStreamW, kStreamH, TPixelFormat::Bits24);
    uint32_t seed = 77u + uint32_t(t) * 7919u;
    for (int y = 0; y < kStreamH; ++y) {
        uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < kStreamW; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int n = int(seed >> 27) - 16;
            const bool box = x >= 2 * t && x < 2 * t + 6 && y > 4 && y < 12;
            row[3 * x] = uint8_t(std::clamp((box ? 20 : x * 11) + n, 0, 255));
            row[3 * x + 1] = uint8_t(std::clamp((box ? 200 : y * 15) + n, 0, 255));
            row[3 * x + 2] = uint8_t(std::clamp(90 + t * 30 + n, 0, 255));
        }
    }
    return bmp;
}

QByteArray BuiltAtStop(int n, const TAnimationOptions& opt)
{
    std::vector<TBitmap> frames;
    for (int t = 0; t < n; ++t)
        frames.push_back(StreamPicture(t));
    TGIFMemoryStream out;
    BuildAnimation(frames, kStreamW, kStreamH, opt, out);
    return QByteArray(reinterpret_cast<const char*>(out.Data().data()), qsizetype(out.Data().size()));
}

QStringList EntriesOf(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(StreamingWriter, WritesTheBytesOfTheBuildAtStop)
{
    // Every file option (best colours too) against 1, 2, 3 and 6 frames (reversal adds none, none, one,
    // four), with workers, queue and memory budget varied across the runs so that
    // frames finish out of order, the queue fills, and frames come from the spill file.
    const int counts[] = {1, 2, 3, 6};
    int run = 0;
    for (int bits = 0; bits < 32; ++bits) {
        TAnimationOptions opt;
        opt.Fps = 7;
        opt.UseLZW = (bits & 1) == 0;
        opt.HighQuality = (bits & 2) != 0;
        opt.Reversal = (bits & 4) != 0;
        opt.Loop = (bits & 8) != 0;
        opt.BestColors = (bits & 16) != 0;
        for (int n : counts) {
            ++run;
            TStreamingLimits limits;
            limits.Workers = 1 + run % 3;
            limits.QueueBytes = run % 2 ? 0 : 1 << 20;     // 0: two pictures at most
            limits.MemoryBudget = run % 4 < 2 ? 0 : 1500;  // 0: all spilled; 1500: some
            SCOPED_TRACE("lzw " + std::to_string(opt.UseLZW) + " hq " + std::to_string(opt.HighQuality)
                         + " reversal " + std::to_string(opt.Reversal) + " loop " + std::to_string(opt.Loop)
                         + " best colours " + std::to_string(opt.BestColors) + " frames " + std::to_string(n)
                         + " workers " + std::to_string(limits.Workers));
            QTemporaryDir dir;
            const QString path = dir.filePath("out.gif");
            int fileFrames = 0;
            {
                TStreamingAnimationWriter writer(path, kStreamW, kStreamH, opt, limits);
                for (int t = 0; t < n; ++t)
                    writer.Add(StreamPicture(t));
                fileFrames = writer.Finish();
            }
            EXPECT_EQ(fileFrames, n + (opt.Reversal ? std::max(n - 2, 0) : 0));
            ASSERT_EQ(ReadBytes(path), BuiltAtStop(n, opt));
            EXPECT_EQ(EntriesOf(dir.path()), QStringList{"out.gif"});  // spill file gone
        }
    }
}

// Finish reports the pictures still pending, counting down to 0, on its own thread.
TEST(StreamingWriter, FinishCountsThePendingPicturesDown)
{
    QTemporaryDir dir;
    TStreamingAnimationWriter writer(dir.filePath("out.gif"), kStreamW, kStreamH, TAnimationOptions{},
                                     TStreamingLimits{.Workers = 1});
    for (int t = 0; t < 8; ++t)
        writer.Add(StreamPicture(t));
    std::vector<int> pending;
    EXPECT_EQ(writer.Finish([&](int left, int total) {
        EXPECT_EQ(total, 8);
        pending.push_back(left);
    }),
              8);
    ASSERT_FALSE(pending.empty());
    EXPECT_TRUE(std::is_sorted(pending.rbegin(), pending.rend()));
    EXPECT_EQ(pending.back(), 0);
    EXPECT_EQ(writer.Pending(), 0);
}

// A writer given up on, a folder that is not there (the spill file then goes to the
// temporary folder, the file cannot be written), no pictures, a picture of the wrong
// size: an error where it applies, and no file of any kind left.
TEST(StreamingWriter, FailuresLeaveNothingBehind)
{
    {
        QTemporaryDir dir;
        {
            TStreamingAnimationWriter writer(dir.filePath("out.gif"), kStreamW, kStreamH, TAnimationOptions{},
                                             TStreamingLimits{.MemoryBudget = 0});
            for (int t = 0; t < 4; ++t)
                writer.Add(StreamPicture(t));
        }
        EXPECT_EQ(EntriesOf(dir.path()), QStringList{});
    }
    {
        QTemporaryDir dir;
        TStreamingAnimationWriter writer(dir.filePath("no/such/folder/out.gif"), kStreamW, kStreamH,
                                         TAnimationOptions{}, TStreamingLimits{.MemoryBudget = 0});
        EXPECT_THROW(
            {
                for (int t = 0; t < 50; ++t)
                    writer.Add(StreamPicture(t % 8));
                writer.Finish();
            },
            GIFException);
        EXPECT_EQ(EntriesOf(dir.path()), QStringList{});
    }
    {
        QTemporaryDir dir;
        TStreamingAnimationWriter writer(dir.filePath("out.gif"), kStreamW, kStreamH, TAnimationOptions{});
        EXPECT_THROW(writer.Add(TBitmap(kStreamW + 1, kStreamH, TPixelFormat::Bits24)),
                     std::invalid_argument);
        EXPECT_THROW(writer.Finish(), std::invalid_argument);  // no frames
        EXPECT_EQ(EntriesOf(dir.path()), QStringList{});
    }
    TAnimationOptions stopped;
    stopped.Fps = 0;
    EXPECT_THROW(TStreamingAnimationWriter("x.gif", kStreamW, kStreamH, stopped), std::invalid_argument);
}

// The target's folder went away during the take (every frame spilled to disk): writing
// fails with the system's reason, and the same frames can be written under another name,
// the bytes of the build at Stop.
TEST(StreamingWriter, AFileThatFailsCanBeWrittenUnderAnotherName)
{
    QTemporaryDir dir;
    QTemporaryDir temp;  // the system's temporary folder of this test
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    TAnimationOptions opt;
    opt.Reversal = true;
    {
        TStreamingAnimationWriter writer(dir.filePath("gone/out.gif"), kStreamW, kStreamH, opt,
                                         TStreamingLimits{.MemoryBudget = 0});
        for (int t = 0; t < 5; ++t)
            writer.Add(StreamPicture(t));
        EXPECT_EQ(writer.FinishEncoding(), 8);
        EXPECT_GT(writer.Store().SpilledBytes(), 0);
        try {
            writer.WriteFile(dir.filePath("gone/out.gif"));
            ADD_FAILURE() << "written into a missing folder";
        } catch (const GIFException& e) {
            EXPECT_TRUE(std::string(e.what()).ends_with(": No such file or directory")) << e.what();
        }
        writer.WriteFile(dir.filePath("other.gif"));
        EXPECT_EQ(ReadBytes(dir.filePath("other.gif")), BuiltAtStop(5, opt));
    }
    EXPECT_EQ(EntriesOf(dir.path()), QStringList{"other.gif"});
    EXPECT_EQ(EntriesOf(temp.path()), QStringList{});
    qputenv("TMPDIR", oldTemp);
}

}  // namespace

namespace {

// The workers yield to the window and the camera: their threads run nicer than this one. A
// command-line encode has neither: its workers keep this thread's priority.
TEST(StreamingWriter, WorkersRunBelowNormalPriorityUnlessToldNotTo)
{
    auto niceOf = [](const std::string& statPath) {
        std::ifstream in(statPath);
        std::string stat((std::istreambuf_iterator<char>(in)), {});
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        for (int i = 3; i <= 19; ++i)  // field 19 of the stat line: nice
            fields >> field;
        return std::stoi(field);
    };
    auto workerNices = [&] {
        std::vector<int> nices;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            std::getline(comm, name);
            if (name == "pictova-enc")
                nices.push_back(niceOf((task.path() / "stat").string()));
        }
        return nices;
    };
    const int own = niceOf("/proc/thread-self/stat");
    for (const bool lower : {true, false}) {
        SCOPED_TRACE(lower ? "lowered" : "as started");
        QTemporaryDir dir;
        TStreamingAnimationWriter writer(dir.filePath("out.gif"), kStreamW, kStreamH, TAnimationOptions{},
                                         TStreamingLimits{.Workers = 2, .LowerPriority = lower});
        // A worker lowers itself before it takes its name, so every thread found by
        // the name counts; once the pictures are encoded, at least one is there.
        writer.Add(StreamPicture(0));
        writer.Add(StreamPicture(1));
        while (writer.Pending() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::vector<int> nices = workerNices();
        ASSERT_FALSE(nices.empty());
        for (int nice : nices) {
            if (lower)
                EXPECT_GT(nice, own);
            else
                EXPECT_EQ(nice, own);
        }
        writer.Finish();
        EXPECT_TRUE(workerNices().empty());  // the workers end with the file
    }
}

}  // namespace
