// Run-length coding through LZW codes that any standard decoder expands into runs of one
// colour. After a clear, the literal x followed by base, base+1, ... makes the decoder's table
// hold runs of x of lengths 2, 3, ...; the run code for length k is base + k - 2 while the table
// holds it. Code width, bump point and clear point follow the decoder's table growth.
#include "GIFEncoder.h"

int64_t TRLEEncoder::IntSqrt(int64_t x)
{
    if (x < 2)
        return x;
    // r starts at 2 to the power of the number of base-4 digits of x, which is at least sqrt(x).
    // Newton steps then shrink it. For x = 10 the steps are 4, 3, 3, so the result is 3.
    int64_t r = 1;
    for (int64_t v = x; v != 0; v /= 4)
        r *= 2;
    for (;;) {
        const int64_t next = (x / r + r) / 2;
        if (next == r || next == r + 1)
            return r;
        r = next;
    }
}

// Codes needed to send count pixels as runs 1, 2, 3, ... starting from a clear, with at most
// nRepCodes codes between clears.
int64_t TRLEEncoder::ComputeTriangleCount(int64_t count, int64_t nRepCodes)
{
    int64_t cost = 0;
    // perRep is 1 + 2 + ... + nRepCodes pixels. Each full triangle of that size costs nRepCodes
    // codes.
    const int64_t perRep = nRepCodes * (nRepCodes + 1) / 2;
    while (count >= perRep) {
        cost += nRepCodes;
        count -= perRep;
    }
    if (count > 0) {
        // The loops find the smallest n with n(n + 1)/2 ≥ count. For count = 7, n = 3 gives 12 <
        // 14 and n = 4 gives 20 ≥ 14, so the cost is 4.
        int64_t n = IntSqrt(count);
        while (n * (n + 1) >= 2 * count)
            --n;
        while (n * (n + 1) < 2 * count)
            ++n;
        cost += n;
    }
    return cost;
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

void TRLEEncoder::OutputPlain(int value)
{
    FClearFlag = false;
    Output(value);
    ++FOutCount;
    // Once the codes sent reach the bump point, the code width grows by one bit and the next bump
    // lies 1 << (old width) codes further on.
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

void TRLEEncoder::FlushFromClear(int64_t count)
{
    // While a run triangle is built, the clear point is raised to the table limit so that a normal
    // clear does not cut the triangle short.
    FOutClear = FMaxOCodes;
    FRLTablePixel = FRunPixel;
    int64_t n = 1;
    while (count > 0) {
        if (n == 1) {
            FRLTableMax = 1;
            OutputPlain(FRunPixel);
            // Example: count 7 sends the literal (1), run 2 (3), run 3 (6) and then a final
            // literal, which is 4 codes in all.
            --count;
        } else if (count >= n) {
            FRLTableMax = int(n);
            WriteRun(n);
            count -= n;
        } else if (count == 1) {
            ++FRLTableMax;
            OutputPlain(FRunPixel);
            count = 0;
        } else {
            ++FRLTableMax;
            // Here count < n, so a run code of that length already exists in the table.
            WriteRun(count);
            count = 0;
        }
        // FOutCount is 0 only right after a clear, so a fresh triangle starts again from the
        // literal.
        n = FOutCount == 0 ? 1 : n + 1;
    }
    ResetOutClear();
}

void TRLEEncoder::FlushClearOrRepeat(int64_t count)
{
    const int64_t withClear = 1 + ComputeTriangleCount(count, FMaxOCodes);
    // Count 10 costs 1 + 4 = 5 codes with a clear, which beats 10 literals. Count 3 costs 1 + 2 =
    // 3, which is not less, so 3 literals are sent.
    if (withClear < count) {
        Clear();
        FlushFromClear(count);
    } else {
        for (; count > 0; --count)
            OutputPlain(FRunPixel);
    }
}

void TRLEEncoder::FlushWithTable(int64_t count)
{
    int64_t repMax = count / FRLTableMax;
    int64_t leftover = count % FRLTableMax;
    int64_t repLeft = leftover ? 1 : 0;
    // If the repetitions would pass the table limit, they are capped at the codes left, and the
    // rest is costed as a new triangle after a clear.
    if (FOutCount + repMax + repLeft > FMaxOCodes) {
        repMax = FMaxOCodes - FOutCount;
        leftover = count - repMax * FRLTableMax;
        repLeft = 1 + ComputeTriangleCount(leftover, FMaxOCodes);
    }
    // With FRLTableMax 5 and count 12, the table costs 2 repeats + 1 = 3 codes. A clear costs 1 +
    // 5 = 6, so the table is reused.
    if (1 + ComputeTriangleCount(count, FMaxOCodes) < repMax + repLeft) {
        Clear();
        FlushFromClear(count);
        return;
    }
    FOutClear = FMaxOCodes;
    for (; repMax > 0; --repMax)
        WriteRun(FRLTableMax);
    if (leftover) {
        // If the repetitions ended on a clear, the leftover starts a new triangle.
        if (FClearFlag)
            FlushFromClear(leftover);
        else if (leftover == 1)
            OutputPlain(FRunPixel);
        else
            WriteRun(leftover);
    }
    ResetOutClear();
}

void TRLEEncoder::Flush(int64_t count)
{
    if (count == 1)
        OutputPlain(FRunPixel);
    else if (FClearFlag)
        FlushFromClear(count);
    else if (FRLTableMax >= 2 && FRLTablePixel == FRunPixel)
        FlushWithTable(count);
    else
        FlushClearOrRepeat(count);
}

void TRLEEncoder::DoCompress()
{
    FOutBumpInit = FClearCode - 1;
    FOutClearInit = FBitsPerPixel <= 3 ? 9 : FClearCode - 2;
    FMaxOCodes = 4095 - FBaseCode;
    Clear();
    // A run pixel of -1 matches no byte, so the first pixel starts a new run without flushing
    // anything.
    FRunPixel = -1;
    FRunCount = 0;
    const uint8_t *first, *last;
    while (NextSegment(first, last)) {
        const uint8_t* p = first;
        const uint8_t* stop = FirstInvalid(p, last);
        for (; p < stop; ++p) {
            const int pixel = *p;
            if (FRunCount > 0 && pixel != FRunPixel) {
                Flush(FRunCount);
                FRunCount = 0;
            }
            if (pixel == FRunPixel) {
                ++FRunCount;
            } else {
                FRunPixel = pixel;
                FRunCount = 1;
            }
        }
        if (stop != last)
            ColorError();
    }
    // The last run is still pending when the input ends, so it is flushed here.
    if (FRunCount > 0)
        Flush(FRunCount);
}
