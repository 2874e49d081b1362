// Colour-table operations: capacity steps, adding, searching, deleting, reading entries,
// palette import and export.
#include <gtest/gtest.h>

#include "GIFImage.h"
#include "helpers/GifDocBuilder.h"

namespace {

// Sets up a document with one sub-image whose colour map is tested, and collects every warning
// message the document reports.
struct TTableFixture {
    TGIFImage Doc;
    TGIFSubImage* Frame = nullptr;
    std::vector<std::string> Warnings;
    TTableFixture()
    {
        Frame = new TGIFSubImage(&Doc);
        Doc.Add(Frame);
        // The handler captures this, so the fixture is used only where it was built.
        Doc.OnWarning = [this](const void*, int, const std::string& M) { Warnings.push_back(M); };
    }
    TGIFColorMap& Map() { return Frame->ColorMap(); }
};

}  // namespace

TEST(ColorMap, CapacityGrowsInSteps)
{
    struct Case {
        int Before, Wanted, After;
    };
    // Requests round up to 16, 32 or 64, 200 becomes 224 and anything from 250 up is held at 256;
    // a smaller request never shrinks an existing capacity.
    const Case Cases[] = {{0, 0, 16},    {0, 1, 16},    {0, 16, 16},   {0, 17, 32},   {0, 33, 64},
                          {0, 200, 224}, {0, 250, 256}, {0, 256, 256}, {0, 300, 256}, {64, 20, 64}};
    for (const Case& C : Cases) {
        TTableFixture F;
        if (C.Before)
            F.Map().SetCapacity(C.Before);
        F.Map().SetCapacity(C.Wanted);
        EXPECT_EQ(F.Map().Capacity(), C.After) << C.Before << " -> " << C.Wanted;
        EXPECT_EQ(F.Map().Count(), 0);
    }
}

TEST(ColorMap, BitsPerPixelForEveryCount)
{
    struct Case {
        int Count, Bits;
    };
    // The bit count is the least n with 2^n at least Count, with 1 for a single entry and 0 for
    // none: 128 needs 7 and 129 needs 8.
    const Case Cases[] = {{0, 0},  {1, 1},  {2, 1},   {3, 2},   {4, 2},  {5, 3},
                          {16, 4}, {17, 5}, {128, 7}, {129, 8}, {256, 8}};
    for (const Case& C : Cases) {
        TTableFixture F;
        for (int i = 0; i < C.Count; ++i)
            F.Map().Add(TestColor(i));
        EXPECT_EQ(F.Map().GetBitsPerPixel(), C.Bits) << C.Count;
    }
}

TEST(ColorMap, AddStopsAt256AndClearsSortedMark)
{
    TTableFixture F;
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(F.Map().Add(TestColor(i)), i);
    F.Map().SetSorted(true);
    try {
        // A 257th colour throws, and Count stays at 256.
        F.Map().Add(0x010203);
        FAIL();
    } catch (const GIFException& E) {
        EXPECT_STREQ(E.what(), "Color table overflow");
    }
    EXPECT_EQ(F.Map().Count(), 256);
    // Both Delete and Add clear the sorted mark, since either can break the order.
    F.Map().Delete(0);
    EXPECT_FALSE(F.Map().Sorted());
    F.Map().SetSorted(true);
    F.Map().Add(0x010203);
    EXPECT_FALSE(F.Map().Sorted());
}

TEST(ColorMap, IndexOfDependsOnSortedMark)
{
    TTableFixture F;
    for (TColor C : {0x111111u, 0x222222u, 0x111111u, 0x333333u})
        F.Map().Add(C);
    // Unsorted, the search returns the last match, 2; once marked sorted it returns the first, 0.
    EXPECT_EQ(F.Map().IndexOf(0x111111), 2);  // unsorted: the last match
    EXPECT_EQ(F.Map().IndexOf(0x444444), -1);
    F.Map().SetSorted(true);
    EXPECT_EQ(F.Map().IndexOf(0x111111), 0);  // sorted: the first match
    // AddUnique returns the index of a colour already present and appends only a new one.
    EXPECT_EQ(F.Map().AddUnique(0x333333), 3);
    EXPECT_EQ(F.Map().AddUnique(0x444444), 4);
    EXPECT_EQ(F.Map().Count(), 5);
}

