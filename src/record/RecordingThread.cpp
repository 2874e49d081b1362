#include "RecordingThread.h"

#include "AnimationBuilder.h"
#include "ComposeLimits.h"
#include "LangStr.h"
#include "Language.h"
#include "RecordTarget.h"
#include "SizeTarget.h"
#include "TextAndFileHelpers.h"
#include "ThreadErrors.h"

#include <QFile>

#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <pthread.h>

namespace {
using TClock = std::chrono::steady_clock;

// A target refused before recording, with the text the user sees.
struct TTargetProblem : std::runtime_error {
    QString Text;
    explicit TTargetProblem(const QString& text)
        : std::runtime_error(text.toStdString())
        , Text(text)
    {
    }
};

// How often a paused recording looks at its flags again.
constexpr auto kPausePoll = std::chrono::milliseconds(20);

}  // namespace

std::int32_t FrameIntervalMs(double fps)
{
    if (!(fps > 0))
        return 0;
    double ms = std::trunc(1000.0 / fps);
    if (ms > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(ms);
}

QSize RecordedFrameSize(const TRecordOptions& o)
{
    return o.Resize ? QSize(o.ResizeWidth, o.ResizeHeight) : QSize(o.SrcWidth, o.SrcHeight);
}

QString ValidateRecordOptions(const TRecordOptions& o)
{
    if (!std::isfinite(o.Animation.Fps) || !(o.Animation.Fps > 0))
        return QStringLiteral("speed must be a positive number");
    const QSize frame = RecordedFrameSize(o);
    if (!FrameSizeFits(frame.width(), frame.height()))
        return QStringLiteral("%1 size %2 x %3 is out of range: %4")
            .arg(o.Resize ? "output" : "capture")
            .arg(frame.width())
            .arg(frame.height())
            .arg(kFrameSizeRule);
    if (o.FileName.trimmed().isEmpty())
        return QStringLiteral("no output file");
    return {};
}

void StretchDraw(const TCapturedPicture& src, TBitmap& dst)
{
    const int dstW = dst.Width(), dstH = dst.Height();
    if (src.IsEmpty() || dst.Empty())
        return;
    if (dst.PixelFormat() != TPixelFormat::Bits24)
        dst.SetPixelFormat(TPixelFormat::Bits24);
    std::vector<int> xs(dstW);
    for (int x = 0; x < dstW; ++x)
        xs[x] = static_cast<int>((static_cast<std::int64_t>(x) * src.Width) / dstW) * 3;
    for (int y = 0; y < dstH; ++y) {
        int sy = static_cast<int>((static_cast<std::int64_t>(y) * src.Height) / dstH);
        const std::uint8_t* s = src.Pixels.data() + static_cast<std::size_t>(sy) * src.Stride;
        std::uint8_t* d = dst.ScanLine(y);
        // Camera pictures are red first, bitmaps blue first.
        for (int x = 0; x < dstW; ++x, d += 3) {
            const std::uint8_t* p = s + xs[x];
            d[0] = p[2];
            d[1] = p[1];
            d[2] = p[0];
        }
    }
}

// Milliseconds as seconds with two decimals and the user's decimal separator ("0.60").
static QString SecondsText(std::int64_t ms)
{
    QString text = QString::number(ms / 1000.0, 'f', 2);
    text.replace(QLatin1Char('.'), DecimalSeparator());
    return text;
}

TRecordingThread::TRecordingThread(IRecordHost& host, const TRecordOptions& options)
    : FHost(host)
    , FOpt(options)
{
    // Execute catches its own errors; one escaping its handlers is reported, not fatal.
    FThread = std::thread([this] { RunCatchingThreadErrors([this] { Execute(); }); });
}

TRecordingThread::~TRecordingThread()
{
    WaitFor();
}

void TRecordingThread::WaitFor()
{
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id())
        FThread.join();
}

void TRecordingThread::ReadRequests()
{
    FHost.Synchronize([this] { FHost.ReadRequests(FPause, FStop); });
}

void TRecordingThread::SetCaption(const QString& text)
{
    FHost.Synchronize([this, &text] { FHost.UpdateStatus(text); });
}

void TRecordingThread::SetProgressMaximum(int value)
{
    FHost.Synchronize([this, value] { FHost.SetProgressMax(value); });
}

void TRecordingThread::AdvanceProgress()
{
    int pos = ++FProgressPos;
    FHost.Synchronize([this, pos] { FHost.SetProgressPos(pos); });
}

