// libFuzzer target: any bytes through TGIFImage::LoadFromStream. A load may
// fail with GIFException; it must not crash, leak, hang or claim unbounded memory.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "GIFImage.h"
#include "GIFReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // Smaller bounds than a real load so that each input stays quick; a low
    // floor so that most frames meet the bound set by their data.
    GIFReaderLimits.MaxFramePixels = 1u << 22;
    GIFReaderLimits.MaxDocumentPixels = 1u << 24;
    GIFReaderLimits.FloorPixels = 1u << 16;
    TGIFMemoryStream stream(std::vector<uint8_t>(Data, Data + Size));
    TGIFImage image;
    int warnings = 0;
    image.OnWarning = [&](const void*, int, const std::string&) { ++warnings; };
    try {
        image.LoadFromStream(stream);
    } catch (const GIFException&) {
    }
    // Touch what was read, as a display would.
    unsigned sum = 0;
    for (int i = 0; i < image.Images().Count(); ++i) {
        TGIFSubImage* frame = image.Images().SubImages(i);
        if (frame->Data())
            sum += frame->Data()[frame->DataSize() - 1];
        frame->GetActiveColorMap();
    }
    return int(sum & 0) + (warnings & 0);
}
