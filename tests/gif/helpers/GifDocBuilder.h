// Builds documents the way the recording does, frame by frame, without bitmaps.
#pragma once

#include <cstdint>
#include <vector>

#include "GIFImage.h"

// Distinct colour for table entry I.
TColor TestColor(int Index);

// A frame of Width x Height at (Left, Top) with a local table of Colors entries and pixels
// from Pixels (or a deterministic pattern when empty), appended to Doc.
TGIFSubImage* AddTestFrame(TGIFImage& Doc, int Width, int Height, int Colors,
                           const std::vector<uint8_t>& Pixels = {}, int Left = 0, int Top = 0);

std::vector<uint8_t> PatternPixels(int Width, int Height, int Colors, unsigned Seed);

std::vector<uint8_t> SaveToBytes(TGIFImage& Doc);

// The bytes of a frame's extensions, as the writer puts them.
std::vector<uint8_t> ExtensionBytes(const TGIFSubImage& Frame);
