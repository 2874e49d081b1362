#include "FrameEncoding.h"

#include <stdexcept>

#include "ColorReduction.h"
#include "GIFImage.h"

TEncodedFrame EncodeAnimationFrame(const TBitmap& picture, int width, int height,
                                   const TAnimationOptions& options, int index)
{
    const int delay = AnimationFrameDelay(options.Fps);
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
        throw std::invalid_argument("Invalid animation size");
    if (picture.Width() != width || picture.Height() != height)
        throw std::invalid_argument("Every frame must have the animation's size");

    // A document of this one frame, set up as the whole animation's would be.
    TGIFImage doc;
    SetUpAnimationDocument(doc, width, height, options);
    // The frame reduced as the animation builder reduces it (octree or best colours).
    doc.Add(*ReduceAnimationFrame(picture, options));
    TGIFSubImage* frame = doc.Images().SubImages(0);
    ControlOf(*frame).SetDelay(delay);
    if (options.Loop && index == 0)
        AddLoopBlock(*frame, 0);

    TEncodedFrame out;
    TGIFMemoryStream bytes;
    frame->SaveToStream(bytes);
    out.Bytes = std::move(bytes.Data());
    TGIFMemoryStream header;
    doc.Header().SaveToStream(header);
    out.Header = std::move(header.Data());
    return out;
}

//   "GIF89a" | width height (16 each) | packed G RRR S TTT | ...
// TTT: table size 2^(TTT+1).
const std::vector<uint8_t>& WiderHeader(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    constexpr size_t kPacked = 10;
    if (a.size() <= kPacked)
        return b;
    if (b.size() <= kPacked)
        return a;
    return (b[kPacked] & 7) > (a[kPacked] & 7) ? b : a;
}
