/*
 * Builds test documents in memory: AddTestFrame gives each frame a local colour table from
 * TestColor and pixels from the caller or PatternPixels, then adds it to the document, while
 * SaveToBytes and ExtensionBytes write through a memory stream and return its bytes.
 */
#include "GifDocBuilder.h"

#include <random>

TColor TestColor(int Index)
{
    // Red is the index's low byte, green its complement, blue 7 times it plus 3: index 1 gives
    // 0x0AFE01.
    return TColor(Index & 0xFF) | (TColor((255 - Index) & 0xFF) << 8)
           | (TColor((Index * 7 + 3) & 0xFF) << 16);
}

std::vector<uint8_t> PatternPixels(int Width, int Height, int Colors, unsigned Seed)
{
    // Smooth areas with noise, like a reduced camera picture.
    std::mt19937 Rng(Seed);
    std::vector<uint8_t> P(size_t(Width) * size_t(Height));
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            // A diagonal ramp plus 0 to 2 of noise, taken modulo Colors so every value is a valid
            // table index.
            const int Smooth = (x * 3 + y * 2) / 7 + int(Rng() % 3);
            P[size_t(y) * size_t(Width) + size_t(x)] = uint8_t(Smooth % Colors);
        }
    return P;
}

TGIFSubImage* AddTestFrame(TGIFImage& Doc, int Width, int Height, int Colors,
                           const std::vector<uint8_t>& Pixels, int Left, int Top)
{
    auto* Frame = new TGIFSubImage(&Doc);
    for (int i = 0; i < Colors; ++i)
        Frame->ColorMap().Add(TestColor(i));
    Frame->SetBounds(Left, Top, Width, Height);
    const auto Source = Pixels.empty()
                            ? PatternPixels(Width, Height, Colors, unsigned(Width * 31 + Height + Colors))
                            : Pixels;
    // All of Source is copied, so pixels given by the caller must fit the frame's buffer.
    if (Frame->Data())
        std::copy(Source.begin(), Source.end(), Frame->Data());
    Doc.Add(Frame);
    return Frame;
}

std::vector<uint8_t> SaveToBytes(TGIFImage& Doc)
{
    TGIFMemoryStream Out;
    Doc.SaveToStream(Out);
    return Out.Data();
}

std::vector<uint8_t> ExtensionBytes(const TGIFSubImage& Frame)
{
    TGIFMemoryStream Out;
    for (int i = 0; i < Frame.Extensions().Count(); ++i)
        Frame.Extensions().Extensions(i)->SaveToStream(Out);
    return Out.Data();
}
