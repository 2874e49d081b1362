#include "SizeTarget.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <tuple>

#include "FrameOptimizer.h"
#include "GIFTypes.h"

TAnimationOptions ChoiceOptions(const TAnimationOptions& base, const TSizeChoice& choice)
{
    TAnimationOptions options = base;
    if (choice.Optimize) {
        options.OptimizeForSize = true;
        options.OptimizeTolerance = choice.Tolerance;
    }
    options.Colors = std::min(base.Colors, choice.Colors);
    return options;
}

int ScaledSide(int side, int percent)
{
    return std::max(1, int((int64_t(side) * percent + 50) / 100));
}

int FileFrameCount(int captured, const TAnimationOptions& options)
{
    return captured + (options.Reversal && captured >= 3 ? captured - 2 : 0);
}

namespace {
// The bytes before the first block: header, screen descriptor and global colour table (at most
// the file's size); a file shorter than its first two has none.
size_t GifHeaderBytes(const std::vector<uint8_t>& gif)
{
    if (gif.size() < 13)
        return 0;
    const size_t table = (gif[10] & 0x80) ? 3 * (size_t(2) << (gif[10] & 7)) : 0;
    return std::min(gif.size(), 13 + table);
}
}  // namespace

bool WalkGifBlocks(const std::vector<uint8_t>& gif, const std::function<void(const TGifBlock&)>& visit)
{
    size_t pos = GifHeaderBytes(gif);
    if (pos == 0)
        return false;
    auto skipSubBlocks = [&] {
        while (pos < gif.size() && gif[pos] != 0)
            pos += size_t(gif[pos]) + 1;
        ++pos;
    };
    while (pos < gif.size() && gif[pos] != 0x3B) {
        TGifBlock block;
        block.Introducer = gif[pos];
        block.Start = pos;
        if (gif[pos] == 0x21) {
            pos += 2;
            skipSubBlocks();
        } else if (gif[pos] == 0x2C && pos + 10 <= gif.size()) {
            const uint8_t flags = gif[pos + 9];
            pos += 10;
            if (flags & 0x80)
                pos += 3 * (size_t(2) << (flags & 7));
            block.PixelData = pos;
            ++pos;  // the LZW code size
            skipSubBlocks();
        } else {
            return false;
        }
        block.End = std::min(pos, gif.size());
        visit(block);
    }
    return true;
}

TGifFrameBytes SplitGifFrames(const std::vector<uint8_t>& gif)
{
    TGifFrameBytes result;
    size_t frameStart = GifHeaderBytes(gif);
    if (frameStart == 0)
        return result;
    result.Header = int64_t(frameStart);
    // A file this program did not write ends the count where it stops making sense.
    WalkGifBlocks(gif, [&](const TGifBlock& block) {
        if (block.Introducer != 0x2C)
            return;
        result.Frames.push_back(int64_t(block.End - frameStart));
        result.PixelData.push_back(int64_t(block.End - std::min(block.PixelData, block.End)));
        frameStart = block.End;
    });
    return result;
}

