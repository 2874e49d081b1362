#include "FrameEncoding.h"

#include <stdexcept>

#include "ColorReduction.h"
#include "GIFImage.h"

TEncodedFrame EncodeAnimationFrame(const TBitmap& Picture, int Width, int Height,
                                   const TAnimationOptions& Options, int Index)
{
    const int delay = AnimationFrameDelay(Options.Fps);
    if (Width <= 0 || Height <= 0 || Width > 65535 || Height > 65535)
        throw std::invalid_argument("Invalid animation size");
    if (Picture.Width() != Width || Picture.Height() != Height)
        throw std::invalid_argument("Every frame must have the animation's size");

    // A document of this one frame, set up as the whole animation's would be.
    TGIFImage doc;
    SetUpAnimationDocument(doc, Width, Height, Options);
    // The frame reduced as the animation builder reduces it (octree or best colours).
    doc.Add(*ReduceAnimationFrame(Picture, Options));
    TGIFSubImage* frame = doc.Images().SubImages(0);
    ControlOf(*frame).SetDelay(delay);
    if (Options.Loop && Index == 0)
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
const std::vector<uint8_t>& WiderHeader(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B)
{
    constexpr size_t kPacked = 10;
    if (A.size() <= kPacked)
        return B;
    if (B.size() <= kPacked)
        return A;
    return (B[kPacked] & 7) > (A[kPacked] & 7) ? B : A;
}
