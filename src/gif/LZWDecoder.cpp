// LZW decoder for GIF pixel data.
//
// While the codes are well-formed (every code at most the next free slot, the
// first code after a clear a literal), every string is a copy of bytes that
// already stand somewhere: a literal in a table of the 256 characters, any other
// string in the output, because the string of a new slot is the previous string
// plus one byte and stands right where the previous string was written. So the
// fast paths keep only where each string starts and how long it is, and copy it
// in 8-byte pieces; literals, strings of the table and the string of the slot
// being made (code == next free slot) all take the same few instructions,
// without a branch on the kind of code (on noisy camera pictures that branch
// goes wrong about every other code). Once a code breaks the rules, the decoder
// walks the literal prefix/suffix table (with the exact results of the classic
// algorithm, including its reading of garbage) until the next clear code, and
// stops a chain that loops.
#include "LZWDecoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr uint32_t kNoCode = 0xFFFFFFFFu;

// Every character, and 7 bytes more, so that a literal can be copied 8 bytes at a time too.
constexpr auto kCharacters = [] {
    std::array<uint8_t, 256 + 8> chars{};
    for (size_t i = 0; i < 256; ++i)
        chars[i] = static_cast<uint8_t>(i);
    return chars;
}();

inline uint64_t Load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;  // little-endian host assumed (x86-64, arm64)
}

inline void Copy8(uint8_t* dst, const uint8_t* src)
{
    uint64_t v;
    std::memcpy(&v, src, 8);
    std::memcpy(dst, &v, 8);
}

}  // namespace

TLZWDecoder::TLZWDecoder()
{
    std::memset(FStart, 0, sizeof FStart);
    std::memset(FLen, 0, sizeof FLen);
    std::memset(FPrefix, 0, sizeof FPrefix);
    std::memset(FSuffix, 0, sizeof FSuffix);
}

// The single characters below the clear code, for both tables. Slots from the clear code up are
// written before the fast paths read them; the literal table gets zeros there when the decoder
// turns to it (EnterTableWalk).
void TLZWDecoder::SetLiterals(uint32_t clearCode)
{
    if (clearCode == FTableClear)
        return;
    for (uint32_t i = 0; i < clearCode; ++i) {
        FStart[i] = kCharacters.data() + i;
        FLen[i] = 1;
        FPrefix[i] = 0;
        FSuffix[i] = static_cast<uint8_t>(i);
    }
    FHighWater = kMaxCodes + 1;  // slots above the old clear code held characters
    FTableClear = clearCode;
}

// Codes of the current width, least significant bit first. While 8 bytes remain the buffer
// is topped up with one unaligned load; only the last bytes go one at a time.
struct TLZWDecoder::TBitReader {
    const uint8_t* P;
    const uint8_t* End;
    uint64_t Acc = 0;
    uint32_t Bits = 0;