namespace {

// Row y of the picture shrunk to w x h, each pixel the source pixel at its centre (source is
// 24-bit). Not averaged: averaging calms a camera's noise by an amount that jumps from one size
// to the next (a few pixels averaged, the next not), and so would the file's size; taken as it
// is, the noise stays the same and the file follows the picture's area, which the search can aim at.
void ShrunkRow(const TBitmap& source, int w, int h, int y, uint8_t* out)
{
    const int sw = source.Width(), sh = source.Height();
    if (sw == w && sh == h) {
        std::memcpy(out, source.ScanLine(y), size_t(w) * 3);
        return;
    }
    const uint8_t* row = source.ScanLine(int(int64_t(2 * y + 1) * sh / (2 * int64_t(h))));
    for (int x = 0; x < w; ++x)
        std::memcpy(out + 3 * size_t(x), row + 3 * size_t(int64_t(2 * x + 1) * sw / (2 * int64_t(w))), 3);
}

// The sample: one row out of every kRowEvery, across every frame. The frames keep their order,
// so the size optimiser and the shared colours see what the whole pictures show them, and every
// part of the picture (its colours, its changes, a moving object) keeps its share of the rows;
// a GIF codes row after row, so the sample's rows compress as the picture's do. The pixel data
// of a frame grows with its rows; its tables and blocks do not.
constexpr int kRowEvery = 8;
constexpr int kSampledHeight = 16 * kRowEvery;  // smaller pictures are encoded whole

bool Sampled(int y, int height)
{
    return height < kSampledHeight || y % kRowEvery == 0;
}

// Frames at Percent of Width x Height, only the rows of the sample when Sample is set: 24-bit
// pictures ready to be consumed by BuildAnimation.
std::vector<TBitmap> FramesAt(const std::vector<const TBitmap*>& frames, int width, int height, int percent,
                              bool sample)
{
    const int w = ScaledSide(width, percent), h = ScaledSide(height, percent);
    int rows = 0;
    for (int y = 0; y < h; ++y)
        rows += !sample || Sampled(y, h);
    std::vector<TBitmap> result;
    result.reserve(frames.size());
    for (const TBitmap* frame : frames) {
        TBitmap converted;
        const TBitmap* source = frame;
        if (frame->PixelFormat() != TPixelFormat::Bits24) {
            converted = *frame;
            converted.SetPixelFormat(TPixelFormat::Bits24);
            source = &converted;
        }
        TBitmap picture(w, rows, TPixelFormat::Bits24);
        for (int y = 0, row = 0; y < h; ++y)
            if (!sample || Sampled(y, h))
                ShrunkRow(*source, w, h, y, picture.ScanLine(row++));
        result.push_back(std::move(picture));
    }
    return result;
}

std::vector<uint8_t> Encode(std::vector<TBitmap> frames, const TAnimationOptions& options)
{
    const int w = frames.front().Width(), h = frames.front().Height();
    TGIFMemoryStream stream;
    BuildAnimation(frames, w, h, options, stream);
    return std::move(stream.Data());
}

// The size of a file from its first frames: those frames as they are, and each frame after
// them from how the ones after the first went down. The size optimiser settles the noise frame
// by frame, so the frames of a take cost less and less, to a floor: three groups of the later
// frames give that floor and how fast it is reached, as a geometric decay; the frames after the
// run also cost what its later half did.
struct TSizeModel {
    int64_t RunBytes = 0;  // the file of the run's frames
    int RunFrames = 0;
    double PerFrame = 0;  // each further frame, as the run's later frames cost
    // Next costs the frame after the run, what it costs above Settled shrinking by Decay per
    // frame after it (0: the run's frames do not go down).
    double Next = 0;
    double Settled = 0;
    double Decay = 0;
    int64_t Bytes(int fileFrames) const
    {
        const int later = fileFrames - RunFrames;
        if (later <= 0)
            return RunBytes;
        const double steady = PerFrame * later;
        if (Decay <= 0)
            return RunBytes + int64_t(steady + 0.5);
        // A decay fitted on a few frames overshoots as often as the frames staying as they were
        // falls short: the middle of both.
        const double settling =
            Settled * later + (Next - Settled) * (1 - std::pow(Decay, later)) / (1 - Decay);
        return RunBytes + int64_t((steady + settling) / 2 + 0.5);
    }
};

TSizeModel ModelOfRun(const std::vector<uint8_t>& run)
{
    const TGifFrameBytes split = SplitGifFrames(run);
    TSizeModel model;
    model.RunFrames = int(split.Frames.size());
    if (split.Frames.empty())
        return model;
    const std::vector<int64_t>& frames = split.Frames;
    auto frameBytes = [&](size_t i) { return double(frames[i]); };
    const size_t n = split.Frames.size(), from = std::max<size_t>(1, n / 2);
    double all = 0, recent = 0;
    for (size_t i = 0; i < n; ++i) {
        all += frameBytes(i);
        if (i >= from)
            recent += frameBytes(i);
    }
    model.RunBytes = split.Header + std::llround(all) + 1;
    model.PerFrame = n > from ? recent / double(n - from) : frameBytes(0);
    const size_t group = (n - 1) / 3;
    if (group < 2)
        return model;
    // The groups start at the first frame after the first picture, every time: where they start
    // weighs (the first later frames cost the most). The one or two frames after the last group
    // still count in PerFrame.
    double means[3] = {0, 0, 0};
    for (size_t g = 0; g < 3; ++g) {
        for (size_t i = 0; i < group; ++i)
            means[g] += frameBytes(1 + g * group + i);
        means[g] /= double(group);
    }
    const double drop1 = means[0] - means[1], drop2 = means[1] - means[2];
    if (drop1 <= 0 || drop2 <= 0 || drop2 >= drop1)
        return model;
    const double perGroup = drop2 / drop1;  // what is left of the excess after one group
    model.Decay = std::pow(perGroup, 1.0 / double(group));
    model.Settled = std::max(means[2] - drop2 * perGroup / (1 - perGroup), 0.25 * means[2]);
    // The last group's mean stands for its middle frame; the next frame is further on, past
    // the frames after the group.
    const double ahead = double(group + 1) / 2 + double(n - 1 - 3 * group);
    model.Next = model.Settled + (means[2] - model.Settled) * std::pow(model.Decay, ahead);
    return model;
}

// The sample of Frames at Percent encoded with Options: the sample's file and its height.
std::vector<uint8_t> EncodeSample(const std::vector<const TBitmap*>& frames, int width, int height,
                                  int percent, const TAnimationOptions& options, int& sampleHeight)
{
    std::vector<TBitmap> pictures = FramesAt(frames, width, height, percent, true);
    sampleHeight = pictures.front().Height();
    return Encode(std::move(pictures), options);
}

// The estimate of a choice encodes the first frames of the take whole, at the choice: the first
// of them is the file's first frame, the ones after it are coded against the frame before, with
// their own colours, at the file's picture size, as the file's are, and cost less and less while
// the size optimiser settles the noise; the frames after the run are extrapolated as a
// the model of a run does (ModelOfRun). What does not grow with the picture (the blocks and
// tables around the pixels) is taken from the frames after the first few. A take shorter than
// twice the run is its own sample. The steps of the ladder are compared on runs at half the
// side (a quarter of the work); a run at the full size is made for the step the file is chosen
// in, and the picture sizes between follow from the two.
constexpr int kRunFrames = 7;
constexpr int kMinRunFrames = 4;
constexpr int kSettlingFrames = 2;
constexpr int kSampledFrames = 2 * kRunFrames;

class TSizeSearch {
    using TKey = std::tuple<bool, int, int, int>;
    static TKey KeyOf(const TSizeChoice& c) { return {c.Optimize, c.Tolerance, c.Colors, c.Percent}; }
    static bool SameRung(const TSizeChoice& a, const TSizeChoice& b)
    {
        return a.Optimize == b.Optimize && a.Tolerance == b.Tolerance && a.Colors == b.Colors;
    }

