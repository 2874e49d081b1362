#pragma once
// LZW decoder for GIF pixel data.
//
// The reader joins a frame's data sub-blocks first (sub-block boundaries carry
// no meaning for the bit stream), so the decoder works on one contiguous span
// and never has to care how small the sub-blocks were.
#include <cstddef>
#include <cstdint>

enum class TLZWResult {
    Complete,   // every requested value was produced
    EndCode,    // the data held an end code before the last value
    DataEnded,  // the bits ran out without an end code
    Circular,   // a prefix chain looped (corrupt table)
};

class TLZWDecoder {
public:
    static constexpr int kMaxCodes = 4096;

    TLZWDecoder();

    // Decodes up to `count` colour indices from `data` into `out`. The minimum
    // code size is the byte from the file; values above 8 are taken as 8.
    TLZWResult Decode(const uint8_t* data, size_t size, int minCodeSize, uint8_t* out, size_t count);

    // Values written by the last Decode.
    size_t Produced() const { return FProduced; }
    // Bytes of `data` whose bits the last Decode needed (for late warnings about
    // truncated sub-blocks).
    size_t BytesUsed() const { return FBytesUsed; }

private:
    struct TBitReader;
    struct TCodeSize;
    // The code before the current one: its string's first character, where it stands in the
    // output and its length. Code -1 right after a clear.
    struct TPrevious {
        int32_t Code = -1;
        uint8_t FirstChar = 0;
        uint32_t Pos = 0;
        uint32_t Len = 0;
    };
    struct TState;

    void SetLiterals(uint32_t clearCode);
    void Restart(TState& s);
    void EnterTableWalk(TState& s, const uint8_t* out);
    void DecodeRun(TState& s, uint8_t* out, size_t count);
    bool NextDataCode(TState& s, uint32_t& code);
    void DecodeOne(TState& s, uint8_t* out, size_t count);
    void DecodeThroughTable(TState& s, uint8_t* out, size_t count);
    uint32_t WalkTable(uint32_t code, TState& s);

    // Fast paths: where each string starts (in the output already written, or in a table of
    // single characters for the literals) and its length. One slot more than codes exist: the
    // loop writes the next free slot before it knows whether the table has room.
    const uint8_t* FStart[kMaxCodes + 1];
    uint16_t FLen[kMaxCodes + 1];
    // Literal table: prefix code and last character of every string. The fast paths write
    // only the prefix; the characters are filled in from the output when a code sends the
    // decoder to the table walk.
    uint16_t FPrefix[kMaxCodes + 1];
    uint8_t FSuffix[kMaxCodes + 1];
    // Strings decoded through the literal table are built back to front here.
    uint8_t FStack[2 * kMaxCodes + 8];
    uint32_t FHighWater = kMaxCodes + 1;  // slots at or above the clear code that may hold stale entries
    uint32_t FTableClear = 0;             // clear code the literals were last set up for
    size_t FProduced = 0;
    size_t FBytesUsed = 0;
};
