// Little-endian packing of the fixed-size records (internal to the codec).
#pragma once

#include <cstdint>

#include "GIFTypes.h"

inline uint8_t* PutLE16(uint8_t* P, uint16_t V)
{
    P[0] = uint8_t(V);
    P[1] = uint8_t(V >> 8);
    return P + 2;
}

inline uint8_t* PutLE32(uint8_t* P, uint32_t V)
{
    return PutLE16(PutLE16(P, uint16_t(V)), uint16_t(V >> 16));
}

inline uint16_t GetLE16(const uint8_t* P)
{
    return uint16_t(P[0] | (P[1] << 8));
}
inline uint32_t GetLE32(const uint8_t* P)
{
    return GetLE16(P) | (uint32_t(GetLE16(P + 2)) << 16);
}