    struct TMeasure {
        TSizeChoice Choice;
        double Estimate = 0;
        double Bytes = 0;
    };
    // Of each run: its first frame's bytes, and those of its frames after the first few.
    struct TRun {
        double First = 0;
        double Later = 0;
        int LaterCount = 0;
        int FileFrames = 0;
        double Estimate = 0;  // the file it extrapolates to
    };

public:
    TSizeSearch(const std::vector<TBitmap>& frames, int width, int height, const TAnimationOptions& options,
                int64_t maxBytes)
        : FFrames(frames)
        , FWidth(width)
        , FHeight(height)
        , FOptions(options)
        , FMaxBytes(maxBytes)
    {
        FSampleIsWhole = int(frames.size()) < kSampledFrames;
        BuildLadder();
    }

    TSizedAnimation Run()
    {
        TSizedAnimation result;
        std::optional<TSizeChoice> bestFit;
        std::vector<uint8_t> bestBytes;
        auto keep = [&](const TSizeChoice& choice, std::vector<uint8_t>& bytes) {
            if (int64_t(bytes.size()) <= FMaxBytes && (!bestFit || bytes.size() > bestBytes.size())) {
                bestFit = choice;
                bestBytes = std::move(bytes);
            }
        };
        double aim = kAim;
        for (int attempt = 0; attempt < kWholeAttempts; ++attempt) {
            if (!FSampleIsWhole && attempt > 0 && FCost + kChooseReserve > kWorkBudget)
                break;  // too little work left for the estimates of another choice
            std::optional<TSizeChoice> choice = Choose(aim);
            if (!choice)
                break;  // not even the smallest choice is estimated to fit
            if (const std::optional<TSizeChoice> small = CalibrationOf(*choice)) {
                std::vector<uint8_t> bytes = Whole(*small);
                keep(*small, bytes);
                continue;
            }
            if (Tried(*choice))
                break;  // what the files weighed changes nothing
            Estimate(*choice);
            std::optional<TSizeChoice> affordable = Affordable(*choice);
            if (affordable && affordable->Percent < choice->Percent) {
                if (bestFit && Corrected(*affordable) <= double(bestBytes.size()))
                    break;                             // the work left makes no larger file that fits
                affordable = Affordable(*affordable);  // its estimate took work too
                if (affordable)
                    Estimate(*affordable);  // from the runs there are
            }
            if (!affordable)
                break;
            std::vector<uint8_t> bytes = Whole(*affordable);
            const bool over = int64_t(bytes.size()) > FMaxBytes;
            keep(*affordable, bytes);
            if (bestFit && int64_t(bestBytes.size()) >= Low())
                break;
            aim = over ? kLastAim : kAim;  // after a file too big, aim lower, so that one fits
        }
        if (!bestFit) {
            // Every estimate missed, or nothing is estimated to fit: the smallest choice decides.
            const TSizeChoice smallest = Smallest();
            std::vector<uint8_t> bytes = Whole(smallest);
            const int64_t size = int64_t(bytes.size());
            keep(smallest, bytes);
            if (!bestFit)
                result.SmallestBytes = size;
        }
        result.Fits = bestFit.has_value();
        result.Choice = bestFit.value_or(Smallest());
        result.Bytes = std::move(bestBytes);
        result.Width = ScaledSide(FWidth, result.Choice.Percent);
        result.Height = ScaledSide(FHeight, result.Choice.Percent);
        result.WholeEncodes = FWholeEncodes;
        result.SampleEncodes = FSampleEncodes;
        result.EncodeCost = FCost;
        return result;
    }

private:
    // Files of every frame, the one at half the side that weighs a tolerance included.
    static constexpr int kWholeAttempts = 5;
    // Where the file is aimed in the band, as a share of the limit.
    static constexpr double kAim = 0.96;
    static constexpr double kLastAim = 0.93;
    // The search's encodes together take at most this many whole encodes' work.
    static constexpr double kWorkBudget = 3.0;
    static constexpr double kChooseReserve = 0.3;  // the runs another choice may need
    // A tolerance's first whole file is encoded at this share of each side: the optimiser
    // settles a camera's noise over some 20 frames, which the first frames cannot tell (their
    // estimate can be a third off), and the file at half the side tells it for every size of
    // the step (see FromSmallerOrLarger), at a quarter of the work.
    static constexpr int kCalibrationPercent = 50;
    static constexpr double kLargerPictureGain = 0.025;
    static constexpr double kCalibrateAbove = 0.5;  // of the picture's area

