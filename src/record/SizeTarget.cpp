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

// Walks the blocks of a GIF file: each sub-block chain, extension and image is skipped by its
// lengths, as a reader would; a frame is its image with the extensions before it.
//   header "GIF89a" | screen descriptor (7) | global table? | { 0x21 label sub-blocks | 0x2C
//   descriptor (9) local table? code size sub-blocks } | 0x3B
TGifFrameBytes SplitGifFrames(const std::vector<uint8_t>& gif)
{
    TGifFrameBytes result;
    size_t pos = 13;
    if (gif.size() < pos)
        return result;
    if (gif[10] & 0x80)
        pos += 3 * (size_t(2) << (gif[10] & 7));
    result.Header = int64_t(std::min(pos, gif.size()));
    auto skipSubBlocks = [&] {
        while (pos < gif.size() && gif[pos] != 0)
            pos += size_t(gif[pos]) + 1;
        ++pos;
    };
    size_t frameStart = pos;
    while (pos < gif.size() && gif[pos] != 0x3B) {
        if (gif[pos] == 0x21) {
            pos += 2;
            skipSubBlocks();
        } else if (gif[pos] == 0x2C && pos + 10 <= gif.size()) {
            const uint8_t flags = gif[pos + 9];
            pos += 10;
            if (flags & 0x80)
                pos += 3 * (size_t(2) << (flags & 7));
            const size_t pixels = pos;
            ++pos;  // the LZW code size
            skipSubBlocks();
            result.Frames.push_back(int64_t(std::min(pos, gif.size()) - frameStart));
            result.PixelData.push_back(int64_t(std::min(pos, gif.size()) - pixels));
            frameStart = pos;
        } else {
            break;  // not a file this program wrote
        }
    }
    return result;
}

