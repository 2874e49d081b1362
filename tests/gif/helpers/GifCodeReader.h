// Test-side reading of GIF image data, written from the GIF89a rules: walks the data
// sub-blocks and decodes the LZW codes the way a standard decoder does, keeping every code and
// the width it was read at, so tests can check the encoder's exact choices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TCodeTrace {
    int MinCodeSize = 0;
    std::vector<int> BlockSizes;  // data sub-block lengths, in order
    std::vector<int> Codes;       // every code, clear and end codes included
    std::vector<int> Widths;      // width each code was read at
    std::vector<int> NextFree;    // decoder's next free entry after each code
    std::vector<uint8_t> Pixels;  // decoded indices in stream order
    bool SawEnd = false;
    size_t BytesUsed = 0;  // through the terminator
};

// Decodes image data that starts at Data[0] (the minimum code size byte). Throws
// std::runtime_error on malformed data.
TCodeTrace TraceImageData(const uint8_t* Data, size_t Size);

// Row order in which an interlaced frame's rows are stored.
std::vector<int> InterlacedRowOrder(int Height);