    // The smaller picture that calibrates Choice's step first, when no file was weighed yet and
    // a whole file of Choice would cost much more. Nothing when Choice goes ahead.
    std::optional<TSizeChoice> CalibrationOf(const TSizeChoice& choice) const
    {
        if (FSampleIsWhole || !choice.Optimize || choice.Tolerance == 0
            || Area(choice.Percent) <= kCalibrateAbove)
            return std::nullopt;
        if (!FMeasured.empty())
            return std::nullopt;  // once: weighing a neighbouring step too takes the work a file needs
        TSizeChoice small = choice;
        small.Percent = kCalibrationPercent;
        if (FCost + Area(small.Percent) + Area(choice.Percent) > kWorkBudget)
            return std::nullopt;
        return small;
    }

    // Choice, or the same step at the largest picture the work left allows (smaller, so it fits
    // as well); nothing when not even the smallest picture is left.
    std::optional<TSizeChoice> Affordable(TSizeChoice choice) const
    {
        if (FSampleIsWhole)
            return choice;  // every estimate was a whole file: the choice is one of them
        while (FCost + Area(choice.Percent) > kWorkBudget - Area(kMinPercent)) {
            if (choice.Percent <= kMinPercent)
                return std::nullopt;
            --choice.Percent;
        }
        return choice;
    }

    int64_t Low() const { return int64_t(std::ceil(kSizeBandLow * double(FMaxBytes))); }
    // Estimates taken as landing in the band: a little inside it, as long as no file has shown
    // how far the estimates are off; exact ones (the clip is its own sample) as they are.
    double LowAccepted() const
    {
        return (FSampleIsWhole ? kSizeBandLow : FMeasured.empty() ? 0.92 : 0.91) * double(FMaxBytes);
    }
    double HighAccepted() const
    {
        return (FSampleIsWhole ? 1.0 : FMeasured.empty() ? 0.98 : 0.99) * double(FMaxBytes);
    }

    bool Tried(const TSizeChoice& choice) const
    {
        return std::any_of(FMeasured.begin(), FMeasured.end(),
                           [&](const TMeasure& m) { return m.Choice == choice; });
    }

    // The steps from the file as asked to the smallest, at the full picture size: the
    // tolerances, then fewer colours at the largest tolerance.
    void BuildLadder()
    {
        FLadder.push_back({FOptions.OptimizeForSize, FOptions.OptimizeTolerance, 256, 100});
        for (const int t : kToleranceSteps)
            if (!FOptions.OptimizeForSize || t > FOptions.OptimizeTolerance)
                FLadder.push_back({true, t, 256, 100});
        const TSizeChoice top = FLadder.back();
        for (const int c : kColorSteps)
            FLadder.push_back({true, top.Tolerance, c, 100});
    }
    TSizeChoice Smallest() const
    {
        TSizeChoice smallest = FLadder.back();
        smallest.Percent = kMinPercent;
        return smallest;
    }

    // The place of a choice's step on the ladder; a step fine-tuned with fewer colours goes
    // between its own and the next.
    double RungOf(const TSizeChoice& choice) const
    {
        for (size_t i = 0; i < FLadder.size(); ++i)
            if (SameRung(FLadder[i], choice))
                return double(i);
        for (size_t i = 0; i < FLadder.size(); ++i)
            if (FLadder[i].Optimize == choice.Optimize && FLadder[i].Tolerance == choice.Tolerance)
                return double(i) + 0.5 * (256 - choice.Colors) / 256;
        return 0;
    }

    // The estimate corrected by what the files encoded so far weighed against their estimates.
    // Of the same step, the ratio at the picture sizes around this one (interpolated); else the
    // ratios of the steps around it (a plain file, each frame coded on its own, is estimated
    // as it is), else of the nearest step. A file is never estimated larger than one of a
    // smaller choice that was weighed, nor smaller than one of a larger choice.
    double Corrected(const TSizeChoice& choice)
    {
        const double estimate = Estimate(choice);
        const double rung = RungOf(choice);
        auto logRatio = [](const TMeasure& m) { return std::log(m.Bytes / m.Estimate); };
        double corrected = 0;
        // Per step, the measure nearest this picture size; this step's around it.
        const TMeasure* below = nullptr;
        const TMeasure* above = nullptr;
        std::map<double, const TMeasure*> steps;
        for (const TMeasure& m : FMeasured) {
            const double r = RungOf(m.Choice);
            if (r == rung) {
                if (m.Choice.Percent <= choice.Percent
                    && (!below || m.Choice.Percent > below->Choice.Percent))
                    below = &m;
                if (m.Choice.Percent >= choice.Percent
                    && (!above || m.Choice.Percent < above->Choice.Percent))
                    above = &m;
            }
            auto& nearest = steps[r];
            if (!nearest
                || std::abs(m.Choice.Percent - choice.Percent)
                       < std::abs(nearest->Choice.Percent - choice.Percent))
                nearest = &m;
        }
        double log = 0;
        const TMeasure* nearest =
            !below                                                                             ? above
            : !above                                                                           ? below
            : choice.Percent - below->Choice.Percent <= above->Choice.Percent - choice.Percent ? below
                                                                                               : above;
        if (nearest) {
            corrected = FromSmallerOrLarger(choice, *nearest);
        } else if (rung == 0 && !choice.Optimize) {
            log = 0;
        } else {
            std::map<double, double> known;  // step, log ratio
            for (const auto& [r, m] : steps)
                known[r] = logRatio(*m);
            // A plain file is estimated as it is; a tolerance's settling is like its
            // neighbours', not halfway to a plain file's.
            if (!FLadder.front().Optimize && !known.count(0) && !(choice.Optimize && choice.Tolerance > 0))
                known[0] = 0;
            const auto next = known.upper_bound(rung);
            if (next != known.end() && next != known.begin()) {
                const auto previous = std::prev(next);
                const double at = double(rung - previous->first) / double(next->first - previous->first);
                log = previous->second * (1 - at) + next->second * at;
            } else if (next != known.end()) {
                log = next->second;
            } else if (!known.empty()) {
                log = known.rbegin()->second;
            }
        }
        if (!nearest)
            corrected = estimate * std::exp(log);
        for (const TMeasure& m : FMeasured) {
            const double r = RungOf(m.Choice);
            if (r >= rung && m.Choice.Percent <= choice.Percent)
                corrected = std::max(corrected, m.Bytes);
            if (r <= rung && m.Choice.Percent >= choice.Percent)
                corrected = std::min(corrected, m.Bytes);
        }
        return corrected;
    }

