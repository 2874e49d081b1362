// LZW decoder for GIF pixel data.
//
// Two paths share one table. While the codes are well-formed (every code at
// most the next free slot, the first code after a clear a literal), every
// string is a copy of bytes already in the output: the string of a new slot is
// the previous string plus one byte, and it stands right where the previous
// string was written. So the fast path copies strings out of the output instead
// of walking prefix chains. Once a code breaks that rule, the decoder walks the
// literal prefix/suffix table (with the exact results of the classic algorithm,
// including its reading of garbage) until the next clear code, and stops a chain
// that loops.
#include "LZWDecoder.h"

#include <algorithm>
#include <cstring>

namespace {

inline uint64_t Load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;  // little-endian host assumed (x86-64, arm64)
}

// Copies n bytes forward in 8-byte pieces; may write up to 7 bytes past n.
// Only valid when src + n <= dst (the source lies wholly before the target).
inline void OverCopy(uint8_t* dst, const uint8_t* src, uint32_t n)
{
    for (uint32_t k = 0; k < n; k += 8) {
        uint64_t v;
        std::memcpy(&v, src + k, 8);
        std::memcpy(dst + k, &v, 8);
    }
}

}  // namespace

TLZWDecoder::TLZWDecoder()
{
    std::memset(FPrefix, 0, sizeof FPrefix);
    std::memset(FSuffix, 0, sizeof FSuffix);
    std::memset(FPos, 0, sizeof FPos);
    std::memset(FLen, 0, sizeof FLen);
}

// Literal table after a clear: single characters below the clear code, zeros
// above. Only slots written since the last reset need zeroing.
void TLZWDecoder::ResetTable(uint32_t clearCode)
{
    if (clearCode != FTableClear) {
        for (uint32_t i = 0; i < clearCode; ++i) {
            FPrefix[i] = 0;
            FSuffix[i] = static_cast<uint8_t>(i);
        }
        FHighWater = MaxCodes;  // slots above the old clear code held characters
        FTableClear = clearCode;
    }
    if (FHighWater > clearCode) {
        std::memset(FPrefix + clearCode, 0, (FHighWater - clearCode) * sizeof FPrefix[0]);
        std::memset(FSuffix + clearCode, 0, FHighWater - clearCode);
    }
    FHighWater = clearCode;
}

