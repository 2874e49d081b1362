/*
 * Replays the frames onto one screen buffer. Each frame paints its non-transparent pixels and the
 * screen is copied out. Then the frame's disposal prepares the screen for the next frame: 2 clears
 * the area, 3 restores a snapshot.
 */
#include "GiflibCompose.h"

#include <algorithm>

std::vector<TGiflibScreen> GiflibComposeFrames(const TGiflibGif& Gif)
{
    std::vector<TGiflibScreen> screens;
    // Pixels no frame has painted stay kGiflibNothing.
    TGiflibScreen screen(std::size_t(Gif.Width) * std::size_t(Gif.Height), kGiflibNothing);
    for (std::size_t f = 0; f < Gif.Frames.size(); ++f) {
        const TGiflibFrame& frame = Gif.Frames[f];
        const int disposal = frame.Control ? frame.Control->Disposal : 0;
        const int transparent = frame.Control ? frame.Control->Transparent : -1;
        const TGiflibScreen before = screen;
        const std::vector<TGiflibRgb> rgb = Gif.Rgb(f);
        // The frame is clipped at the screen's right and bottom, e.g. Left 90, Width 20 on a
        // 100-wide screen paints x 90 to 99 only.
        const int right = std::min(Gif.Width, frame.Left + frame.Width);
        const int bottom = std::min(Gif.Height, frame.Top + frame.Height);
        for (int y = frame.Top; y < bottom; ++y)
            for (int x = frame.Left; x < right; ++x) {
                // Indexing uses the frame's full width, so clipped columns are skipped while rows
                // stay aligned.
                const std::size_t i =
                    std::size_t(y - frame.Top) * std::size_t(frame.Width) + std::size_t(x - frame.Left);
                // Without a control block transparent is -1, which no index equals, so every pixel
                // paints.
                if (frame.Indices[i] == transparent)
                    continue;
                screen[std::size_t(y) * std::size_t(Gif.Width) + std::size_t(x)] =
                    std::uint32_t(rgb[i][0]) | std::uint32_t(rgb[i][1]) << 8 | std::uint32_t(rgb[i][2]) << 16;
            }
        // The screen is stored before disposal, so disposal only affects what the next frame
        // paints over.
        screens.push_back(screen);
        if (disposal == 2) {
            for (int y = frame.Top; y < bottom; ++y)
                for (int x = frame.Left; x < right; ++x)
                    screen[std::size_t(y) * std::size_t(Gif.Width) + std::size_t(x)] = kGiflibNothing;
        } else if (disposal == 3) {
            screen = before;
        }
    }
    return screens;
}