void TRecordingThread::Execute()
{
    // Named so that tools (top -H, the measurement script) can tell it apart.
    pthread_setname_np(pthread_self(), "pictova-rec");
    TRecordResult result;
    result.FileName = FOpt.FileName;
    try {
        QString invalid = ValidateRecordOptions(FOpt);
        if (!invalid.isEmpty())
            throw std::runtime_error(invalid.toStdString());
        // A file that cannot be written is found before the first frame, not after the take.
        const QString problem = CheckRecordTarget(FOpt.FileName, TMakeFolder::LastLevel);
        if (!problem.isEmpty())
            throw TTargetProblem(StrFormat(TStrId::ErrRecTarget, {FOpt.FileName, problem}));
        const std::int32_t interval = FrameIntervalMs(FOpt.Animation.Fps);
        const QSize frame = RecordedFrameSize(FOpt);
        const int w = frame.width();
        const int h = frame.height();
        // A size limit is met on the whole take: those recordings are built at Stop.
        if (FOpt.EncodeWhileRecording && FOpt.MaxBytes <= 0) {
            RecordStreaming(w, h, interval, result);
        } else {
            std::vector<TBitmap> frames;
            Capture(w, h, interval, [this, &frames](TBitmap&& picture) {
                EstimateKept(picture, int(frames.size()) + 1);
                frames.push_back(std::move(picture));
            });
            result.Frames = static_cast<int>(frames.size());
            result.CameraStopped = FCameraStopped;
            FHost.Synchronize([this] { FHost.PausePreview(); });
            if (frames.empty() || !FGotPicture) {
                result.Error = StrFormat(TStrId::ErrNoFrame);
            } else if (FOpt.MaxBytes > 0) {
                BuildWithinLimit(frames, result);
            } else {
                Build(frames, result);
            }
        }
    } catch (const TTargetProblem& e) {
        result.Saved = false;
        result.Error = e.Text;
    } catch (const std::exception& e) {
        result.Saved = false;
        result.Error = StrFormat(TStrId::ErrSaveAnim, {QString::fromUtf8(e.what())});
    } catch (...) {
        result.Saved = false;
        result.Error = StrFormat(TStrId::ErrSaveAnim, {QStringLiteral("unknown error")});
    }
    // The final stage runs whatever happened above, so the host always gets its controls back.
    try {
        FHost.Synchronize([this] { FHost.ShowProgress(false); });
    } catch (...) {
    }
    try {
        FHost.Synchronize([this, &result] { FHost.FinalStage(result); });
    } catch (...) {
    }
    FFinished = true;
}

// Takes pictures until stopped: one bitmap of w x h per picture taken. When Keep
// waits (the encoders are behind), the next picture is simply late, as after any
// slow frame: no picture is dropped and the delay in the file stays the same.
// The requests are read right after each picture (a stop known then needs no wait) and
// again after the wait, which a stop cuts short: no picture is taken after Stop.
int TRecordingThread::Capture(int w, int h, std::int32_t interval, const std::function<void(TBitmap&&)>& keep)
{
    ReadRequests();
    std::int64_t shownMs = interval;
    int n = 0;
    while (!FStop) {
        const auto t0 = TClock::now();
        bool cameraStopped = false;
        FHost.Synchronize([this, &cameraStopped] {
            // A camera that has stopped gives no picture any more: repeating its last one would
            // only make the animation stand still at its end.
            cameraStopped = FHost.CameraStopped(FCameraStopped);
            if (!cameraStopped && FHost.GetPicture(FPicture))
                FGotPicture = true;
        });
        if (cameraStopped) {
            FStop = true;
            break;
        }
        TBitmap picture(w, h, TPixelFormat::Bits24);
        StretchDraw(FPicture, picture);
        keep(std::move(picture));
        ++n;
        SetCaption(StrFormat(TStrId::InRecord, {SecondsText(shownMs), n}));
        if (n == FOpt.FrameLimit) {
            FStop = true;
            break;
        }
        shownMs += interval;
        ReadRequests();
        if (!FStop && !FPause) {
            // Sleep to the deadline: a late frame starts at once, lost time is not made up.
            SleepUntil(t0 + std::chrono::milliseconds(interval));
            ReadRequests();
        }
        if (FPause && !FStop) {
            SetCaption(StrFormat(TStrId::RecPause));
            while (FPause && !FStop) {
                SleepUntil(TClock::now() + kPausePoll);
                ReadRequests();
            }
        }
    }
    return n;
}

void TRecordingThread::RequestStop()
{
    {
        std::lock_guard<std::mutex> lock(FWakeLock);
        FStopRequested = true;
    }
    FWake.notify_all();
}

void TRecordingThread::SleepUntil(TClock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(FWakeLock);
    FWake.wait_until(lock, deadline, [this] { return FStopRequested; });
}