namespace {

// Row y of the picture shrunk to w x h by averaging the source pixels each target pixel covers
// (a smaller picture of camera noise is also a calmer one). Source is 24-bit.
void ShrunkRow(const TBitmap& source, int w, int h, int y, uint8_t* out)
{
    const int sw = source.Width(), sh = source.Height();
    if (sw == w && sh == h) {
        std::memcpy(out, source.ScanLine(y), size_t(w) * 3);
        return;
    }
    const int y0 = int(int64_t(y) * sh / h), y1 = std::max(y0 + 1, int(int64_t(y + 1) * sh / h));
    for (int x = 0; x < w; ++x) {
        const int x0 = int(int64_t(x) * sw / w), x1 = std::max(x0 + 1, int(int64_t(x + 1) * sw / w));
        uint32_t sum[3] = {0, 0, 0};
        for (int sy = y0; sy < y1; ++sy) {
            const uint8_t* p = source.ScanLine(sy) + size_t(x0) * 3;
            for (int sx = x0; sx < x1; ++sx, p += 3)
                sum[0] += p[0], sum[1] += p[1], sum[2] += p[2];
        }
        const uint32_t count = uint32_t((y1 - y0) * (x1 - x0));
        for (int c = 0; c < 3; ++c)
            out[x * 3 + c] = uint8_t((sum[c] + count / 2) / count);
    }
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

// Bytes of a file of Height rows and FileFrames frames, from a Sample file of SampleHeight rows
// of the same pictures (its first frame the file's first). RowCorrection: how much better the
// picture's rows code than the sample's.
int64_t ScaleSample(const std::vector<uint8_t>& sample, int sampleHeight, int height, int fileFrames,
                    double rowCorrection)
{
    const TGifFrameBytes split = SplitGifFrames(sample);
    if (split.Frames.empty())
        return int64_t(sample.size());
    const double rows = double(height) / double(sampleHeight) * rowCorrection;
    auto frameBytes = [&](size_t i) {
        return double(split.Frames[i] - split.PixelData[i]) + double(split.PixelData[i]) * rows;
    };
    double later = 0;
    for (size_t i = 1; i < split.Frames.size(); ++i)
        later += frameBytes(i);
    const size_t n = split.Frames.size();
    const double perFrame = n > 1 ? later / double(n - 1) : frameBytes(0);
    return split.Header + std::llround(frameBytes(0) + perFrame * (fileFrames - 1)) + 1;
}

// The same for a recording's first pictures: the sampled frames as they are, each frame after
// them at the cost of the later half of the sampled ones. The first frames of a recording change
// most (the size optimiser is still learning the noise), so they overstate the rest.
TSizeModel ModelOfSample(const std::vector<uint8_t>& sample, int sampleHeight, int height,
                         double rowCorrection)
{
    const TGifFrameBytes split = SplitGifFrames(sample);
    TSizeModel model;
    model.SampleFrames = int(split.Frames.size());
    if (split.Frames.empty())
        return model;
    const double rows = double(height) / double(sampleHeight) * rowCorrection;
    auto frameBytes = [&](size_t i) {
        return double(split.Frames[i] - split.PixelData[i]) + double(split.PixelData[i]) * rows;
    };
    const size_t n = split.Frames.size(), from = std::max<size_t>(1, n / 2);
    double all = 0, recent = 0;
    for (size_t i = 0; i < n; ++i) {
        all += frameBytes(i);
        if (i >= from)
            recent += frameBytes(i);
    }
    model.SampleBytes = split.Header + std::llround(all) + 1;
    model.PerFrame = n > from ? recent / double(n - from) : frameBytes(0);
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

// Every eighth row is less like its neighbours than the picture's rows are, so the sample codes
// a little worse than the picture: the first picture, coded whole and as its sample, says by
// how much.
double RowCorrectionOf(const TBitmap& first, const TAnimationOptions& options)
{
    const std::vector<const TBitmap*> one{&first};
    TAnimationOptions plain = options;
    plain.OptimizeForSize = false;
    plain.Reversal = false;
    const int width = first.Width(), height = first.Height();
    const TGifFrameBytes whole = SplitGifFrames(Encode(FramesAt(one, width, height, 100, false), plain));
    int sampleHeight = 0;
    const TGifFrameBytes sample = SplitGifFrames(EncodeSample(one, width, height, 100, plain, sampleHeight));
    if (whole.PixelData.empty() || sample.PixelData.empty() || sample.PixelData[0] <= 1)
        return 1;
    return double(whole.PixelData[0]) / (double(sample.PixelData[0]) * height / sampleHeight);
}

class TSizeSearch {
    using TKey = std::tuple<bool, int, int, int>;
    static TKey KeyOf(const TSizeChoice& c) { return {c.Optimize, c.Tolerance, c.Colors, c.Percent}; }

public:
    TSizeSearch(const std::vector<TBitmap>& frames, int width, int height, const TAnimationOptions& options,
                int64_t maxBytes)
        : FFrames(frames)
        , FWidth(width)
        , FHeight(height)
        , FOptions(options)
        , FMaxBytes(maxBytes)
    {
        FSampleIsWhole = height < kSampledHeight;
        if (!FSampleIsWhole)
            FRowCorrection = RowCorrectionOf(frames.front(), options);
    }

    TSizedAnimation Run()
    {
        TSizedAnimation result;
        std::optional<TSizeChoice> bestFit;
        std::vector<uint8_t> bestBytes;
        std::optional<TSizeChoice> last;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::optional<TSizeChoice> choice = Choose();
            const TSizeChoice tried = choice.value_or(Smallest());
            if (last && *last == tried)
                break;  // the correction changes nothing: no better choice is known
            last = tried;
            std::vector<uint8_t> bytes = Whole(tried);
            const int64_t size = int64_t(bytes.size());
            FMeasured.emplace_back(double(Estimate(tried)), double(size) / double(Estimate(tried)));
            if (size <= FMaxBytes && (!bestFit || size > int64_t(bestBytes.size()))) {
                bestFit = tried;
                bestBytes = std::move(bytes);
            }
            if (bestFit && int64_t(bestBytes.size()) >= Low())
                break;
            if (!choice && size > FMaxBytes) {
                result.SmallestBytes = size;  // even the smallest choice is too big
                break;
            }
        }
        if (!bestFit && result.SmallestBytes == 0) {
            // The estimates kept missing: the smallest choice decides.
            std::vector<uint8_t> bytes = Whole(Smallest());
            if (int64_t(bytes.size()) <= FMaxBytes) {
                bestFit = Smallest();
                bestBytes = std::move(bytes);
            } else {
                result.SmallestBytes = int64_t(bytes.size());
            }
        }
        result.Fits = bestFit.has_value();
        result.Choice = bestFit.value_or(Smallest());
        result.Bytes = std::move(bestBytes);
        result.Width = ScaledSide(FWidth, result.Choice.Percent);
        result.Height = ScaledSide(FHeight, result.Choice.Percent);
        result.WholeEncodes = FWholeEncodes;
        result.SampleEncodes = FSampleEncodes;
        return result;
    }

private:
    int64_t Low() const { return int64_t(std::ceil(kSizeBandLow * double(FMaxBytes))); }
    // What the estimates aim at: the limit itself when they are exact, a little below it when
    // they come from the sample (a whole file over the limit costs another encode).
    double Aim() const { return (FSampleIsWhole ? 1.0 : 0.97) * double(FMaxBytes); }
    // The estimate corrected by what the whole file weighed against its estimate for the choice
    // whose estimate is nearest (the sample's error depends on how much of the file the first
    // frame is); before any whole encode, by the row correction.
    double Corrected(const TSizeChoice& choice)
    {
        const double estimate = double(Estimate(choice));
        double ratio = 1, distance = 0;
        bool measured = false;
        for (const auto& [known, knownRatio] : FMeasured) {
            const double d = std::abs(std::log(estimate / known));
            if (!measured || d < distance) {
                measured = true;
                ratio = knownRatio;
                distance = d;
            }
        }
        return estimate * ratio;
    }

    TSizeChoice Base() const { return {FOptions.OptimizeForSize, FOptions.OptimizeTolerance, 256, 100}; }
    TSizeChoice Smallest() const
    {
        return {true, kMaxOptimizeTolerance, std::end(kColorSteps)[-1], std::end(kPercentSteps)[-1]};
    }

    // The choices of one stage, from Current (first) to the smallest that stage makes.
    std::vector<TSizeChoice> Stage(int stage, const TSizeChoice& current) const
    {
        std::vector<TSizeChoice> list{current};
        if (stage == 0) {
            for (const int t : kToleranceSteps)
                if (!current.Optimize || t > current.Tolerance)
                    list.push_back({true, t, current.Colors, current.Percent});
        } else if (stage == 1) {
            for (const int c : kColorSteps)
                if (c < current.Colors)
                    list.push_back({current.Optimize, current.Tolerance, c, current.Percent});
        } else {
            for (const int p : kPercentSteps)
                if (p < current.Percent)
                    list.push_back({current.Optimize, current.Tolerance, current.Colors, p});
        }
        return list;
    }

    // The least reduction of each stage whose corrected estimate is at most the aim; a choice
    // that lands below the band hands the one before it to the next stage, once. Nothing when
    // not even the smallest choice is estimated to fit.
    std::optional<TSizeChoice> Choose()
    {
        TSizeChoice current = Base();
        std::optional<TSizeChoice> fallback;
        double fallbackSize = 0;
        bool fineTuning = false;
        for (int stage = 0; stage < 3; ++stage) {
            const std::vector<TSizeChoice> list = Stage(stage, current);
            const int found = FirstFit(list);
            if (found < 0) {
                if (fineTuning)
                    break;  // the finer choice cannot make it fit: the coarser one overshoots
                current = list.back();
                continue;
            }
            const double size = Corrected(list[size_t(found)]);
            if (size >= double(Low()) || found == 0)
                return list[size_t(found)];
            if (size > fallbackSize) {
                fallback = list[size_t(found)];
                fallbackSize = size;
            }
            if (fineTuning)
                break;  // the finer choice overshoots too: the closest of both
            fineTuning = true;
            current = list[size_t(found - 1)];
        }
        return fallback;
    }

    // Smaller down the list, so a bisection finds the first that fits the aim.
    int FirstFit(const std::vector<TSizeChoice>& list)
    {
        int lo = 0, hi = int(list.size());
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (Corrected(list[size_t(mid)]) <= Aim())
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo < int(list.size()) ? lo : -1;
    }

    int64_t Estimate(const TSizeChoice& choice)
    {
        const auto key = KeyOf(choice);
        if (const auto known = FEstimates.find(key); known != FEstimates.end())
            return known->second;
        int64_t bytes = 0;
        if (FSampleIsWhole) {
            bytes = int64_t(Whole(choice).size());
        } else {
            ++FSampleEncodes;
            std::vector<const TBitmap*> all;
            for (const TBitmap& frame : FFrames)
                all.push_back(&frame);
            int sampleHeight = 0;
            const std::vector<uint8_t> sample = EncodeSample(all, FWidth, FHeight, choice.Percent,
                                                             ChoiceOptions(FOptions, choice), sampleHeight);
            bytes = ScaleSample(sample, sampleHeight, ScaledSide(FHeight, choice.Percent),
                                FileFrameCount(int(FFrames.size()), FOptions), FRowCorrection);
        }
        FEstimates[key] = bytes;
        return bytes;
    }

    // Every frame encoded with Choice. A clip small enough to be its own sample is encoded once
    // per choice: the bytes stay for the estimate and the result alike.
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
        if (FSampleIsWhole) {
            ++FSampleEncodes;
            FSmallClipFiles[key] = bytes;
        } else {
            ++FWholeEncodes;
        }
        return bytes;
    }

    static constexpr int kToleranceSteps[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16, 20, 24, 28, 32};
    static constexpr int kColorSteps[] = {240, 224, 208, 192, 176, 160, 144, 128, 112, 96,
                                          80,  64,  56,  48,  40,  32,  28,  24,  20,  16};
    static constexpr int kPercentSteps[] = {98, 96, 94, 92, 90, 88, 86, 84, 82, 80, 78, 76, 74, 72, 70,
                                            68, 66, 64, 62, 60, 58, 56, 54, 52, 50, 48, 46, 44, 42, 40,
                                            38, 36, 34, 32, 30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10};
    static_assert(kToleranceSteps[std::size(kToleranceSteps) - 1] == kMaxOptimizeTolerance);

    const std::vector<TBitmap>& FFrames;
    int FWidth, FHeight;
    TAnimationOptions FOptions;
    int64_t FMaxBytes;
    bool FSampleIsWhole = false;
    std::map<TKey, int64_t> FEstimates;
    std::map<TKey, std::vector<uint8_t>> FSmallClipFiles;
    double FRowCorrection = 1;
    std::vector<std::pair<double, double>> FMeasured;  // estimate, whole file / estimate
    int FWholeEncodes = 0;
    int FSampleEncodes = 0;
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

TSizeModel EstimateFromSample(std::vector<TBitmap> sample, const TBitmap& firstPicture,
                              const TAnimationOptions& options)
{
    const int sampleHeight = sample.front().Height();
    const int height = firstPicture.Height();
    const double rowCorrection = sampleHeight < height ? RowCorrectionOf(firstPicture, options) : 1;
    TAnimationOptions sampleOptions = options;
    sampleOptions.Reversal = false;
    const std::vector<uint8_t> file = Encode(std::move(sample), sampleOptions);
    return ModelOfSample(file, sampleHeight, height, rowCorrection);
}