    // The file of Choice from a file of the same step at another picture size: its first frame
    // as the run at Choice's size codes it, the rest of the weighed file in proportion to the
    // run's later frames at both sizes. What the optimiser settles over the take is then taken
    // from a real file, and only how the frames grow with the picture from the runs (their raw
    // bytes follow the picture size more closely than the estimates extrapolated from them).
    // A larger picture codes a little better per pixel than its runs say: measured on camera
    // clips, about 2.5 % less per doubling of the side.
    double FromSmallerOrLarger(const TSizeChoice& choice, const TMeasure& measured)
    {
        if (choice.Percent == measured.Choice.Percent)
            return measured.Bytes;
        const TRun run = RunOf(choice);
        const TRun runThere = RunOf(measured.Choice);
        if (runThere.Later <= 0 || measured.Bytes <= runThere.First)
            return Estimate(choice) * measured.Bytes / measured.Estimate;
        const double bytes = run.First + (measured.Bytes - runThere.First) * run.Later / runThere.Later;
        return bytes / (1 + kLargerPictureGain * std::log2(double(choice.Percent) / measured.Choice.Percent));
    }

    // The first step of the ladder estimated to fit; the step before it, too big, is brought
    // into the band by a smaller picture when the first that fits lands below it. Nothing when
    // not even the smallest picture of the last step is estimated to fit.
    std::optional<TSizeChoice> Choose(double aim)
    {
        const double high = HighAccepted();
        if (Corrected(FLadder.front()) <= high)
            return FLadder.front();  // fits as asked
        const int lo = FirstFitting(FLadder, 1, high);
        // A step that fits and lands in the band needs no smaller picture.
        if (lo < int(FLadder.size()) && Corrected(FLadder[size_t(lo)]) >= kSizeBandLow * double(FMaxBytes))
            return FLadder[size_t(lo)];
        TSizeChoice tooBig = FLadder[size_t(lo - 1)];
        if (!tooBig.Optimize && tooBig.Colors == 256) {
            // The file as asked, without the size optimisation, with fewer colours when that
            // lands in the band. An optimised one is tuned by its picture size only: there fewer
            // colours can make the file larger (the noise crosses the tolerance more often).
            std::vector<TSizeChoice> fewer;
            for (const int c : kFineColorSteps)
                if (c < tooBig.Colors)
                    fewer.push_back({tooBig.Optimize, tooBig.Tolerance, c, 100});
            const int first = FirstFitting(fewer, 0, high);
            if (first < int(fewer.size()) && Corrected(fewer[size_t(first)]) >= LowAccepted())
                return fewer[size_t(first)];
            if (first > 0)
                tooBig = fewer[size_t(first - 1)];
        }
        return ShrunkToFit(tooBig, aim * double(FMaxBytes));
    }

    // The first of Steps from From on whose corrected estimate is at most High, or their count:
    // each step makes a smaller file than the one before, so a halving search finds it.
    int FirstFitting(const std::vector<TSizeChoice>& steps, int from, double high)
    {
        int last = int(steps.size());
        while (from < last) {
            const int mid = (from + last) / 2;
            if (Corrected(steps[size_t(mid)]) <= high)
                last = mid;
            else
                from = mid + 1;
        }
        return from;
    }

