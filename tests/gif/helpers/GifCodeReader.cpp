/*
 * Decodes GIF image data as a standard reader does, so tests can check an encoder's exact output.
 * The sub-block payloads after the minimum code size byte are joined first. LZW codes are then
 * read from them least significant bit first against a 4096-entry string table, recording each
 * code, its width and the next free slot along with the decoded pixels.
 */
#include "GifCodeReader.h"

#include <stdexcept>

TCodeTrace TraceImageData(const uint8_t* Data, size_t Size)
{
    TCodeTrace T;
    if (Size < 1)
        throw std::runtime_error("no data");
    T.MinCodeSize = Data[0];
    std::vector<uint8_t> Bytes;
    size_t Pos = 1;
    for (;;) {
        // A zero-length sub-block ends the data, so BytesUsed counts that terminator byte; running
        // out of input before it is an error.
        if (Pos >= Size)
            throw std::runtime_error("missing terminator");
        const int Len = Data[Pos++];
        if (Len == 0)
            break;
        if (Pos + size_t(Len) > Size)
            throw std::runtime_error("short sub-block");
        T.BlockSizes.push_back(Len);
        Bytes.insert(Bytes.end(), Data + Pos, Data + Pos + Len);
        Pos += size_t(Len);
    }
    T.BytesUsed = Pos;

    const int Clear = 1 << T.MinCodeSize, End = Clear + 1;
    std::vector<int> Prefix(4096, -1), Suffix(4096, 0), Length(4096, 0);
    for (int i = 0; i < Clear; ++i) {
        Suffix[size_t(i)] = i;
        Length[size_t(i)] = 1;
    }
    int Width = T.MinCodeSize + 1, Next = Clear + 2, Prev = -1;
    size_t BitPos = 0;
    // Rebuilds an entry's string by following prefixes back from its last pixel, filling S from
    // the end, and returns the string's first pixel.
    auto Expand = [&](int Code, std::vector<uint8_t>& Out) {
        std::vector<uint8_t> S(size_t(Length[size_t(Code)]));
        for (int c = Code, i = Length[size_t(Code)] - 1; i >= 0; --i, c = Prefix[size_t(c)])
            S[size_t(i)] = uint8_t(Suffix[size_t(c)]);
        Out.insert(Out.end(), S.begin(), S.end());
        return S[0];
    };
    // Reading stops once fewer than Width bits remain, so padding bits in the last byte are
    // skipped and data without an end code still returns, with SawEnd false.
    while (BitPos + size_t(Width) <= Bytes.size() * 8) {
        int Code = 0;
        for (int b = 0; b < Width; ++b, ++BitPos)
            Code |= ((Bytes[BitPos >> 3] >> (BitPos & 7)) & 1) << b;
        T.Codes.push_back(Code);
        T.Widths.push_back(Width);
        if (Code == Clear) {
            Width = T.MinCodeSize + 1;
            Next = Clear + 2;
            Prev = -1;
        } else if (Code == End) {
            T.SawEnd = true;
            T.NextFree.push_back(Next);
            break;
        } else if (Prev < 0) {
            if (Code >= Clear)
                throw std::runtime_error("first code is not a literal");
            Expand(Code, T.Pixels);
            Prev = Code;
        } else {
            uint8_t First;
            if (Code < Next) {
                First = Expand(Code, T.Pixels);
            } else if (Code == Next) {
                std::vector<uint8_t> Tmp;
                First = Expand(Prev, Tmp);
                Tmp.push_back(First);
                T.Pixels.insert(T.Pixels.end(), Tmp.begin(), Tmp.end());
            } else {
                throw std::runtime_error("code beyond table");
            }
            // At 4096 entries the table is full: nothing is added and the width stays at 12 until
            // a clear.
            if (Next < 4096) {
                Prefix[size_t(Next)] = Prev;
                Suffix[size_t(Next)] = First;
                Length[size_t(Next)] = Length[size_t(Prev)] + 1;
                ++Next;
                // Width grows when the next slot no longer fits: with minimum size 2, codes start
                // at 3 bits and Next at 6, and after two entries Next is 8, so the following code
                // is read at 4 bits.
                if (Next == (1 << Width) && Width < 12)
                    ++Width;
            }
            Prev = Code;
        }
        T.NextFree.push_back(Next);
    }
    return T;
}

std::vector<int> InterlacedRowOrder(int Height)
{
    std::vector<int> Rows;
    // Pass order: every eighth row from 0, every eighth from 4, every fourth from 2, every second
    // from 1; height 5 gives 0, 4, 2, 1, 3.
    const int Start[4] = {0, 4, 2, 1}, Step[4] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p)
        for (int y = Start[p]; y < Height; y += Step[p])
            Rows.push_back(y);
    return Rows;
}
