#pragma once
// One camera picture as the capture layer hands it out: RGB24, rows top-down, each row
// Stride bytes long (at least Width * 3; GStreamer pads rows to 4 bytes).
#include <cstdint>
#include <vector>

struct TCapturedPicture {
    int Width = 0;
    int Height = 0;
    int Stride = 0;
    std::vector<std::uint8_t> Pixels;  // Stride * Height bytes
    std::uint64_t Sequence = 0;        // counts pictures since the pipeline was built; 1 = first

    bool IsEmpty() const { return Width <= 0 || Height <= 0 || Pixels.empty(); }
    const std::uint8_t* Row(int y) const { return Pixels.data() + static_cast<std::size_t>(y) * Stride; }
};
