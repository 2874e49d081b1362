#pragma once
// Fitting an animation under a size in bytes: the file lands between 90 % and 100 % of the
// limit. Three choices make it smaller, tried in this order: the tolerance of the size
// optimisation, then fewer colours, then (last) a smaller picture. The first two go in steps;
// when the first step that fits lands below the band, the step before it (too big) is brought
// into the band with a smaller picture, whose size can be tuned finely.
//
//   TSizedAnimation file = BuildWithinSize(frames, W, H, options, 2'000'000);
//   if (file.Fits) write(file.Bytes); else say("smallest: " + ByteSizeText(file.SmallestBytes));
//
// Whole encodes are slow, so the choices are compared on estimates from the first frames of the
// take, encoded whole; a tolerance is first weighed as a file at half the side, then the chosen
// one is encoded whole, and what the files weigh against their estimates corrects the estimates
// of the choices near them. All the search's encodes together take at most the work of three
// whole encodes (EncodeCost).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AnimationBuilder.h"
#include "ByteSize.h"
#include "GIFBitmap.h"

// The lower end of the band a fitted file lands in.
inline constexpr double kSizeBandLow = 0.90;

struct TSizeChoice {
    bool Optimize = false;  // through the size optimiser (with Tolerance)
    int Tolerance = 0;
    int Colors = 256;
    int Percent = 100;  // of the width and of the height

    bool operator==(const TSizeChoice&) const = default;
};

// The options of one choice, on top of what the user asked.
TAnimationOptions ChoiceOptions(const TAnimationOptions& base, const TSizeChoice& choice);
// The frame size of a choice: each side Percent of the original, at least 1.
int ScaledSide(int side, int percent);

struct TSizedAnimation {
    bool Fits = false;
    std::vector<uint8_t> Bytes;  // the file; empty when nothing fits
    TSizeChoice Choice;          // what was chosen (or, when nothing fits, the smallest tried)
    int Width = 0;               // of the file's frames
    int Height = 0;
    int64_t SmallestBytes = 0;  // when nothing fits: the smallest file reached
    int WholeEncodes = 0;       // encodes of every frame the search made (at any picture size)
    int SampleEncodes = 0;      // encodes of the sample
    double EncodeCost = 0;      // all encodes' frames and pixels, in whole encodes of the take
};

// Builds the animation of Frames (each width x height, 24-bit; left as they are) under
// maxBytes. Raises what BuildAnimation raises.
TSizedAnimation BuildWithinSize(const std::vector<TBitmap>& frames, int width, int height,
                                const TAnimationOptions& options, int64_t maxBytes);

// The frames a file holds for captured camera frames (with reversal frames).
int FileFrameCount(int captured, const TAnimationOptions& options);

// The estimate of a recording's file while it runs, from the rows of each picture that the
// size search samples (EstimateSampleOf), coded now and then with the file's options, and
// after them the same pictures once more (kReplayFrames): the size optimiser goes on settling
// the camera's noise on those as it will on the pictures to come, so the frames after the
// sample cost what the replayed ones do.
struct TFileEstimate {
    int64_t Header = 0;          // the bytes before the first frame, and the trailer
    std::vector<double> Frames;  // each frame: the pictures sampled, then the replay
    double Steady = 0;           // each frame after those (as the replay's last ones)
    double Backward = 0;         // a reversal frame against the forward frame it mirrors; 0: none
    // The file of Pictures captured pictures, reversal frames and all.
    int64_t Bytes(int pictures) const;
};
// The rows of Picture (24-bit) that the estimate encodes.
TBitmap EstimateSampleOf(const TBitmap& picture);
// How the estimate's sample weighs against the pictures' whole: the file's first frames as
// they are, coded whole; the later frames' pixel data by a factor on top of the rows left out,
// and the blocks and tables around their pixels (bytes a frame; below 0, the sample's own).
struct TSampleScale {
    std::vector<double> FirstFrames;
    double Later = 1;
    double LaterAround = -1;
};
// The scale of a take whose first pictures are firstPictures (whole, 24-bit; at least three,
// kEstimateWholePictures for an estimate that holds), to be encoded with Options.
TSampleScale SampleScaleOf(const std::vector<TBitmap>& firstPictures, const TAnimationOptions& options);
// The first pictures of a take that its estimate keeps whole.
inline constexpr int kEstimateWholePictures = 10;
// The estimate of a file of pictures Height rows high whose first pictures gave Sample (at
// least one), encoded with Options.
TFileEstimate EstimateFromSample(std::vector<TBitmap> sample, int height, const TSampleScale& scale,
                                 const TAnimationOptions& options);

// One block of a GIF file this program wrote: an extension (0x21) from its introducer to the
// end of its sub-blocks, or an image (0x2C) from its descriptor to the end of its pixel data.
struct TGifBlock {
    uint8_t Introducer = 0;
    size_t Start = 0;
    size_t End = 0;        // one past its last byte (at most the file's size)
    size_t PixelData = 0;  // an image's LZW code size byte
};
// Calls visit for each block of gif in order, up to the trailer; skips every block by its
// lengths, as a reader would. Returns false at a byte that starts no block.
//   header "GIF89a" | screen descriptor (7) | global table? | { 0x21 label sub-blocks | 0x2C
//   descriptor (9) local table? code size sub-blocks } | 0x3B
bool WalkGifBlocks(const std::vector<uint8_t>& gif, const std::function<void(const TGifBlock&)>& visit);

// Bytes of each frame of a GIF file (its extensions with it) and of what comes before the
// first frame; the trailer is not counted.
struct TGifFrameBytes {
    int64_t Header = 0;
    std::vector<int64_t> Frames;
    std::vector<int64_t> PixelData;  // of each frame: its LZW code size and data blocks
};
TGifFrameBytes SplitGifFrames(const std::vector<uint8_t>& gif);
