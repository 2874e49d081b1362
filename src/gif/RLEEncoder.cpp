// Run-length coding through LZW codes that any standard decoder expands into runs of one
// colour. After a clear, the literal x followed by base, base+1, ... makes the decoder's table
// hold runs of x of lengths 2, 3, ...; the run code for length k is base + k - 2 while the table
// holds it. Code width, bump point and clear point follow the decoder's table growth.
#include "GIFEncoder.h"

int64_t TRLEEncoder::IntSqrt(int64_t X)
{
    if (X < 2)
        return X;
    int64_t R = 1;
    for (int64_t V = X; V != 0; V /= 4)
        R *= 2;
    for (;;) {
        const int64_t Next = (X / R + R) / 2;
        if (Next == R || Next == R + 1)
            return R;
        R = Next;
    }
}

// Codes needed to send Count pixels as runs 1, 2, 3, ... starting from a clear, with at most
// NRepCodes codes between clears.
int64_t TRLEEncoder::ComputeTriangleCount(int64_t Count, int64_t NRepCodes)
{
    int64_t Cost = 0;
    const int64_t PerRep = NRepCodes * (NRepCodes + 1) / 2;
    while (Count >= PerRep) {
        Cost += NRepCodes;
        Count -= PerRep;
    }
    if (Count > 0) {
        int64_t N = IntSqrt(Count);
        while (N * (N + 1) >= 2 * Count)
            --N;
        while (N * (N + 1) < 2 * Count)
            ++N;
        Cost += N;
    }
    return Cost;
}

void TRLEEncoder::Clear()
{
    FOutBump = FOutBumpInit;
    FOutClear = FOutClearInit;
    FOutCount = 0;
    FRLTableMax = 0;
    FClearFlag = true;
    Output(FClearCode);
    FBitsPerCode = FInitialBitsPerCode;
}

void TRLEEncoder::OutputPlain(int Value)
{
    FClearFlag = false;
    Output(Value);
    ++FOutCount;
    if (FOutCount >= FOutBump) {
        FOutBump += 1 << FBitsPerCode;
        ++FBitsPerCode;
    }
    if (FOutCount >= FOutClear)
        Clear();
}

void TRLEEncoder::ResetOutClear()
{
    FOutClear = FOutClearInit;
    if (FOutCount >= FOutClear)
        Clear();
}

void TRLEEncoder::FlushFromClear(int64_t Count)
{
    FOutClear = FMaxOCodes;
    FRLTablePixel = FRunPixel;
    int64_t N = 1;
    while (Count > 0) {
        if (N == 1) {
            FRLTableMax = 1;
            OutputPlain(FRunPixel);
            --Count;
        } else if (Count >= N) {
            FRLTableMax = int(N);
            WriteRun(N);
            Count -= N;
        } else if (Count == 1) {
            ++FRLTableMax;
            OutputPlain(FRunPixel);
            Count = 0;
        } else {
            ++FRLTableMax;
            WriteRun(Count);
            Count = 0;
        }
        N = FOutCount == 0 ? 1 : N + 1;
    }
    ResetOutClear();
}

void TRLEEncoder::FlushClearOrRepeat(int64_t Count)
{
    const int64_t WithClear = 1 + ComputeTriangleCount(Count, FMaxOCodes);
    if (WithClear < Count) {
        Clear();
        FlushFromClear(Count);
    } else {
        for (; Count > 0; --Count)
            OutputPlain(FRunPixel);
    }
}

void TRLEEncoder::FlushWithTable(int64_t Count)
{
    int64_t RepMax = Count / FRLTableMax;
    int64_t Leftover = Count % FRLTableMax;
    int64_t RepLeft = Leftover ? 1 : 0;
    if (FOutCount + RepMax + RepLeft > FMaxOCodes) {
        RepMax = FMaxOCodes - FOutCount;
        Leftover = Count - RepMax * FRLTableMax;
        RepLeft = 1 + ComputeTriangleCount(Leftover, FMaxOCodes);
    }
    if (1 + ComputeTriangleCount(Count, FMaxOCodes) < RepMax + RepLeft) {
        Clear();
        FlushFromClear(Count);
        return;
    }
    FOutClear = FMaxOCodes;
    for (; RepMax > 0; --RepMax)
        WriteRun(FRLTableMax);
    if (Leftover) {
        if (FClearFlag)
            FlushFromClear(Leftover);
        else if (Leftover == 1)
            OutputPlain(FRunPixel);
        else
            WriteRun(Leftover);
    }
    ResetOutClear();
}

void TRLEEncoder::Flush(int64_t Count)
{
    if (Count == 1)
        OutputPlain(FRunPixel);
    else if (FClearFlag)
        FlushFromClear(Count);
    else if (FRLTableMax >= 2 && FRLTablePixel == FRunPixel)
        FlushWithTable(Count);
    else
        FlushClearOrRepeat(Count);
}

void TRLEEncoder::DoCompress()
{
    FOutBumpInit = FClearCode - 1;
    FOutClearInit = FBitsPerPixel <= 3 ? 9 : FClearCode - 2;
    FMaxOCodes = 4095 - FBaseCode;
    Clear();
    FRunPixel = -1;
    FRunCount = 0;
    const uint8_t *First, *Last;
    while (NextSegment(First, Last)) {
        const uint8_t* P = First;
        const uint8_t* Stop = FirstInvalid(P, Last);
        for (; P < Stop; ++P) {
            const int Pixel = *P;
            if (FRunCount > 0 && Pixel != FRunPixel) {
                Flush(FRunCount);
                FRunCount = 0;
            }
            if (Pixel == FRunPixel) {
                ++FRunCount;
            } else {
                FRunPixel = Pixel;
                FRunCount = 1;
            }
        }
        if (Stop != Last)
            ColorError();
    }
    if (FRunCount > 0)
        Flush(FRunCount);
}
