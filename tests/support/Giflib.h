#pragma once
// giflib, a codec we did not write, as the reference tests and benchmarks compare with: a file
// decoded by DGifSlurp into plain facts, and giflib's own handles on bytes in memory.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct GifFileType;  // <gif_lib.h>, for the callers that go on with giflib's own API

using TGiflibBytes = std::vector<std::uint8_t>;
using TGiflibRgb = std::array<std::uint8_t, 3>;

// One block as DGifSlurp keeps it: an extension's first block carries its function code, each
// data sub-block after it CONTINUE_EXT_FUNC_CODE (0).
struct TGiflibExtension {
    int Function = 0;
    TGiflibBytes Bytes;
};

// The graphic control block, as DGifSavedExtensionToGCB reads it.
struct TGiflibControl {
    int Disposal = 0;
    bool UserInput = false;
    int Delay = 0;          // hundredths of a second
    int Transparent = -1;   // -1: no transparent index
    std::size_t Block = 0;  // its place in the image's Extensions
};

// A NETSCAPE2.0 application block.
struct TGiflibLoop {
    int Count = -1;         // -1 when its first sub-block holds no loop count
    std::size_t Block = 0;  // its place in the image's Extensions
};

struct TGiflibFrame {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Interlaced = false;
    TGiflibBytes Indices;                      // Width x Height, as DGifSlurp hands them over
    std::vector<TGiflibRgb> LocalColors;       // empty without a local table
    std::vector<TGiflibExtension> Extensions;  // the blocks between the previous image and this one
    std::optional<TGiflibControl> Control;
    std::optional<TGiflibLoop> Loop;  // the first NETSCAPE2.0 block among Extensions
};

struct TGiflibGif {
    bool Ok = false;
    std::string Error;  // giflib's text when it refuses the file
    int Width = 0, Height = 0;
    int Background = 0;
    std::vector<TGiflibRgb> GlobalColors;  // empty without a global table
    std::vector<TGiflibFrame> Frames;

    int FrameCount() const { return static_cast<int>(Frames.size()); }
    // A frame's pixels through its active table, row by row; an index beyond the table is black.
    std::vector<TGiflibRgb> Rgb(std::size_t Frame) const;
};

TGiflibGif GiflibDecodeFile(const std::string& Path);
TGiflibGif GiflibDecodeBytes(const TGiflibBytes& Bytes);

// giflib's file after DGifSlurp, closed with DGifCloseFile when the handle goes; for callers
// that time or inspect giflib itself.
struct TGiflibCloser {
    void operator()(GifFileType* Gif) const;
};
using TGiflibHandle = std::unique_ptr<GifFileType, TGiflibCloser>;

// Empty with giflib's text in Error when it cannot open or read the whole file.
TGiflibHandle GiflibSlurpFile(const std::string& Path, std::string& Error);
TGiflibHandle GiflibSlurpBytes(const TGiflibBytes& Bytes, std::string& Error);

// giflib's encoder appending every byte it writes to Out, which must outlive it; the caller
// finishes with EGifCloseFile.
GifFileType* GiflibOpenWriter(TGiflibBytes& Out, int* Error);