    // False when the data ends before width more bits.
    bool Fill(uint32_t width)
    {
        if (Bits >= width)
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
        return Bits >= width;
    }
    uint32_t Take(uint32_t width, uint32_t mask)
    {
        const uint32_t code = static_cast<uint32_t>(Acc) & mask;
        Acc >>= width;
        Bits -= width;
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
        if (Next >= Threshold && Threshold < kMaxCodes) {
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

// A fresh table after a clear code (or at the start of a frame). Nothing is erased: the fast
// paths write a slot before they read it, and the literal table is put right on the way to
// the table walk.
inline void TLZWDecoder::Restart(TState& s)
{
    FHighWater = std::max(FHighWater, s.Codes.Next + 1);  // the fast loop writes one slot ahead
    s.Codes.Reset();
    s.Prev.Code = -1;
    s.Literal = false;
}

// Turns to the literal table for codes that broke the fast paths' rules. The characters of
// the slots made since the clear are taken from the output; the slots above them, written
// ahead or by an earlier table, read as zeros, as in the classic algorithm.
void TLZWDecoder::EnterTableWalk(TState& s, const uint8_t* out)
{
    const uint32_t next = s.Codes.Next;
    for (uint32_t slot = s.Codes.ClearCode + 2; slot < next; ++slot)
        FSuffix[slot] = FStart[slot][FLen[slot] - 1];
    if (FHighWater > next) {
        std::memset(FPrefix + next, 0, (FHighWater - next) * sizeof FPrefix[0]);
        std::memset(FSuffix + next, 0, FHighWater - next);
    }
    FHighWater = next;
    if (s.Prev.Code >= 0)
        s.Prev.FirstChar = out[s.Prev.Pos];
    s.Literal = true;
}

// Takes the next code, a pending one first. False when there is none, or when it was a clear
// code (the table starts again) or the end code (decoding stops): nothing to draw then.
bool TLZWDecoder::NextDataCode(TState& s, uint32_t& code)
{
    code = s.Pending;
    s.Pending = kNoCode;
    if (code == kNoCode && !s.Read(code))
        return false;
    if (code == s.Codes.ClearCode) {
        Restart(s);
        return false;
    }
    if (code == s.EndCode()) {
        s.Result = TLZWResult::EndCode;
        s.Stop = true;
        return false;
    }
    return true;
}

// One code, with every check: the first code after a clear, clear and end codes, a code
// beyond the next free slot (left in s.Pending for the table walk), the last bytes of the
// data and the last pixels of the frame. Strings are copied a byte at a time, forward, so the
// string of the slot being made (which ends with its own first byte) comes out right too.
void TLZWDecoder::DecodeOne(TState& s, uint8_t* out, size_t count)
{
    if (s.Cur >= count) {
        s.Stop = true;
        return;
    }
    uint32_t code;
    if (!NextDataCode(s, code))
        return;
    if (s.Prev.Code < 0) {
        s.TakeFirst(out, code);
        if (code > s.EndCode())
            EnterTableWalk(s, out);
        return;
    }
    if (code > s.Codes.Next) {
        s.Pending = code;
        EnterTableWalk(s, out);
        return;
    }
    const uint8_t* src;
    uint32_t len;
    if (code < s.Codes.Next) {
        src = FStart[code];
        len = FLen[code];
    } else {
        src = out + s.Prev.Pos;
        len = s.Prev.Len + 1;
    }
    const size_t room = count - s.Cur;
    uint8_t* dst = out + s.Cur;
    const size_t n = std::min<size_t>(len, room);
    for (size_t i = 0; i < n; ++i)
        dst[i] = src[i];
    if (len >= room) {  // the frame is full; later table entries cannot matter
        s.Cur = count;
        s.Stop = true;
        return;
    }
    if (s.Codes.Next < kMaxCodes) {
        const uint32_t slot = s.Codes.Next;
        FStart[slot] = out + s.Prev.Pos;
        FLen[slot] = static_cast<uint16_t>(s.Prev.Len + 1);
        FPrefix[slot] = static_cast<uint16_t>(s.Prev.Code);
        s.Codes.Advance();
    }
    s.Prev = TPrevious{static_cast<int32_t>(code), 0, static_cast<uint32_t>(s.Cur), len};
    s.Cur += len;
}

// The fast loop: well-formed codes while at least 8 bytes of data remain and the string fits
// with 8 bytes to spare in the frame. Any other code is left in s.Pending for DecodeOne.
//
// The slot this code makes (the previous string plus one byte) is written before the code is
// looked up, so a code equal to it needs no case of its own: its string starts where the
// previous one did and ends with the byte just copied to its own start; copying it in 8-byte
// pieces gets every byte but that last one right (the source's other bytes lie before the
// target), and the last byte is copied once more, after the pieces, as for every code.
void TLZWDecoder::DecodeRun(TState& s, uint8_t* out, size_t count)
{
    if (s.Cur >= count || s.Bits.End - s.Bits.P < 8)
        return;
    const uint8_t* p = s.Bits.P;
    const uint8_t* const lastLoad = s.Bits.End - 8;
    uint64_t acc = s.Bits.Acc;
    uint32_t bits = s.Bits.Bits;
    const uint32_t clearCode = s.Codes.ClearCode;
    uint32_t width = s.Codes.Width, mask = s.Codes.Mask, next = s.Codes.Next, threshold = s.Codes.Threshold;
    uint32_t prevCode = static_cast<uint32_t>(s.Prev.Code), prevPos = s.Prev.Pos, prevLen = s.Prev.Len;
    size_t cur = s.Cur;
    uint32_t pending = kNoCode;
    while (p <= lastLoad) {
        if (bits < 12) {  // the widest code; a top-up lasts four or more codes
            acc |= Load64(p) << bits;
            p += (63 - bits) >> 3;
            bits |= 56;
        }
        const uint32_t code = static_cast<uint32_t>(acc) & mask;
        acc >>= width;
        bits -= width;

        FStart[next] = out + prevPos;
        FLen[next] = static_cast<uint16_t>(prevLen + 1);
        FPrefix[next] = static_cast<uint16_t>(prevCode);
        // clear, end, or beyond the next free slot
        if (code - clearCode < 2 || code > next) [[unlikely]] {
            pending = code;
            break;
        }
        const uint32_t len = FLen[code];
        const uint8_t* src = FStart[code];
        if (count - cur < len + 8u) [[unlikely]] {
            pending = code;
            break;
        }
        uint8_t* dst = out + cur;
        Copy8(dst, src);
        for (uint32_t k = 8; k < len; k += 8)
            Copy8(dst + k, src + k);
        dst[len - 1] = src[len - 1];

        prevCode = code;
        prevPos = static_cast<uint32_t>(cur);
        prevLen = len;
        cur += len;
        // TCodeSize::Advance, with one test for the common case
        if (next + 1 < threshold) [[likely]] {
            ++next;
        } else if (next < kMaxCodes) {
            ++next;
            if (threshold < kMaxCodes) {
                threshold <<= 1;
                ++width;
                mask = (1u << width) - 1;
            }
        }
    }
    s.Bits.P = p;
    s.Bits.Acc = acc;
    s.Bits.Bits = bits;
    s.Codes.Width = width;
    s.Codes.Mask = mask;
    s.Codes.Next = next;
    s.Codes.Threshold = threshold;
    s.Prev = TPrevious{static_cast<int32_t>(prevCode), 0, prevPos, prevLen};
    s.Cur = cur;
    s.Pending = pending;
}

// The classic path, from a code that broke the fast paths' rules up to the next clear code:
// each string is built back to front by walking the literal prefix/suffix table. Well-formed
// data never comes here.
void TLZWDecoder::DecodeThroughTable(TState& s, uint8_t* out, size_t count)
{
    while (s.Cur < count) {
        uint32_t code;
        if (!NextDataCode(s, code))
            return;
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
inline uint32_t TLZWDecoder::WalkTable(uint32_t code, TState& s)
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
        if (FPrefix[c] == c || sp > kMaxCodes + 2)
            return 0;
        c = FPrefix[c];
    }
    const uint8_t firstChar = FSuffix[c];
    FStack[sp++] = firstChar;
    if (s.Codes.Next < kMaxCodes) {
        FPrefix[s.Codes.Next] = static_cast<uint16_t>(s.Prev.Code);
        FSuffix[s.Codes.Next] = firstChar;
        s.Codes.Advance();
    }
    return sp;
}

TLZWResult TLZWDecoder::Decode(const uint8_t* data, size_t size, int minCodeSize, uint8_t* out, size_t count)
{
    TState s{TBitReader{data, data + size}, TCodeSize{1u << std::clamp(minCodeSize, 0, 8)}, TPrevious{}};
    SetLiterals(s.Codes.ClearCode);
    // Every frame starts with a fresh table, whether or not its data begins with a clear code.
    Restart(s);
    while (!s.Stop) {
        if (s.Literal) {
            DecodeThroughTable(s, out, count);
            continue;
        }
        if (s.Pending == kNoCode && s.Prev.Code >= 0)
            DecodeRun(s, out, count);
        DecodeOne(s, out, count);
    }
    FProduced = std::min(s.Cur, count);
    FHighWater = std::max(FHighWater, s.Codes.Next + 1);
    const size_t bitsUsed = static_cast<size_t>(s.Bits.P - data) * 8 - s.Bits.Bits;
    FBytesUsed = s.Result == TLZWResult::DataEnded ? size : (bitsUsed + 7) / 8;
    return s.Result;
}