TEST(ColorMap, DeleteShiftsAndChecksIndex)
{
    TTableFixture F;
    for (int i = 0; i < 4; ++i)
        F.Map().Add(TestColor(i));
    F.Map().Delete(1);
    EXPECT_EQ(F.Map().Count(), 3);
    EXPECT_EQ(F.Map().GetColor(1), TestColor(2));
    EXPECT_EQ(F.Map().GetColor(2), TestColor(3));
    // After the delete Count is 3, so both -1 and 3 are out of range.
    for (int Bad : {-1, 3}) {
        try {
            F.Map().Delete(Bad);
            FAIL();
        } catch (const GIFException& E) {
            EXPECT_STREQ(E.what(), "Invalid color index");
        }
    }
}

TEST(ColorMap, GetColorOutOfRangeWarnsThenUsesFirstEntry)
{
    TTableFixture F;
    try {
        // An empty table first warns and then throws, so one warning is recorded here.
        F.Map().GetColor(0);
        FAIL();
    } catch (const GIFException& E) {
        EXPECT_STREQ(E.what(), "Color table is empty");
    }
    EXPECT_EQ(F.Warnings, (std::vector<std::string>{"Invalid color index"}));
    F.Map().Add(0x0A0B0C);
    F.Map().Add(0x0D0E0F);
    EXPECT_EQ(F.Map().GetColor(1), 0x0D0E0Fu);
    // An out-of-range index warns and falls back to entry 0, making the second warning.
    EXPECT_EQ(F.Map().GetColor(7), 0x0A0B0Cu);
    EXPECT_EQ(F.Warnings.size(), 2u);
}

TEST(ColorMap, ImportAndExport)
{
    TTableFixture F;
    // Device-independent tables are stored blue, green, red, unused.
    const uint8_t Quads[] = {1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99};
    // The fourth byte of each quad is ignored, and blue, green and red are reversed into TGIFColor
    // order.
    F.Map().ImportColorTable(Quads, 3);
    ASSERT_EQ(F.Map().Count(), 3);
    EXPECT_EQ(F.Map().Entry(0), (TGIFColor{3, 2, 1}));
    EXPECT_EQ(F.Map().Entry(2), (TGIFColor{9, 8, 7}));

    TSharedPalette Exported = F.Map().ExportPalette();
    ASSERT_TRUE(Exported);
    EXPECT_EQ(Exported->Entries(), (std::vector<TGIFColor>{{3, 2, 1}, {6, 5, 4}, {9, 8, 7}}));

    TTableFixture G;
    G.Map().ImportPalette(Exported);
    EXPECT_EQ(G.Map().Count(), 3);
    EXPECT_EQ(G.Map().Entry(1), (TGIFColor{6, 5, 4}));
    // Importing a null palette empties the table, and exporting an empty table gives nullptr.
    G.Map().ImportPalette(nullptr);
    EXPECT_EQ(G.Map().Count(), 0);
    EXPECT_EQ(G.Map().ExportPalette(), nullptr);
    G.Map().ImportColorTable(Quads, 0);
    EXPECT_EQ(G.Map().Count(), 0);
}

TEST(ColorMap, AssignCopiesEntriesAndSortedMark)
{
    TTableFixture A, B;
    for (int i = 0; i < 20; ++i)
        A.Map().Add(TestColor(i));
    A.Map().SetSorted(true);
    B.Map().Assign(A.Map());
    EXPECT_EQ(B.Map().Count(), 20);
    EXPECT_EQ(B.Map().Capacity(), A.Map().Capacity());
    EXPECT_TRUE(B.Map().Sorted());
    EXPECT_EQ(B.Map().GetColor(19), TestColor(19));
    B.Map().Clear();
    EXPECT_EQ(B.Map().Count(), 0);
    // Clear drops capacity to 0, while SetCapacity(0) on a new table gives 16.
    EXPECT_EQ(B.Map().Capacity(), 0);
    EXPECT_FALSE(B.Map().Sorted());
}
