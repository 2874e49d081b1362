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
#include <bit>
#include <cstring>

namespace {

constexpr uint32_t kNoCode = 0xFFFFFFFFu;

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

// Codes of the current width, least significant bit first. While 8 bytes remain the buffer
// is topped up with one unaligned load; only the last bytes go one at a time.
struct TLZWDecoder::TBitReader {
    const uint8_t* P;
    const uint8_t* End;
    uint64_t Acc = 0;
    uint32_t Bits = 0;

    // False when the data ends before Width more bits.
    bool Fill(uint32_t Width)
    {
        if (Bits >= Width)
            return true;
        if (End - P >= 8) [[likely]] {
            Acc |= Load64(P) << Bits;
            P += (63 - Bits) >> 3;
            Bits |= 56;
            return true;
        }
        // The last few bytes, one at a time.
        while (Bits <= 56 && P < End) {
            Acc |= static_cast<uint64_t>(*P++) << Bits;
            Bits += 8;
        }
        return Bits >= Width;
    }
    uint32_t Take(uint32_t Width, uint32_t Mask)
    {
        const uint32_t code = static_cast<uint32_t>(Acc) & Mask;
        Acc >>= Width;
        Bits -= Width;
        return code;
    }
};

// The next free slot and the code width that goes with it.
struct TLZWDecoder::TCodeSize {
    uint32_t ClearCode;
    uint32_t Width = 0;
    uint32_t Mask = 0;
    uint32_t Next = 0;
    uint32_t Threshold = 0;

    void Reset()
    {
        Width = std::bit_width(ClearCode) + 0u;  // minimum code size + 1
        Mask = (1u << Width) - 1;
        Next = ClearCode + 2;
        Threshold = 2 * ClearCode;
    }
    // After a slot is filled: codes widen when the next one no longer fits, up to 12 bits.
    void Advance()
    {
        ++Next;
        if (Next >= Threshold && Threshold < MaxCodes) {
            Threshold <<= 1;
            ++Width;
            Mask = (1u << Width) - 1;
        }
    }
};

// Where a decode stands, shared by the two paths.
struct TLZWDecoder::TState {
    TBitReader Bits;
    TCodeSize Codes;
    TPrevious Prev;
    size_t Cur = 0;
    uint32_t Pending = kNoCode;  // a code the fast path read but leaves to the classic one
    bool Literal = false;        // codes since the last clear broke the fast path's rules
    bool Stop = false;           // the frame is full, or the data ended, or is corrupt
    TLZWResult Result = TLZWResult::Complete;

