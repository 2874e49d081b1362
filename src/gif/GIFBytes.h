// Little-endian packing of the fixed-size records (internal to the codec).
#pragma once

#include <cstdint>

#include "GIFTypes.h"

inline uint8_t* PutLE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    return p + 2;
}

inline uint8_t* PutLE32(uint8_t* p, uint32_t v)
{
    return PutLE16(PutLE16(p, uint16_t(v)), uint16_t(v >> 16));
}

inline uint16_t GetLE16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t GetLE32(const uint8_t* p)
{
    return GetLE16(p) | (uint32_t(GetLE16(p + 2)) << 16);
}