    // Step at the picture size whose corrected estimate is Target: the file of a step shrinks
    // about as a power of the picture's side, which two estimates pin down; a few tries land
    // inside the accepted range.
    std::optional<TSizeChoice> ShrunkToFit(TSizeChoice step, double target)
    {
        const double low = LowAccepted(), high = HighAccepted();
        std::map<int, double> known;  // percent, corrected estimate
        step.Percent = 100;
        known[100] = Corrected(step);
        // The pixel data goes with the picture's area; the blocks and tables around it stay.
        const auto fixedAt100 = FFixed.find(KeyOf(step));
        const double fixed = fixedAt100 != FFixed.end() ? std::min(fixedAt100->second, 0.8 * target) : 0;
        auto grows = [&](double size) { return std::max(size - fixed, 1.0); };
        double exponent = 2;
        int percent = 100;
        std::optional<TSizeChoice> best;
        double bestSize = 0;
        for (int tries = 0;; ++tries) {
            // From the nearest known sizes around the target.
            auto above = known.end(), below = known.end();
            for (auto it = known.begin(); it != known.end(); ++it) {
                if (it->second > target && (above == known.end() || it->first < above->first))
                    above = it;
                if (it->second <= target && (below == known.end() || it->first > below->first))
                    below = it;
            }
            if (above != known.end() && below != known.end() && above->first != below->first
                && above->second > below->second)
                exponent = std::log(grows(above->second) / grows(below->second))
                           / std::log(double(above->first) / below->first);
            const auto from = above != known.end() ? above : below;
            const double next =
                from->first
                * std::pow(grows(target) / grows(from->second), 1 / std::clamp(exponent, 0.5, 4.0));
            percent = std::clamp(int(std::lround(next)), kMinPercent, 99);
            if (known.count(percent))
                percent = std::clamp(percent + (known[percent] > target ? -1 : 1), kMinPercent, 99);
            if (known.count(percent)) {
                // Estimates that disagree: a step below the smallest picture estimated too big.
                for (const auto& [p, size] : known)
                    if (size > high) {
                        percent = std::max(kMinPercent, p - 1);
                        break;
                    }
                if (known.count(percent))
                    break;
            }
            step.Percent = percent;
            if (tries == (FSampleIsWhole ? kExactShrinkTries : kShrinkTries)) {
                // The picture size the estimates point at, taken without another estimate.
                if (!best)
                    best = step;
                break;
            }
            const double size = Corrected(step);
            known[percent] = size;
            if (size <= high && size > bestSize) {
                best = step;
                bestSize = size;
            }
            if (size >= low && size <= high)
                break;
        }
        if (!best && known.begin()->first > kMinPercent) {
            // Every size estimated was too big: a picture clearly smaller than the smallest.
            step.Percent =
                std::max(kMinPercent, known.begin()->first - std::max(1, known.begin()->first / 10));
            best = step;
        }
        return best;
    }

    double Estimate(const TSizeChoice& choice)
    {
        const auto key = KeyOf(choice);
        if (const auto known = FEstimates.find(key); known != FEstimates.end())
            return known->second;
        double bytes = 0;
        const TSizeChoice half = AtPercent(choice, kCalibrationPercent);
        if (FSampleIsWhole) {
            bytes = double(Whole(choice).size());
        } else if (choice.Percent == kCalibrationPercent || choice == FLadder.front()) {
            bytes = RunAt(choice).Estimate;
        } else if (choice.Percent == 100) {
            // A step of the ladder is compared at half the side, a quarter of the work: the
            // file as asked says how the full picture weighs against it.
            const TSizeChoice asked = FLadder.front();
            bytes = Estimate(half) * Estimate(asked) / Estimate(AtPercent(asked, kCalibrationPercent));
        } else {
            // Other picture sizes follow the step's runs at the full size and half of it.
            bytes = Estimate(half) * RunFileBytes(RunOf(choice)) / RunFileBytes(RunAt(half));
        }
        FEstimates[key] = bytes;
        return bytes;
    }

    // A run is about a sixth of the take, so that its work stays small beside a whole file.
    int RunFrames() const
    {
        return std::clamp(int(FFrames.size()) * kRunFrames / 40, kMinRunFrames, kRunFrames);
    }

    static TSizeChoice AtPercent(TSizeChoice choice, int percent)
    {
        choice.Percent = percent;
        return choice;
    }

    // The run of Choice: its own, or, between and around the full size and half of it, as a
    // power of the side through the runs there.
    TRun RunOf(const TSizeChoice& choice)
    {
        if (const auto known = FRuns.find(KeyOf(choice)); known != FRuns.end())
            return known->second;
        const TRun a = RunAt(AtPercent(choice, 100));
        const TRun b = RunAt(AtPercent(choice, kCalibrationPercent));
        const double at =
            std::log(double(choice.Percent) / kCalibrationPercent) / std::log(100.0 / kCalibrationPercent);
        auto between = [&](double large, double small) {
            if (large <= 0 || small <= 0)
                return small * Area(choice.Percent) / Area(kCalibrationPercent);
            return small * std::pow(large / small, at);
        };
        TRun run = b;
        run.First = between(a.First, b.First);
        run.Later = between(a.Later, b.Later);
        return run;
    }
    static double RunFileBytes(const TRun& run)
    {
        return run.First + (run.LaterCount > 0 ? run.Later / run.LaterCount * (run.FileFrames - 1) : 0);
    }

    // The run of Choice, encoded the first time it is asked for.
    const TRun& RunAt(const TSizeChoice& choice)
    {
        const auto key = KeyOf(choice);
        if (!FRuns.count(key)) {
            ++FSampleEncodes;
            FRuns[key] = EncodeRun(choice);
        }
        return FRuns.at(key);
    }