    uint32_t EndCode() const { return Codes.ClearCode + 1; }
    // The first code after a clear is taken as a value by itself, without a table entry.
    void TakeFirst(uint8_t* out, uint32_t code)
    {
        out[Cur] = static_cast<uint8_t>(code);
        Prev =
            TPrevious{static_cast<int32_t>(code), static_cast<uint8_t>(code), static_cast<uint32_t>(Cur), 1};
        ++Cur;
    }
    // False (and stopped) when the data has no whole code left.
    bool Read(uint32_t& code)
    {
        if (!Bits.Fill(Codes.Width)) {
            Result = TLZWResult::DataEnded;
            Stop = true;
            return false;
        }
        code = Bits.Take(Codes.Width, Codes.Mask);
        return true;
    }
};

// A fresh table after a clear code (or at the start of a frame).
inline void TLZWDecoder::Restart(TState& s)
{
    FHighWater = std::max(FHighWater, s.Codes.Next);
    ResetTable(s.Codes.ClearCode);
    s.Codes.Reset();
    s.Prev.Code = -1;
    s.Literal = false;
}

// The fast path: copies the string of `code` out of the output already written (see the top of
// this file) to out[cur], at most `room` bytes; returns its length.
inline uint32_t TLZWDecoder::CopyString(uint8_t* out, size_t cur, size_t room, uint32_t code,
                                        const TCodeSize& codes, const TPrevious& prev) const
{
    uint8_t* dst = out + cur;
    if (code < codes.ClearCode) {
        *dst = static_cast<uint8_t>(code);
        return 1;
    }
    if (code < codes.Next) {
        const uint32_t len = FLen[code];
        const uint8_t* src = out + FPos[code];
        if (room >= len + 8u)
            OverCopy(dst, src, len);
        else
            std::memcpy(dst, src, std::min<size_t>(len, room));
        return len;
    }
    // code == next: the previous string plus its own first character
    const uint8_t* src = out + prev.Pos;
    if (room >= prev.Len + 9u) {
        OverCopy(dst, src, prev.Len);
        dst[prev.Len] = *src;
    } else {
        std::memcpy(dst, src, std::min<size_t>(prev.Len, room));
        if (room > prev.Len)
            dst[prev.Len] = *src;
    }
    return prev.Len + 1;
}

// Well-formed codes, until the frame is full, the data ends or holds an end code (s.Stop), or a
// code breaks the fast path's rules (s.Literal; a code beyond the next free slot is left in
// s.Pending).
inline void TLZWDecoder::DecodeFast(TState& s, uint8_t* out, size_t count)
{
    while (s.Cur < count) {
        uint32_t code;
        if (!s.Read(code))
            return;
        if (code == s.Codes.ClearCode) {
            Restart(s);
            continue;
        }
        if (code == s.EndCode()) {
            s.Result = TLZWResult::EndCode;
            s.Stop = true;
            return;
        }
        if (s.Prev.Code < 0) {
            s.TakeFirst(out, code);
            if (code > s.EndCode()) {
                s.Literal = true;
                return;
            }
            continue;
        }
        if (code > s.Codes.Next) {
            s.Pending = code;
            s.Literal = true;
            return;
        }
        const size_t room = count - s.Cur;
        const uint32_t len = CopyString(out, s.Cur, room, code, s.Codes, s.Prev);
        if (len >= room)  // the frame is full; later table entries cannot matter
            break;
        const uint8_t first = out[s.Cur];
        if (s.Codes.Next < MaxCodes) {
            const uint32_t slot = s.Codes.Next;
            FPrefix[slot] = static_cast<uint16_t>(s.Prev.Code);
            FSuffix[slot] = first;
            FPos[slot] = s.Prev.Pos;
            FLen[slot] = static_cast<uint16_t>(s.Prev.Len + 1);
            s.Codes.Advance();
        }
        s.Prev = TPrevious{static_cast<int32_t>(code), first, static_cast<uint32_t>(s.Cur), len};
        s.Cur += len;
    }
    s.Cur = count;
    s.Stop = true;
}

// The classic path, from a code that broke the fast path's rules up to the next clear code:
// each string is built back to front by walking the literal prefix/suffix table. Well-formed
// data never comes here. Inlined all the same: a call would cost the fast loop the registers
// that hold its state (about 8 % on camera pictures).
[[gnu::always_inline]] inline void TLZWDecoder::DecodeThroughTable(TState& s, uint8_t* out, size_t count)
{
    while (s.Cur < count) {
        uint32_t code = s.Pending;
        s.Pending = kNoCode;
        if (code == kNoCode && !s.Read(code))
            return;
        if (code == s.Codes.ClearCode) {
            Restart(s);
            return;
        }
        if (code == s.EndCode()) {
            s.Result = TLZWResult::EndCode;
            s.Stop = true;
            return;
        }
        const uint32_t len = WalkTable(code, s);
        if (len == 0) {
            s.Result = TLZWResult::Circular;
            s.Stop = true;
            return;
        }
        const size_t n = std::min<size_t>(len, count - s.Cur);
        for (size_t i = 0; i < n; ++i)
            out[s.Cur + i] = FStack[len - 1 - i];
        s.Prev = TPrevious{static_cast<int32_t>(code), FStack[len - 1], static_cast<uint32_t>(s.Cur), len};
        s.Cur += len;
    }
    s.Cur = count;
    s.Stop = true;
    return;
}

// Builds the string of `code` back to front in FStack and adds the new slot; returns the
// string's length, 0 when its prefix chain loops.
[[gnu::always_inline]] inline uint32_t TLZWDecoder::WalkTable(uint32_t code, TState& s)
{
    const uint32_t clearCode = s.Codes.ClearCode;
    uint32_t sp = 0;
    uint32_t c = code;
    if (c >= s.Codes.Next) {
        FStack[sp++] = s.Prev.FirstChar;
        c = static_cast<uint32_t>(s.Prev.Code);
    }
    while (c >= clearCode) {
        FStack[sp++] = FSuffix[c];
        // A chain without a loop visits each slot once at most.
        if (FPrefix[c] == c || sp > MaxCodes + 2)
            return 0;
        c = FPrefix[c];
    }
    const uint8_t firstChar = FSuffix[c];
    FStack[sp++] = firstChar;
    if (s.Codes.Next < MaxCodes) {
        FPrefix[s.Codes.Next] = static_cast<uint16_t>(s.Prev.Code);
        FSuffix[s.Codes.Next] = firstChar;
        s.Codes.Advance();
    }
    return sp;
}

TLZWResult TLZWDecoder::Decode(const uint8_t* data, size_t size, int minCodeSize, uint8_t* out, size_t count)
{
    TState s{TBitReader{data, data + size}, TCodeSize{1u << std::clamp(minCodeSize, 0, 8)}, TPrevious{}};
    // Every frame starts with a fresh table, whether or not its data begins with a clear code.
    Restart(s);
    while (!s.Stop) {
        DecodeFast(s, out, count);
        if (!s.Stop) [[unlikely]]
            DecodeThroughTable(s, out, count);
    }
    FProduced = std::min(s.Cur, count);
    FHighWater = std::max(FHighWater, s.Codes.Next);
    const size_t bitsUsed = static_cast<size_t>(s.Bits.P - data) * 8 - s.Bits.Bits;
    FBytesUsed = s.Result == TLZWResult::DataEnded ? size : (bitsUsed + 7) / 8;
    return s.Result;
}
