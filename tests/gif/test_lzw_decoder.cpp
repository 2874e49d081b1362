// The LZW decoder on its own: real encoder output (giflib), hand-packed code
// streams for the corner cases, and random code streams against a plain
// reference decoder.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "CaseName.h"
#include "Giflib.h"
#include "LZWDecoder.h"
#include "ReaderTestUtil.h"

using rtu::Bytes;
using rtu::TCodeWriter;

namespace {

// giflib's encoder output for one image: (min code size, joined data).
std::pair<int, Bytes> GiflibEncode(const Bytes& Pixels, int Width, int Height, int Bits)
{
    Bytes f;
    int err = 0;
    GifFileType* g = GiflibOpenWriter(f, &err);
    ColorMapObject* map = GifMakeMapObject(1 << Bits, nullptr);
    EGifPutScreenDesc(g, Width, Height, Bits, 0, map);
    EGifPutImageDesc(g, 0, 0, Width, Height, false, nullptr);
    for (int y = 0; y < Height; ++y)
        EGifPutLine(g, const_cast<uint8_t*>(Pixels.data()) + y * Width, Width);
    EGifCloseFile(g, &err);
    GifFreeMapObject(map);
    size_t pos = 13 + 3 * (size_t(1) << Bits) + 10;
    const int minCode = f[pos++];
    Bytes data;
    while (f[pos]) {
        const size_t n = f[pos++];
        data.insert(data.end(), f.begin() + ptrdiff_t(pos), f.begin() + ptrdiff_t(pos + n));
        pos += n;
    }
    return {minCode, data};
}

Bytes Decode(const Bytes& Data, int MinCode, size_t Count, TLZWResult* Result = nullptr)
{
    auto dec = std::make_unique<TLZWDecoder>();
    Bytes out(Count, 0xEE);
    const TLZWResult r = dec->Decode(Data.data(), Data.size(), MinCode, out.data(), Count);
    if (Result)
        *Result = r;
    out.resize(dec->Produced());
    return out;
}

struct TGiflibCase {
    int Width, Height, Bits;
    const char* Content;
};
void PrintTo(const TGiflibCase& C, std::ostream* Os)
{
    *Os << C.Width << "x" << C.Height << " " << C.Bits << " bits " << C.Content;
}

class LZWMatchesGiflib : public ::testing::TestWithParam<TGiflibCase> {};

TEST_P(LZWMatchesGiflib, DecodesEncoderOutputExactly)
{
    const TGiflibCase c = GetParam();
    std::mt19937 rng(uint32_t(c.Width * 131 + c.Height * 7 + c.Bits));
    const int colors = 1 << c.Bits;
    Bytes px(size_t(c.Width) * size_t(c.Height));
    const std::string kind = c.Content;
    for (size_t i = 0; i < px.size(); ++i) {
        if (kind == "noise")
            px[i] = uint8_t(rng() % colors);
        else if (kind == "flat")
            px[i] = uint8_t(colors - 1);
        else if (kind == "runs")
            px[i] = (i == 0 || rng() % 12 == 0) ? uint8_t(rng() % colors) : px[i - 1];
        else
            px[i] = uint8_t(((i % size_t(c.Width)) / 3 + (i / size_t(c.Width)) / 5)
                            % size_t(colors));  // gradient
    }
    auto [minCode, data] = GiflibEncode(px, c.Width, c.Height, c.Bits);
    TLZWResult r;
    EXPECT_EQ(Decode(data, minCode, px.size(), &r), px);
    EXPECT_EQ(r, TLZWResult::Complete);
}

INSTANTIATE_TEST_SUITE_P(
    Images, LZWMatchesGiflib,
    ::testing::Values(TGiflibCase{1, 1, 1, "noise"}, TGiflibCase{3, 5, 1, "noise"},
                      TGiflibCase{640, 480, 8, "noise"}, TGiflibCase{640, 480, 8, "runs"},
                      TGiflibCase{640, 480, 8, "gradient"}, TGiflibCase{1000, 700, 8, "flat"},
                      TGiflibCase{257, 33, 2, "noise"}, TGiflibCase{129, 77, 4, "runs"},
                      TGiflibCase{300, 200, 5, "gradient"}, TGiflibCase{71, 9, 7, "noise"}));

// Hand-packed code streams, min code size 2 (clear 4, end 5, first slot 6).
struct TCodeCase {
    const char* Name;
    int MinCode;
    std::vector<int> Codes;
    Bytes Expected;
    TLZWResult Result;
};
void PrintTo(const TCodeCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class LZWCodeStreams : public ::testing::TestWithParam<TCodeCase> {};

TEST_P(LZWCodeStreams, GiveExactValues)
{
    const TCodeCase& c = GetParam();
    TCodeWriter w(c.MinCode);
    for (int code : c.Codes)
        w.Put(code);
    TLZWResult r;
    EXPECT_EQ(Decode(w.Data(), c.MinCode, 64, &r), c.Expected) << c.Name;
    EXPECT_EQ(r, c.Result) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(
    Corners, LZWCodeStreams,
    ::testing::Values(
        TCodeCase{"plain", 2, {4, 1, 2, 6, 5}, {1, 2, 1, 2}, TLZWResult::EndCode},
        // A code equal to the next free slot: previous string plus its own first character.
        TCodeCase{"kwkwk", 2, {4, 1, 6, 7, 5}, {1, 1, 1, 1, 1, 1}, TLZWResult::EndCode},
        TCodeCase{"two clears in a row", 2, {4, 4, 3, 0, 5}, {3, 0}, TLZWResult::EndCode},
        TCodeCase{"no leading clear", 2, {1, 2, 6, 5}, {1, 2, 1, 2}, TLZWResult::EndCode},
        TCodeCase{"clear mid-stream resets the table",
                  2,
                  {4, 1, 2, 4, 3, 6, 5},
                  {1, 2, 3, 3, 3},
                  TLZWResult::EndCode},
        TCodeCase{"end right after a clear", 2, {4, 1, 4, 5}, {1}, TLZWResult::EndCode},
        // Without an end code the padding bits of the last byte are read as codes too.
        TCodeCase{"no end code", 2, {4, 1, 2}, {1, 2, 0, 0}, TLZWResult::DataEnded},
        // A code beyond the next slot: the previous string plus its first character.
        TCodeCase{"code beyond next slot", 2, {4, 3, 7, 5}, {3, 3, 3}, TLZWResult::EndCode},
        // A first code that is no literal is taken as a value of its own.
        TCodeCase{"first code not a literal", 2, {4, 7, 5}, {7}, TLZWResult::EndCode},
        // Slot 7 gets itself as prefix.
        TCodeCase{"self-referencing slot", 2, {4, 0, 7, 0, 7}, {0, 0, 0, 0}, TLZWResult::Circular},
        // Slots 12 -> 11 -> 12 ... through codes that name undefined slots.
        TCodeCase{"loop over two slots", 3, {8, 0, 12, 11, 12, 12}, Bytes(10, 0), TLZWResult::Circular}),
    [](const auto& Info) { return CaseName(Info.param.Name); });

TEST(LZWDecoder, StopsWhenTheFrameIsFull)
{
    TCodeWriter w(2);
    w.Put({4, 1, 2, 6, 6, 5});
    TLZWResult r;
    EXPECT_EQ(Decode(w.Data(), 2, 3, &r), (Bytes{1, 2, 1}));
    EXPECT_EQ(r, TLZWResult::Complete);
}

TEST(LZWDecoder, MinimumCodeSizeAboveEightIsEight)
{
    TCodeWriter w(8);
    w.Put({256, 200, 17, 258, 257});
    for (int minCode : {8, 9, 11, 255})
        EXPECT_EQ(Decode(w.Data(), minCode, 16), (Bytes{200, 17, 200, 17})) << minCode;
}

// Fill all 4096 slots, keep decoding 12-bit codes without new entries (a
// deferred clear), then clear and go on at the starting width.
TEST(LZWDecoder, FullTableAndDeferredClear)
{
    TCodeWriter w(8);
    w.Put(256);
    Bytes literals, expected;
    std::mt19937 rng(5);
    while (w.NextSlot() < 4096 || literals.size() < 2) {
        literals.push_back(uint8_t(rng()));
        w.Put(literals.back());
    }
    EXPECT_EQ(w.Width(), 12);
    expected = literals;
    // Slot 258 + k holds literals k, k+1.
    for (int slot : {258, 4095, 1000}) {
        w.Put(slot);
        const size_t k = size_t(slot - 258);
        expected.push_back(literals[k]);
        expected.push_back(literals[k + 1]);
    }
    w.Put(9);  // a literal at 12 bits, still no entry
    expected.push_back(9);
    w.Put(256);
    EXPECT_EQ(w.Width(), 9);
    w.Put({7, 7, 258, 257});
    expected.insert(expected.end(), {7, 7, 7, 7});
    TLZWResult r;
    EXPECT_EQ(Decode(w.Data(), 8, expected.size() + 10, &r), expected);
    EXPECT_EQ(r, TLZWResult::EndCode);
}

// The classic decoder, written for clarity: prefix/suffix tables and a stack.
TLZWResult Reference(const Bytes& Data, int MinCode, size_t Count, Bytes& Out)
{
    const int clear = 1 << MinCode, end = clear + 1;
    std::vector<int> prefix(4096, 0), suffix(4096, 0);
    int width = 0, next = 0, threshold = 0, prev = -1, first = 0;
    auto reset = [&] {
        for (int i = 0; i < 4096; ++i) {
            prefix[size_t(i)] = 0;
            suffix[size_t(i)] = i < clear ? i : 0;
        }
        width = MinCode + 1;
        next = clear + 2;
        threshold = 2 * clear;
        prev = -1;
    };
    reset();
    size_t bit = 0;
    Out.clear();
    while (Out.size() < Count) {
        if (bit + size_t(width) > Data.size() * 8)
            return TLZWResult::DataEnded;
        int code = 0;
        for (int i = 0; i < width; ++i, ++bit)
            if (Data[bit / 8] & (1 << (bit % 8)))
                code |= 1 << i;
        if (code == clear) {
            reset();
            continue;
        }
        if (code == end)
            return TLZWResult::EndCode;
        if (prev < 0) {
            prev = first = code;
            Out.push_back(uint8_t(code));
            continue;
        }
        std::vector<int> stack;
        int c = code;
        if (c >= next) {
            stack.push_back(first);
            c = prev;
        }
        while (c >= clear) {
            stack.push_back(suffix[size_t(c)]);
            if (prefix[size_t(c)] == c || stack.size() > 5000)
                return TLZWResult::Circular;
            c = prefix[size_t(c)];
        }
        first = suffix[size_t(c)];
        stack.push_back(first);
        if (next <= 4095) {
            prefix[size_t(next)] = prev;
            suffix[size_t(next)] = first;
            ++next;
            if (next >= threshold && threshold <= 4095) {
                threshold *= 2;
                ++width;
            }
        }
        prev = code;
        while (!stack.empty() && Out.size() < Count) {
            Out.push_back(uint8_t(stack.back()));
            stack.pop_back();
        }
    }
    return TLZWResult::Complete;
}

// Random code streams, mostly valid with some codes beyond the next slot and
// some clears, decode exactly as the classic algorithm does.
TEST(LZWDecoder, RandomCodeStreamsMatchTheClassicAlgorithm)
{
    std::mt19937 rng(42);
    for (int round = 0; round < 400; ++round) {
        const int minCode = 1 + int(rng() % 8);
        TCodeWriter w(minCode);
        const int clear = w.Clear();
        const int codes = 1 + int(rng() % 3000);
        const int oddness = int(rng() % 4);  // 0: only valid codes
        for (int i = 0; i < codes; ++i) {
            const uint32_t roll = rng() % 1000;
            int code;
            if (roll < 2)
                code = clear;
            else if (oddness && roll < 2u + uint32_t(oddness) * 3)
                code = int(rng() % (1u << w.Width()));
            else if (roll < 500 || w.NextSlot() <= clear + 2)
                code = int(rng() % uint32_t(clear));
            else
                code = clear + 2
                       + int(rng() % uint32_t(std::min(w.NextSlot(), 4095) - clear - 1));  // up to next slot
            if (code == clear + 1)
                code = 0;
            w.Put(code);
        }
        const size_t count = size_t(rng() % 20000);
        Bytes expected;
        const TLZWResult want = Reference(w.Data(), minCode, count, expected);
        TLZWResult got;
        const Bytes out = Decode(w.Data(), minCode, count, &got);
        ASSERT_EQ(got, want) << "round " << round;
        if (want != TLZWResult::Circular) {
            ASSERT_EQ(out, expected) << "round " << round;
        }
    }
}

// Code streams whose strings reach past what a code copies in one piece, and the points
// where the decoder changes its way of working: each is decoded with the frame ending at
// every pixel of its last strings and must give what the classic algorithm gives.
struct TStreamCase {
    const char* Name;
    int MinCode;
    std::function<void(TCodeWriter&)> Write;
};
void PrintTo(const TStreamCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

// A flat area: one literal, then every code names the slot being made, so the strings grow
// by one each (1, 2, 3, ... Count + 1 values).
void FlatRun(TCodeWriter& W, int Literal, int Count)
{
    W.Put(Literal);
    for (int i = 0; i < Count; ++i)
        W.Put(W.NextSlot());
}

// Valid codes until the table holds Slots entries: literals and earlier slots at random.
void FillTable(TCodeWriter& W, int Slots, std::mt19937& Rng)
{
    W.Put(int(Rng() % uint32_t(W.Clear())));
    while (W.NextSlot() < Slots) {
        const int made = W.NextSlot() - W.Clear() - 2;
        if (made > 0 && Rng() % 2)
            W.Put(W.Clear() + 2 + int(Rng() % uint32_t(made + 1)));
        else
            W.Put(int(Rng() % uint32_t(W.Clear())));
    }
}

class LZWStreams : public ::testing::TestWithParam<TStreamCase> {};

TEST_P(LZWStreams, MatchTheClassicAlgorithmWhereverTheFrameEnds)
{
    const TStreamCase& c = GetParam();
    TCodeWriter w(c.MinCode);
    c.Write(w);
    w.Put(w.End());
    Bytes all;
    const TLZWResult whole = Reference(w.Data(), c.MinCode, size_t(1) << 24, all);
    ASSERT_NE(whole, TLZWResult::Circular);
    // The whole stream with room to spare, then the frame ending in each of its last 300
    // values (strings cut anywhere, the last ones within 8 bytes of the end).
    std::vector<size_t> counts{all.size() + 100, all.size()};
    for (size_t k = 1; k <= std::min<size_t>(300, all.size()); ++k)
        counts.push_back(all.size() - k);
    for (const size_t count : counts) {
        Bytes expected;
        const TLZWResult want = Reference(w.Data(), c.MinCode, count, expected);
        TLZWResult got;
        ASSERT_EQ(Decode(w.Data(), c.MinCode, count, &got), expected) << c.Name << ", " << count << " values";
        ASSERT_EQ(got, want) << c.Name << ", " << count << " values";
    }
}

INSTANTIATE_TEST_SUITE_P(
    EdgePaths, LZWStreams,
    ::testing::Values(
        // Strings of up to 200 values, each made from the one before (code == next free slot).
        TStreamCase{"flat run", 8, [](TCodeWriter& w) { FlatRun(w, 7, 200); }},
        TStreamCase{"flat runs of two colours", 2,
                    [](TCodeWriter& w) {
                        FlatRun(w, 1, 30);
                        w.Put(3);
                        for (int slot : {20, 35, 10, 36})
                            w.Put(slot);
                    }},
        // Long strings made by the fast loop, then a code beyond the next slot: the table walk
        // must find the characters of those strings.
        TStreamCase{"long strings, then a code beyond the next slot", 8,
                    [](TCodeWriter& w) {
                        FlatRun(w, 200, 60);
                        w.Put(5);
                        w.Put(w.NextSlot() + 3);
                        for (int slot : {300, 258, 310, 317, 2, 320})
                            w.Put(slot);
                    }},
        // The table fills while codes are 12 bits wide; a clear right at that point starts over
        // at the first width.
        TStreamCase{"clear when the table is full", 8,
                    [](TCodeWriter& w) {
                        std::mt19937 rng(3);
                        FillTable(w, 4096, rng);
                        w.Put(4000);
                        w.Put(w.Clear());
                        FlatRun(w, 9, 20);
                    }},
        // The width grows to 12 bits at slot 2048 and stays there at 4095 and beyond.
        TStreamCase{"code widths up to the full table", 2,
                    [](TCodeWriter& w) {
                        std::mt19937 rng(4);
                        FillTable(w, 4095, rng);
                        for (int code : {4094, 4095, 4095, 1, 4095})
                            w.Put(code);
                    }},
        // After a table walk and a clear, the first code is no literal: the slots of the old
        // table read as the classic algorithm's zeros, not as what they held.
        TStreamCase{"first code after a clear is no literal, after a walked table", 8,
                    [](TCodeWriter& w) {
                        std::mt19937 rng(5);
                        FillTable(w, 3000, rng);
                        w.Put(w.NextSlot() + 2);
                        for (int code : {2999, 300, 1000, 3001})
                            w.Put(code);
                        w.Put(w.Clear());
                        for (int code : {300, 258, 259, 301, 7, 262})
                            w.Put(code);
                    }},
        // The fast loop writes the next free slot before it reads a code, the clear code too;
        // after the clear that slot is one the classic algorithm has never filled.
        TStreamCase{"a slot written ahead before a clear reads as zeros", 8,
                    [](TCodeWriter& w) {
                        w.Put({7, 300, w.Clear()});  // a table walk first: the table is all zeros
                        FlatRun(w, 7, 50);
                        const int ahead = w.NextSlot();
                        w.Put(w.Clear());
                        for (int code : {ahead, 258, 259, 3})
                            w.Put(code);
                        for (int i = 0; i < 20; ++i)  // the clear is read with bytes to spare
                            w.Put(i);
                    }},
        // The table walk ends at a clear; the fast loop takes over again with the new table.
        TStreamCase{"back to the fast loop after a clear", 4,
                    [](TCodeWriter& w) {
                        FlatRun(w, 3, 12);
                        w.Put(w.NextSlot() + 1);
                        w.Put(w.Clear());
                        FlatRun(w, 5, 40);
                        w.Put(18);
                    }}),
    [](const auto& Info) { return CaseName(Info.param.Name); });

// One decoder for frames of different minimum code sizes (as the reader keeps it from frame
// to frame): the literals of each size, and no slot of the frame before.
TEST(LZWDecoder, OneDecoderForFramesOfDifferentCodeSizes)
{
    auto dec = std::make_unique<TLZWDecoder>();
    std::mt19937 rng(9);
    for (int minCode : {8, 2, 8, 3, 1, 5, 8}) {
        TCodeWriter w(minCode);
        FillTable(w, 1000 + int(rng() % 3096), rng);
        w.Put(w.NextSlot() + 2);  // into the table walk, which reads the slots above as zeros
        for (int i = 0; i < 50; ++i)
            w.Put(int(rng() % uint32_t(w.NextSlot())));
        const size_t count = 100000;
        Bytes expected;
        const TLZWResult want = Reference(w.Data(), minCode, count, expected);
        Bytes out(count, 0xEE);
        const TLZWResult got = dec->Decode(w.Data().data(), w.Data().size(), minCode, out.data(), count);
        out.resize(dec->Produced());
        ASSERT_EQ(got, want) << "min code size " << minCode;
        if (want != TLZWResult::Circular) {
            ASSERT_EQ(out, expected) << "min code size " << minCode;
        }
    }
}

}  // namespace