    TRun EncodeRun(const TSizeChoice& choice)
    {
        const int n = int(FFrames.size());
        TAnimationOptions options = ChoiceOptions(FOptions, choice);
        options.Reversal = false;
        std::vector<const TBitmap*> frames;
        for (int i = 0; i < std::min(n, RunFrames()); ++i)
            frames.push_back(&FFrames[size_t(i)]);
        const std::vector<uint8_t> run =
            Encode(FramesAt(frames, FWidth, FHeight, choice.Percent, false), options);
        const TGifFrameBytes split = SplitGifFrames(run);
        FCost += double(frames.size()) * Area(choice.Percent) / double(n);
        if (split.Frames.empty())
            return {};
        TRun result;
        double laterPixels = 0;
        for (size_t i = std::min<size_t>(kSettlingFrames, split.Frames.size() - 1); i < split.Frames.size();
             ++i) {
            result.Later += double(split.Frames[i]);
            laterPixels += double(split.PixelData[i]);
            ++result.LaterCount;
        }
        result.First = double(split.Frames.front());
        result.FileFrames = FileFrameCount(n, FOptions);
        // What does not grow with the picture: the blocks and colour tables around each frame's
        // pixels, the same at every picture size of the step.
        const double firstPixels = double(split.PixelData.front());
        const bool later = split.Frames.size() > 1;
        const double aroundLater = later ? result.Later / result.LaterCount - laterPixels / result.LaterCount
                                         : result.First - firstPixels;
        FFixed[KeyOf(AtPercent(choice, 100))] =
            double(split.Header) + (result.First - firstPixels) + aroundLater * (result.FileFrames - 1) + 1;
        // The frames after the run go on costing less while the optimiser settles the noise.
        result.Estimate = double(ModelOfRun(run).Bytes(result.FileFrames));
        return result;
    }

    // The share of the picture's pixels left at Percent.
    double Area(int percent) const
    {
        return double(ScaledSide(FWidth, percent)) * ScaledSide(FHeight, percent)
               / (double(FWidth) * FHeight);
    }

    // Every frame encoded with Choice; what it weighs against its estimate is kept. A clip short
    // enough to be its own sample is encoded once per choice: the bytes stay for the estimate and
    // the result alike.
    std::vector<uint8_t> Whole(const TSizeChoice& choice)
    {
        const auto key = KeyOf(choice);
        if (const auto known = FSmallClipFiles.find(key); known != FSmallClipFiles.end())
            return known->second;
        std::vector<const TBitmap*> all;
        for (const TBitmap& frame : FFrames)
            all.push_back(&frame);
        std::vector<uint8_t> bytes =
            Encode(FramesAt(all, FWidth, FHeight, choice.Percent, false), ChoiceOptions(FOptions, choice));
        FCost += Area(choice.Percent);
        if (FSampleIsWhole) {
            ++FSampleEncodes;
            FSmallClipFiles[key] = bytes;
            const TGifFrameBytes split = SplitGifFrames(bytes);
            double fixed = double(split.Header) + 1;
            for (size_t i = 0; i < split.Frames.size(); ++i)
                fixed += double(split.Frames[i] - split.PixelData[i]);
            FFixed[key] = fixed;
        } else {
            ++FWholeEncodes;
            FMeasured.push_back({choice, Estimate(choice), double(bytes.size())});
        }
        return bytes;
    }

    static constexpr int kToleranceSteps[] = {2, 4, 6, 8, 10, 12, 14, 16, 20, 24, 32};
    static constexpr int kColorSteps[] = {192, 128, 96, 64, 32, 16};
    static constexpr int kFineColorSteps[] = {224, 192, 160, 128, 96, 64, 48, 32, 24, 16};
    static constexpr int kMinPercent = 10;
    static constexpr int kShrinkTries = 2;
    static constexpr int kExactShrinkTries = 6;  // a take short enough to be its own sample
    static_assert(kToleranceSteps[std::size(kToleranceSteps) - 1] == kMaxOptimizeTolerance);

    const std::vector<TBitmap>& FFrames;
    int FWidth, FHeight;
    TAnimationOptions FOptions;
    int64_t FMaxBytes;
    bool FSampleIsWhole = false;
    std::vector<TSizeChoice> FLadder;
    std::map<TKey, double> FEstimates;
    std::map<TKey, double> FFixed;  // of the estimates: the bytes that do not grow with the picture
    std::map<TKey, TRun> FRuns;
    std::map<TKey, std::vector<uint8_t>> FSmallClipFiles;
    std::vector<TMeasure> FMeasured;
    int FWholeEncodes = 0;
    int FSampleEncodes = 0;
    double FCost = 0;
};

}  // namespace

TSizedAnimation BuildWithinSize(const std::vector<TBitmap>& frames, int width, int height,
                                const TAnimationOptions& options, int64_t maxBytes)
{
    if (frames.empty())
        throw std::invalid_argument("No frames to write");
    for (const TBitmap& f : frames)
        if (f.Width() != width || f.Height() != height)
            throw std::invalid_argument("Every frame must have the animation's size");
    return TSizeSearch(frames, width, height, options, maxBytes).Run();
}

TBitmap EstimateSampleOf(const TBitmap& picture)
{
    return std::move(FramesAt({&picture}, picture.Width(), picture.Height(), 100, true).front());
}

