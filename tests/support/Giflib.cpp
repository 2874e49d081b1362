/*
 * Reads a GIF file or byte buffer whole with DGifSlurp and copies it into plain structs. Slurp
 * opens and reads into an owning handle, then Decode walks the saved images and Frame copies each
 * one's indices, colour table, extension blocks, graphic control and looping block. Input from
 * memory goes through a cursor in the handle's UserData. Output to memory goes through
 * AppendToMemory. TGiflibCloser closes every handle when it goes.
 */
#include "Giflib.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace {

std::string ErrorText(int Code)
{
    // GifErrorString knows only giflib's own codes, and DGifSlurp fails on some files without one.
    const char* text = GifErrorString(Code);
    return text ? text : "giflib error " + std::to_string(Code);
}

std::vector<TGiflibRgb> Colors(const ColorMapObject* Map)
{
    std::vector<TGiflibRgb> colors;
    // A null map yields an empty vector, which Rgb takes to mean the image has no table of its
    // own.
    for (int i = 0; Map && i < Map->ColorCount; ++i)
        colors.push_back({Map->Colors[i].Red, Map->Colors[i].Green, Map->Colors[i].Blue});
    return colors;
}

// Returns Blocks.size() when no block carries that function code.
std::size_t FirstBlock(const std::vector<TGiflibExtension>& Blocks, int Function)
{
    return std::size_t(std::find_if(Blocks.begin(), Blocks.end(),
                                    [&](const TGiflibExtension& b) { return b.Function == Function; })
                       - Blocks.begin());
}

// The looping block, as DGifSlurp splits it:
//   application block  "NETSCAPE2.0"              (identifier and authentication code, 11 bytes)
//   continuation block  1 | count low | count high
std::optional<TGiflibLoop> FindLoop(const std::vector<TGiflibExtension>& Blocks)
{
    static const TGiflibBytes kIdentifier = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    for (std::size_t i = 0; i < Blocks.size(); ++i) {
        // The whole 11 bytes must match, so a block with the same identifier but another
        // authentication code is passed over.
        if (Blocks[i].Function != APPLICATION_EXT_FUNC_CODE || Blocks[i].Bytes != kIdentifier)
            continue;
        TGiflibLoop loop;
        loop.Block = i;
        if (i + 1 < Blocks.size() && Blocks[i + 1].Function == CONTINUE_EXT_FUNC_CODE) {
            const TGiflibBytes& sub = Blocks[i + 1].Bytes;
            // Sub-block id 1 holds a little-endian count, e.g. 1, 0x10, 0x01 gives 0x0110 = 272; a
            // missing or shorter continuation keeps Count at -1.
            if (sub.size() >= 3 && sub[0] == 1)
                loop.Count = sub[1] | sub[2] << 8;
        }
        // Only the first matching block is reported, even if later ones follow.
        return loop;
    }
    return std::nullopt;
}

TGiflibFrame Frame(GifFileType* Gif, int Index)
{
    const SavedImage& image = Gif->SavedImages[Index];
    const GifImageDesc& desc = image.ImageDesc;
    TGiflibFrame frame;
    frame.Left = desc.Left;
    frame.Top = desc.Top;
    frame.Width = desc.Width;
    frame.Height = desc.Height;
    frame.Interlaced = desc.Interlace;
    // Without raster bits Indices stays empty; the product is taken in size_t so large sizes do
    // not overflow int.
    if (image.RasterBits)
        frame.Indices.assign(image.RasterBits, image.RasterBits + std::size_t(desc.Width) * desc.Height);
    frame.LocalColors = Colors(desc.ColorMap);
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
        const ExtensionBlock& block = image.ExtensionBlocks[e];
        frame.Extensions.push_back(
            {block.Function, TGiflibBytes(block.Bytes, block.Bytes + block.ByteCount)});
    }
    GraphicsControlBlock gcb;
    // Control is set only when giflib finds a graphic control block for this image; Block then
    // locates it among the copied extensions.
    if (DGifSavedExtensionToGCB(Gif, Index, &gcb) == GIF_OK)
        frame.Control =
            TGiflibControl{gcb.DisposalMode, gcb.UserInputFlag, gcb.DelayTime, gcb.TransparentColor,
                           FirstBlock(frame.Extensions, GRAPHICS_EXT_FUNC_CODE)};
    frame.Loop = FindLoop(frame.Extensions);
    return frame;
}