// Records with every picture reduced and encoded by the writer's workers as it
// comes; Stop then only waits for the pictures still queued and writes the file.
void TRecordingThread::RecordStreaming(int w, int h, std::int32_t interval, TRecordResult& result)
{
    TStreamingAnimationWriter writer(FOpt.FileName, w, h, FOpt.Animation, RecordingLimits(FOpt.Animation));
    // Frames optimised for size wait in the optimiser's window before they are coded: their
    // estimate comes from a sample, as for recordings built at Stop.
    const bool sampled = FOpt.Animation.OptimizeForSize;
    result.Frames = Capture(w, h, interval, [this, &writer, sampled](TBitmap&& picture) {
        if (sampled)
            EstimateKept(picture, writer.Added() + 1);
        writer.Add(std::move(picture));
        if (!sampled)
            EstimateStreaming(writer, writer.Added());
    });
    result.CameraStopped = FCameraStopped;
    FHost.Synchronize([this] { FHost.PausePreview(); });
    if (result.Frames == 0 || !FGotPicture) {
        result.Error = StrFormat(TStrId::ErrNoFrame);
        return;  // the writer goes without writing anything
    }
    FinishStreaming(writer, result);
}

void TRecordingThread::Save(const std::function<void(const QString& fileName)>& write, TRecordResult& result)
{
    QString fileName = FOpt.FileName;
    for (;;) {
        QString error;
        try {
            const QString problem = CheckRecordTarget(fileName, TMakeFolder::WholePath);
            if (!problem.isEmpty())
                throw std::runtime_error(QStringLiteral("\"%1\": %2").arg(fileName, problem).toStdString());
            write(fileName);
            result.FileName = fileName;
            result.Saved = true;
            return;
        } catch (const std::exception& e) {
            error = StrFormat(TStrId::ErrSaveAnim, {QString::fromUtf8(e.what())});
        }
        QString other;
        FHost.Synchronize([&] { other = FHost.SaveElsewhere(fileName, error); });
        if (other.trimmed().isEmpty()) {
            result.Error = error;
            return;
        }
        fileName = other;
    }
}

void TRecordingThread::SaveBytes(const std::vector<uint8_t>& bytes, TRecordResult& result)
{
    Save(
        [&bytes](const QString& fileName) {
            TCheckedFileStream file(QFile::encodeName(fileName).toStdString(), TFileMode::CreateSafe);
            file.WriteBuffer(bytes.data(), bytes.size());
            // Commit gives the file the replaced one's permissions, or a new file's under the umask.
            file.Commit();
        },
        result);
}

// Shows the pictures still being encoded on the status bar and progress bar,
// then writes the file.
void TRecordingThread::FinishStreaming(TStreamingAnimationWriter& writer, TRecordResult& result)
{
    const int total = writer.Added();
    FProgressPos = 0;
    FHost.Synchronize([this] { FHost.SetProgressPos(0); });
    SetProgressMaximum(total + 2);  // the frames, saving, finishing
    FHost.Synchronize([this] { FHost.ShowProgress(true); });
    auto progress = [this](int pending, int count) {
        // Every picture encoded: what is left is writing the file.
        SetCaption(pending > 0 ? StrFormat(TStrId::InEncodePending, {pending, count})
                               : StrFormat(TStrId::Saving));
        const int pos = count - pending;
        FProgressPos = pos;
        FHost.Synchronize([this, pos] { FHost.SetProgressPos(pos); });
    };
    const int fileFrames = writer.FinishEncoding(progress);
    Save([&writer](const QString& fileName) { writer.WriteFile(fileName); }, result);
    if (!result.Saved)
        return;
    AdvanceProgress();
    AdvanceProgress();
    SetCaption(StrFormat(TStrId::Finishing));
    result.FileFrames = fileFrames;
}

// Builds the animation from the frames and writes it: to a temporary file beside the
// target that replaces it only once complete.
void TRecordingThread::Build(std::vector<TBitmap>& frames, TRecordResult& result)
{
    const int n = static_cast<int>(frames.size());
    const int w = frames.front().Width();
    const int h = frames.front().Height();
    FProgressPos = 0;
    FHost.Synchronize([this] { FHost.SetProgressPos(0); });
    SetProgressMaximum(n + (FOpt.Animation.Reversal ? n - 1 : 0) + (FOpt.Animation.Loop ? 1 : 0) + 1);
    FHost.Synchronize([this] { FHost.ShowProgress(true); });

    int fileFrames = n;
    auto progress = [&](TAnimationStep step, int value, int count) {
        AdvanceProgress();
        switch (step) {
        case TAnimationStep::Combine:
            SetCaption(StrFormat(TStrId::InCombine, {value, count}));
            break;
        case TAnimationStep::CombineReversal:
            ++fileFrames;
            SetCaption(StrFormat(TStrId::InCombineRev, {value}));
            break;
        case TAnimationStep::SetDelay:
            SetCaption(StrFormat(TStrId::InSetDelay));
            break;
        case TAnimationStep::SetLoops:
            SetCaption(StrFormat(TStrId::InSetLoops));
            break;
        case TAnimationStep::Saving:
            SetCaption(StrFormat(TStrId::Saving));
            break;
        }
    };

    // Built in memory first (the frame bitmaps are released as they are added): when the file
    // cannot be written, the take can still be saved under another name.
    TGIFMemoryStream built;
    BuildAnimation(frames, w, h, FOpt.Animation, built, progress);
    SaveBytes(built.Data(), result);
    if (!result.Saved)
        return;
    AdvanceProgress();
    SetCaption(StrFormat(TStrId::Finishing));
    result.FileFrames = fileFrames;
}

