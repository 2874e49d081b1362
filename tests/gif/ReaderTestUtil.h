#pragma once
// Small tools for reader tests: build GIF bytes by hand, pack LZW codes exactly
// as a decoder will read them (giflib's reading to compare with is in Giflib.h).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "GIFImage.h"

namespace rtu {

using Bytes = std::vector<uint8_t>;

// Packs codes LSB first, tracking the code width a GIF decoder uses: a clear
// resets it, every code after the first following a clear adds a table slot.
class TCodeWriter {
public:
    explicit TCodeWriter(int MinCodeSize)
        : FMin(MinCodeSize)
    {
        ResetWidth();
    }
    int Clear() const { return 1 << FMin; }
    int End() const { return Clear() + 1; }
    int Width() const { return FWidth; }
    int NextSlot() const { return FNext; }

    TCodeWriter& Put(int Code)
    {
        PutBits(uint32_t(Code), FWidth);
        if (Code == Clear()) {
            ResetWidth();
        } else if (Code != End()) {
            if (FFirst) {
                FFirst = false;
            } else if (FNext < 4096) {
                ++FNext;
                if (FNext >= FThreshold && FThreshold < 4096) {
                    FThreshold *= 2;
                    ++FWidth;
                }
            }
        }
        return *this;
    }
    TCodeWriter& Put(std::initializer_list<int> Codes)
    {
        for (int c : Codes)
            Put(c);
        return *this;
    }
    // Raw bits, for data that ends inside a code.
    void PutBits(uint32_t Value, int Width)
    {
        for (int i = 0; i < Width; ++i) {
            if (FBit == 0)
                FData.push_back(0);
            if (Value & (1u << i))
                FData.back() |= uint8_t(1u << FBit);
            FBit = (FBit + 1) & 7;
        }
    }
    const Bytes& Data() const { return FData; }

private:
    void ResetWidth()
    {
        FWidth = FMin + 1;
        FNext = (1 << FMin) + 2;
        FThreshold = 2 << FMin;
        FFirst = true;
    }
    int FMin, FWidth = 0, FNext = 0, FThreshold = 0;
    bool FFirst = true;
    Bytes FData;
    int FBit = 0;
};

// Pixels as literal codes only, with a clear before the width would grow, then
// an end code. Valid LZW that any decoder reads.
inline Bytes EncodeLiteral(const Bytes& Pixels, int MinCodeSize, bool EndCode = true)
{
    TCodeWriter w(MinCodeSize);
    w.Put(w.Clear());
    const int base = MinCodeSize + 1;
    for (uint8_t p : Pixels) {
        if (w.Width() > base)
            w.Put(w.Clear());
        w.Put(p);
    }
    if (EndCode)
        w.Put(w.End());
    return w.Data();
}

// Data sub-blocks of at most BlockSize bytes, then the terminator.
inline Bytes SubBlocks(const Bytes& Data, size_t BlockSize = 255, bool Terminator = true)
{
    Bytes out;
    for (size_t i = 0; i < Data.size(); i += BlockSize) {
        const size_t n = std::min(BlockSize, Data.size() - i);
        out.push_back(uint8_t(n));
        out.insert(out.end(), Data.begin() + ptrdiff_t(i), Data.begin() + ptrdiff_t(i + n));
    }
    if (Terminator)
        out.push_back(0);
    return out;
}

// Hand-built GIF data.
struct TGifBuilder {
    Bytes B;
    TGifBuilder& Raw(std::initializer_list<uint8_t> Values)
    {
        B.insert(B.end(), Values);
        return *this;
    }
    TGifBuilder& Raw(const Bytes& Values)
    {
        B.insert(B.end(), Values.begin(), Values.end());
        return *this;
    }
    TGifBuilder& Text(const std::string& S)
    {
        B.insert(B.end(), S.begin(), S.end());
        return *this;
    }
    TGifBuilder& U16(int V) { return Raw({uint8_t(V & 0xFF), uint8_t((V >> 8) & 0xFF)}); }
    // Signature and logical screen; GlobalBits 0 = no global table, else 2^GlobalBits grey entries.
    TGifBuilder& Header(int Width, int Height, int GlobalBits = 1, const char* Sig = "GIF89a")
    {
        Text(Sig).U16(Width).U16(Height);
        Raw({uint8_t(GlobalBits ? 0x80 | 0x70 | (GlobalBits - 1) : 0), 0, 0});
        for (int i = 0; GlobalBits && i < (1 << GlobalBits); ++i) {
            const uint8_t v = uint8_t(i * 255 / ((1 << GlobalBits) - 1 ? (1 << GlobalBits) - 1 : 1));
            Raw({v, v, v});
        }
        return *this;
    }
    TGifBuilder& Gce(int Delay, int Disposal = 0, int Transparent = -1)
    {
        Raw({0x21, 0xF9, 0x04, uint8_t((Disposal << 2) | (Transparent >= 0 ? 1 : 0))});
        U16(Delay);
        return Raw({uint8_t(Transparent >= 0 ? Transparent : 0), 0});
    }
    TGifBuilder& Descriptor(int Left, int Top, int Width, int Height, uint8_t Packed = 0)
    {
        Raw({0x2C}).U16(Left).U16(Top).U16(Width).U16(Height);
        return Raw({Packed});
    }
    // Descriptor plus literal-coded pixels in sub-blocks of BlockSize.
    TGifBuilder& Image(int Left, int Top, int Width, int Height, const Bytes& Pixels, int MinCodeSize = 2,
                       uint8_t Packed = 0, size_t BlockSize = 255)
    {
        Descriptor(Left, Top, Width, Height, Packed);
        Raw({uint8_t(MinCodeSize)});
        return Raw(SubBlocks(EncodeLiteral(Pixels, MinCodeSize), BlockSize));
    }
    TGifBuilder& Trailer() { return Raw({0x3B}); }
};

// Warnings a document reports, in order.
struct TWarnings {
    std::vector<std::string> List;
    void Attach(TGIFImage& Image)
    {
        Image.OnWarning = [this](const void*, int Severity, const std::string& Message) {
            if (Severity != 1)
                List.push_back("bad severity " + std::to_string(Severity));
            List.push_back(Message);
        };
    }
};

// A frame's pixel indices.
inline Bytes Pixels(TGIFSubImage& Frame)
{
    return Frame.Data() ? Bytes(Frame.Data(), Frame.Data() + Frame.DataSize()) : Bytes{};
}

inline std::string EnvOr(const char* Name, const std::string& Fallback)
{
    const char* v = std::getenv(Name);
    return v && *v ? std::string(v) : Fallback;
}

inline Bytes ReadFile(const std::filesystem::path& Path)
{
    Bytes out;
    if (std::FILE* f = std::fopen(Path.c_str(), "rb")) {
        uint8_t buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            out.insert(out.end(), buf, buf + n);
        std::fclose(f);
    } else {
        throw std::runtime_error("cannot read " + Path.string());
    }
    return out;
}

}  // namespace rtu
