#pragma once
// The recording's estimate of a clip's file from every number of its first pictures, as a
// recording built at Stop makes it: the estimate test holds each against the file, the
// estimate benchmark (bench/estimate) prints the extremes.
#include <cstdint>
#include <vector>

#include "AnimationBuilder.h"
#include "GIFBitmap.h"
#include "SizeTarget.h"

// The estimates of the file of all of Clip (pictures of one size, at least
// kEstimateWholePictures + 1) with Options, from its first K pictures for every K from
// kEstimateWholePictures to the last but one: which K a recording's estimate comes from depends
// on how fast the machine makes it. Each is weighed against the first pictures, as the first
// estimate does. Element i comes from kEstimateWholePictures + i pictures.
inline std::vector<int64_t> EstimatesFromEveryCount(const std::vector<TBitmap>& clip,
                                                    const TAnimationOptions& options)
{
    const int pictures = int(clip.size());
    const TSampleScale scale = SampleScaleOf({clip.begin(), clip.begin() + kEstimateWholePictures}, options);
    std::vector<TBitmap> sample;
    std::vector<int64_t> estimates;
    for (int taken = 1; taken < pictures; ++taken) {
        sample.push_back(EstimateSampleOf(clip[size_t(taken - 1)]));
        if (taken >= kEstimateWholePictures)
            estimates.push_back(
                EstimateFromSample(sample, clip.front().Height(), scale, options).Bytes(pictures));
    }
    return estimates;
}