// The frames the file will hold: with a frame limit those of the whole recording, else those
// taken so far.
int TRecordingThread::EstimatedPictures(int taken) const
{
    return FOpt.FrameLimit > 0 ? std::max(FOpt.FrameLimit, taken) : taken;
}

void TRecordingThread::ShowEstimate(std::int64_t bytes)
{
    if (bytes == FShownEstimate)
        return;
    FShownEstimate = bytes;
    FHost.Synchronize([this, bytes] { FHost.ShowEstimate(bytes); });
}

// Every frame is coded alone here, so the frames coded so far tell the cost of the rest.
void TRecordingThread::EstimateStreaming(const TStreamingAnimationWriter& writer, int taken)
{
    const int coded = writer.Added() - writer.Pending();
    if (coded <= 0)
        return;
    const TEncodedFrameStore& store = writer.Store();
    const double perFrame = double(store.MemoryBytes() + std::size_t(store.SpilledBytes())) / coded;
    // Screen descriptor, looping block and trailer come on top of the frames.
    constexpr int kFileBytes = 13 + 19 + 1;
    const int fileFrames = FileFrameCount(EstimatedPictures(taken), FOpt.Animation);
    ShowEstimate(kFileBytes + std::int64_t(perFrame * fileFrames + 0.5));
}

// A sample of rows of every picture is kept; after kFirstEstimateAt pictures, and at twice as
// many each time after, the sample is encoded beside the recording (the capture does not wait
// for it), and the model it gives is extrapolated at every picture. The first estimate also
// weighs the sample against the first pictures, kept whole until then.
void TRecordingThread::EstimateKept(const TBitmap& picture, int taken)
{
    FEstimateSample.push_back(EstimateSampleOf(picture));
    if (taken <= kEstimateWholePictures)
        FFirstPictures.push_back(picture);
    if (FEstimate.valid() && FEstimate.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        const TEstimate done = FEstimate.get();
        FScale = done.Scale;
        FFileEstimate = done.File;
    }
    if (!FEstimate.valid() && taken >= FNextEstimateAt) {
        FNextEstimateAt = 2 * taken;
        FEstimate = std::async(
            std::launch::async, [sample = FEstimateSample, first = std::move(FFirstPictures), scale = FScale,
                                 height = picture.Height(), options = FOpt.Animation]() mutable {
                if (!first.empty())
                    scale = SampleScaleOf(first, options);
                TFileEstimate file = EstimateFromSample(std::move(sample), height, scale, options);
                return TEstimate{scale, std::move(file)};
            });
        FFirstPictures.clear();
    }
    if (!FFileEstimate.Frames.empty())
        ShowEstimate(FFileEstimate.Bytes(EstimatedPictures(taken)));
}

// Fits the file under the size limit; when not even the smallest file fits, the host may
// still have the take saved without the limit.
void TRecordingThread::BuildWithinLimit(std::vector<TBitmap>& frames, TRecordResult& result)
{
    FProgressPos = 0;
    FHost.Synchronize([this] { FHost.SetProgressPos(0); });
    SetProgressMaximum(2);  // the search, finishing
    FHost.Synchronize([this] { FHost.ShowProgress(true); });
    SetCaption(StrFormat(TStrId::InFitSize, {LocalByteSizeText(FOpt.MaxBytes)}));
    const int w = frames.front().Width();
    const int h = frames.front().Height();
    const TSizedAnimation sized = BuildWithinSize(frames, w, h, FOpt.Animation, FOpt.MaxBytes);
    AdvanceProgress();
    if (sized.Fits) {
        SetCaption(StrFormat(TStrId::Saving));
        SaveBytes(sized.Bytes, result);
        if (!result.Saved)
            return;
        AdvanceProgress();
        SetCaption(StrFormat(TStrId::Finishing));
        result.FileFrames = FileFrameCount(int(frames.size()), FOpt.Animation);
        return;
    }
    const QString message = StrFormat(TStrId::ErrSizeNotReached, {LocalByteSizeText(FOpt.MaxBytes),
                                                                  LocalByteSizeText(sized.SmallestBytes)});
    bool saveAnyway = false;
    FHost.Synchronize([&] { saveAnyway = FHost.SaveOverLimit(message); });
    if (saveAnyway)
        Build(frames, result);
    else
        result.Error = message;
}
