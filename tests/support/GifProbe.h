#pragma once
// Reads a GIF with giflib (a decoder we did not write) into plain facts for assertions.
#include <gif_lib.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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
    TProbe p;
    int err = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &err);
    if (!gif) {
        p.Error = GifErrorString(err);
        return p;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        p.Error = GifErrorString(gif->Error);
        DGifCloseFile(gif, &err);
        return p;
    }
    p.ScreenWidth = gif->SWidth;
    p.ScreenHeight = gif->SHeight;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& si = gif->SavedImages[i];
        TProbeFrame f;
        f.Width = si.ImageDesc.Width;
        f.Height = si.ImageDesc.Height;
        GraphicsControlBlock gcb;
        if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
            for (int e = 0; e < si.ExtensionBlockCount; ++e)
                if (si.ExtensionBlocks[e].Function == GRAPHICS_EXT_FUNC_CODE)
                    f.Delay = gcb.DelayTime;
        }
        for (int e = 0; e < si.ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = si.ExtensionBlocks[e];
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11
                && std::string(reinterpret_cast<const char*>(b.Bytes), 11) == "NETSCAPE2.0"
                && e + 1 < si.ExtensionBlockCount) {
                const ExtensionBlock& sub = si.ExtensionBlocks[e + 1];
                if (sub.ByteCount >= 3 && sub.Bytes[0] == 1) {
                    p.Looping = true;
                    p.LoopCount = sub.Bytes[1] | (sub.Bytes[2] << 8);
                    if (i == 0)
                        p.LoopBlockOnFirst = true;
                }
            }
        }
        const ColorMapObject* map = si.ImageDesc.ColorMap ? si.ImageDesc.ColorMap : gif->SColorMap;
        f.Rgb.resize(static_cast<std::size_t>(f.Width) * f.Height);
        for (std::size_t k = 0; k < f.Rgb.size(); ++k) {
            int idx = si.RasterBits[k];
            if (map && idx < map->ColorCount)
                f.Rgb[k] = {map->Colors[idx].Red, map->Colors[idx].Green, map->Colors[idx].Blue};
        }
        p.Frames.push_back(std::move(f));
    }
    p.Ok = true;
    DGifCloseFile(gif, &err);
    return p;
}