namespace {

// The frames of the estimate that come after the pictures: the same pictures once more from the
// first, Count frames of them. Taken in their order, what moves goes on moving as it did, and
// no picture comes between two of the same (the optimiser would restore the one before it, at
// no cost); a camera's noise in each picture is what the pictures to come will have.
template <typename T>
void AppendReplay(std::vector<T>& pictures, int count)
{
    const size_t taken = pictures.size();
    if (taken < 3)
        return;
    pictures.reserve(taken + size_t(count));
    for (int i = 0; i < count; ++i)
        pictures.push_back(pictures[size_t(i) % taken]);
}

// Enough frames for the optimiser to settle a camera's noise: it averages a pixel over up to 16
// frames, and the pixels whose noise carries them past the tolerance start again.
constexpr int kReplayFrames = 32;
// The replay that weighs the rows against the whole pictures: past the first pictures' own
// settling, as most frames of a take are.
constexpr int kScaleReplayFrames = 20;

}  // namespace

// Every eighth row is less like its neighbours than the picture's rows are, and a frame's rows
// need fewer colours than its picture, so the sample codes differently from the pictures: worse
// where the noise is (LZW finds shorter runs), far smaller through the size optimiser at a high
// tolerance (a quarter at 16: fewer colours), and the first few frames of rows differently
// again. The take's first pictures, coded whole and as their sample with the file's options,
// give the file's first frames as they are; coded on, replayed, they say what the later frames'
// pixels weigh against their rows, and what those frames carry around their pixels: colour
// tables of their own where the first frame's does not serve (the rows' frames come with
// smaller ones or none).
TSampleScale SampleScaleOf(const std::vector<TBitmap>& firstPictures, const TAnimationOptions& options)
{
    TSampleScale scale;
    std::vector<const TBitmap*> pictures;
    for (const TBitmap& picture : firstPictures)
        pictures.push_back(&picture);
    if (pictures.size() < 3)
        return scale;
    AppendReplay(pictures, kScaleReplayFrames);
    const int width = pictures.front()->Width(), height = pictures.front()->Height();
    TAnimationOptions run = options;
    run.Reversal = false;
    int sampleHeight = 0;
    const TGifFrameBytes sample =
        SplitGifFrames(EncodeSample(pictures, width, height, 100, run, sampleHeight));
    if (sampleHeight >= height)
        return scale;  // small pictures are their own sample
    const TGifFrameBytes whole = SplitGifFrames(Encode(FramesAt(pictures, width, height, 100, false), run));
    if (whole.Frames.size() != pictures.size() || sample.Frames.size() != pictures.size())
        return scale;
    const double rows = double(height) / sampleHeight;
    double wholePixels = 0, samplePixels = 0, around = 0;
    for (size_t i = firstPictures.size(); i < whole.Frames.size(); ++i) {
        wholePixels += double(whole.PixelData[i]);
        samplePixels += double(sample.PixelData[i]) * rows;
        around += double(whole.Frames[i] - whole.PixelData[i]);
    }
    if (samplePixels <= 0)
        return scale;
    for (size_t i = 0; i < firstPictures.size(); ++i)
        scale.FirstFrames.push_back(double(whole.Frames[i]));
    scale.Later = wholePixels / samplePixels;
    scale.LaterAround = around / double(kScaleReplayFrames);
    return scale;
}

// The sample and its replay are coded as the file will be, reversal frames and all: those run
// back over the replay and the sample, and say what a frame going back costs against the one
// going forward that it mirrors.
TFileEstimate EstimateFromSample(std::vector<TBitmap> sample, int height, const TSampleScale& scale,
                                 const TAnimationOptions& options)
{
    const int sampleHeight = sample.front().Height();
    const size_t sampled = sample.size();
    AppendReplay(sample, kReplayFrames);
    const size_t forward = sample.size();
    const TGifFrameBytes split = SplitGifFrames(Encode(std::move(sample), options));
    TFileEstimate estimate;
    if (split.Frames.size() < forward)
        return estimate;
    const double rows = double(height) / double(sampleHeight);
    auto scaled = [&](size_t i) {
        const double around =
            scale.LaterAround >= 0 ? scale.LaterAround : double(split.Frames[i] - split.PixelData[i]);
        return around + double(split.PixelData[i]) * rows * scale.Later;
    };
    estimate.Header = split.Header + 1;
    for (size_t i = 0; i < forward; ++i)
        estimate.Frames.push_back(i < sampled && i < scale.FirstFrames.size() ? scale.FirstFrames[i]
                                                                              : scaled(i));
    const size_t tail = std::max<size_t>(1, (forward - sampled) / 4);
    for (size_t i = forward - tail; i < forward; ++i)
        estimate.Steady += estimate.Frames[i] / double(tail);
    double back = 0, mirrored = 0;
    for (size_t i = forward; i < split.Frames.size(); ++i)
        back += scaled(i);
    for (size_t i = 2; i < forward; ++i)
        mirrored += scaled(i);
    if (back > 0 && mirrored > 0)
        estimate.Backward = back / mirrored;
    return estimate;
}

int64_t TFileEstimate::Bytes(int pictures) const
{
    auto frame = [&](int i) { return i < int(Frames.size()) ? Frames[size_t(i)] : Steady; };
    double forward = 0, mirrored = 0;
    for (int i = 0; i < pictures; ++i) {
        forward += frame(i);
        if (i >= 2)
            mirrored += frame(i);  // a reversal frame shows picture i - 1 after picture i
    }
    return Header + std::llround(forward + Backward * mirrored);
}