TGiflibGif Decode(GifFileType* Gif, const std::string& Error)
{
    TGiflibGif out;
    // A null handle means opening or reading failed: Ok stays false and Error carries giflib's
    // text.
    if (!Gif) {
        out.Error = Error;
        return out;
    }
    out.Ok = true;
    out.Width = Gif->SWidth;
    out.Height = Gif->SHeight;
    out.Background = Gif->SBackGroundColor;
    out.GlobalColors = Colors(Gif->SColorMap);
    for (int i = 0; i < Gif->ImageCount; ++i)
        out.Frames.push_back(Frame(Gif, i));
    return out;
}

TGiflibHandle Slurp(GifFileType* Gif, int OpenError, std::string& Error)
{
    if (!Gif) {
        Error = ErrorText(OpenError);
        return {};
    }
    // The handle owns the file before DGifSlurp runs, so a failed read still closes it when the
    // empty handle is returned.
    TGiflibHandle handle(Gif);
    if (DGifSlurp(Gif) != GIF_OK) {
        Error = ErrorText(Gif->Error);
        return {};
    }
    return handle;
}

struct TMemoryCursor {
    const TGiflibBytes* Bytes;
    std::size_t Pos;
};

int ReadFromMemory(GifFileType* Gif, GifByteType* Buffer, int Length)
{
    auto* cursor = static_cast<TMemoryCursor*>(Gif->UserData);
    // The count is clamped to what remains, so a read past the end returns fewer bytes (zero at
    // the end) instead of copying beyond the buffer.
    const std::size_t n = std::min(std::size_t(Length), cursor->Bytes->size() - cursor->Pos);
    std::memcpy(Buffer, cursor->Bytes->data() + cursor->Pos, n);
    cursor->Pos += n;
    return int(n);
}

int AppendToMemory(GifFileType* Gif, const GifByteType* Data, int Length)
{
    auto* out = static_cast<TGiflibBytes*>(Gif->UserData);
    out->insert(out->end(), Data, Data + Length);
    // Every byte is accepted, so giflib never sees a short write.
    return Length;
}

}  // namespace

std::vector<TGiflibRgb> TGiflibGif::Rgb(std::size_t Frame) const
{
    const TGiflibFrame& frame = Frames.at(Frame);
    const std::vector<TGiflibRgb>& table = frame.LocalColors.empty() ? GlobalColors : frame.LocalColors;
    std::vector<TGiflibRgb> rgb;
    rgb.reserve(frame.Indices.size());
    for (std::uint8_t index : frame.Indices)
        rgb.push_back(index < table.size() ? table[index] : TGiflibRgb{0, 0, 0});
    return rgb;
}

void TGiflibCloser::operator()(GifFileType* Gif) const
{
    int error = 0;
    // The error code is discarded; giflib frees the file structure here.
    DGifCloseFile(Gif, &error);
}

TGiflibHandle GiflibSlurpFile(const std::string& Path, std::string& Error)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(Path.c_str(), &error);
    return Slurp(gif, error, Error);
}

TGiflibHandle GiflibSlurpBytes(const TGiflibBytes& Bytes, std::string& Error)
{
    // The cursor lives only in this call, which is why UserData is cleared before the handle is
    // returned.
    TMemoryCursor cursor{&Bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&cursor, ReadFromMemory, &error);
    TGiflibHandle handle = Slurp(gif, error, Error);
    if (handle)
        handle->UserData = nullptr;  // the cursor ends here; giflib reads nothing after DGifSlurp
    return handle;
}

TGiflibGif GiflibDecodeFile(const std::string& Path)
{
    std::string error;
    const TGiflibHandle gif = GiflibSlurpFile(Path, error);
    // Decode copies everything while the handle is still open; the file closes when this function
    // returns.
    return Decode(gif.get(), error);
}

TGiflibGif GiflibDecodeBytes(const TGiflibBytes& Bytes)
{
    std::string error;
    const TGiflibHandle gif = GiflibSlurpBytes(Bytes, error);
    return Decode(gif.get(), error);
}

GifFileType* GiflibOpenWriter(TGiflibBytes& Out, int* Error)
{
    return EGifOpen(&Out, AppendToMemory, Error);
}