TLZWResult TLZWDecoder::Decode(const uint8_t* data, size_t size, int minCodeSize, uint8_t* out, size_t count)
{
    if (minCodeSize > 8)
        minCodeSize = 8;
    if (minCodeSize < 0)
        minCodeSize = 0;
    const uint32_t clearCode = 1u << minCodeSize;
    const uint32_t endCode = clearCode + 1;

    const uint8_t* p = data;
    const uint8_t* const end = data + size;
    uint64_t acc = 0;
    uint32_t nbits = 0;

    uint32_t width = 0, next = 0, threshold = 0, mask = 0;
    int32_t prev = -1;      // previous code; -1 right after a clear
    uint8_t firstChar = 0;  // first character of the previous string
    uint32_t prevPos = 0, prevLen = 0;
    bool literal = false;  // codes since the last clear broke the fast path's rules
    size_t cur = 0;
    TLZWResult result = TLZWResult::Complete;

    auto clear = [&] {
        FHighWater = std::max(FHighWater, next);
        ResetTable(clearCode);
        width = static_cast<uint32_t>(minCodeSize) + 1;
        mask = (1u << width) - 1;
        next = clearCode + 2;
        threshold = 2 * clearCode;
        prev = -1;
        literal = false;
    };
    // Every frame starts with a fresh table, whether or not its data begins with a clear code.
    clear();

    while (cur < count) {
        if (nbits < width) {
            if (end - p >= 8) {
                acc |= Load64(p) << nbits;
                p += (63 - nbits) >> 3;
                nbits |= 56;
            } else {
                while (nbits <= 56 && p < end) {
                    acc |= static_cast<uint64_t>(*p++) << nbits;
                    nbits += 8;
                }
                if (nbits < width) {
                    result = TLZWResult::DataEnded;
                    break;
                }
            }
        }
        uint32_t code = static_cast<uint32_t>(acc) & mask;
        acc >>= width;
        nbits -= width;

        if (code == clearCode) {
            clear();
            continue;
        }
        if (code == endCode) {
            result = TLZWResult::EndCode;
            break;
        }
        if (prev < 0) {
            // First code after a clear: taken as a value by itself, no table entry.
            if (code > endCode)
                literal = true;
            out[cur] = static_cast<uint8_t>(code);
            firstChar = static_cast<uint8_t>(code);
            prev = static_cast<int32_t>(code);
            prevPos = static_cast<uint32_t>(cur);
            prevLen = 1;
            ++cur;
            continue;
        }
        if (code > next)
            literal = true;

        uint32_t len;
        if (!literal) {
            const size_t room = count - cur;
            uint8_t* dst = out + cur;
            if (code < clearCode) {
                len = 1;
                *dst = static_cast<uint8_t>(code);
            } else if (code < next) {
                len = FLen[code];
                const uint8_t* src = out + FPos[code];
                if (room >= len + 8u)
                    OverCopy(dst, src, len);
                else
                    std::memcpy(dst, src, std::min<size_t>(len, room));
            } else {  // code == next: the previous string plus its own first character
                len = prevLen + 1;
                const uint8_t* src = out + prevPos;
                if (room >= len + 8u) {
                    OverCopy(dst, src, prevLen);
                    dst[prevLen] = *src;
                } else {
                    std::memcpy(dst, src, std::min<size_t>(prevLen, room));
                    if (room > prevLen)
                        dst[prevLen] = *src;
                }
            }
            if (len >= room) {  // the frame is full; later table entries cannot matter
                cur = count;
                break;
            }
            const uint8_t first = *dst;
            if (next < MaxCodes) {
                FPrefix[next] = static_cast<uint16_t>(prev);
                FSuffix[next] = first;
                FPos[next] = prevPos;
                FLen[next] = static_cast<uint16_t>(prevLen + 1);
                ++next;
                if (next >= threshold && threshold < MaxCodes) {
                    threshold <<= 1;
                    ++width;
                    mask = (1u << width) - 1;
                }
            }
            firstChar = first;
        } else {
            // Classic walk over the literal table, string built back to front.
            uint32_t sp = 0;
            uint32_t c = code;
            if (c >= next) {
                FStack[sp++] = firstChar;
                c = static_cast<uint32_t>(prev);
            }
            while (c >= clearCode) {
                FStack[sp++] = FSuffix[c];
                // A chain without a loop visits each slot once at most.
                if (FPrefix[c] == c || sp > MaxCodes + 2) {
                    result = TLZWResult::Circular;
                    goto done;
                }
                c = FPrefix[c];
            }
            firstChar = FSuffix[c];
            FStack[sp++] = firstChar;
            if (next < MaxCodes) {
                FPrefix[next] = static_cast<uint16_t>(prev);
                FSuffix[next] = firstChar;
                ++next;
                if (next >= threshold && threshold < MaxCodes) {
                    threshold <<= 1;
                    ++width;
                    mask = (1u << width) - 1;
                }
            }
            len = sp;
            const size_t n = std::min<size_t>(len, count - cur);
            for (size_t i = 0; i < n; ++i)
                out[cur + i] = FStack[sp - 1 - i];
        }
        prev = static_cast<int32_t>(code);
        prevPos = static_cast<uint32_t>(cur);
        prevLen = len;
        cur += len;
    }
done:
    if (cur > count)
        cur = count;
    FProduced = cur;
    FHighWater = std::max(FHighWater, next);
    if (result == TLZWResult::DataEnded) {
        FBytesUsed = size;
    } else {
        const size_t bitsUsed = static_cast<size_t>(p - data) * 8 - nbits;
        FBytesUsed = (bitsUsed + 7) / 8;
    }
    return result;
}
