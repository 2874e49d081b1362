#pragma once
// A GIF as giflib (a decoder we did not write) reads it, in the few facts the window and
// recording tests check.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Giflib.h"

struct TProbeFrame {
    int Delay = -1;  // hundredths of a second, -1 without a graphic control block
    int Width = 0, Height = 0;
    std::vector<std::array<std::uint8_t, 3>> Rgb;  // decoded pixels, row by row
    std::array<std::uint8_t, 3> At(int x, int y) const
    {
        return Rgb[static_cast<std::size_t>(y) * Width + x];
    }
};

struct TProbe {
    bool Ok = false;
    std::string Error;
    int ScreenWidth = 0, ScreenHeight = 0;
    bool Looping = false;  // NETSCAPE2.0 block present
    int LoopCount = -1;
    bool LoopBlockOnFirst = false;
    std::vector<TProbeFrame> Frames;
};

inline TProbe ProbeGif(const std::string& path)
{
    const TGiflibGif gif = GiflibDecodeFile(path);
    TProbe p;
    p.Ok = gif.Ok;
    p.Error = gif.Error;
    p.ScreenWidth = gif.Width;
    p.ScreenHeight = gif.Height;
    for (std::size_t i = 0; i < gif.Frames.size(); ++i) {
        const TGiflibFrame& frame = gif.Frames[i];
        TProbeFrame f;
        f.Width = frame.Width;
        f.Height = frame.Height;
        if (frame.Control)
            f.Delay = frame.Control->Delay;
        if (frame.Loop && frame.Loop->Count >= 0) {
            p.Looping = true;
            p.LoopCount = frame.Loop->Count;
            if (i == 0)
                p.LoopBlockOnFirst = true;
        }
        f.Rgb = gif.Rgb(i);
        p.Frames.push_back(std::move(f));
    }
    return p;
}
