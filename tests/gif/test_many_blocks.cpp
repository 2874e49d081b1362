// Documents of hundreds of thousands of blocks: loaded, counted, loaded over and
// freed. Freeing used to search and shift the list once per item; these files
// (generated here, a few MB) then took minutes.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "GIFImage.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kBlocks = 200000;

// 1 x 1 screen with a two-colour global table.
Bytes Header()
{
    return {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF};
}

// A 1 x 1 frame of colour 0: codes clear (4), 0, end (5) at 3 bits.
void AppendFrame(Bytes& Out)
{
    const Bytes Frame = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0x02, 0x02, 0x44, 0x01, 0x00};
    Out.insert(Out.end(), Frame.begin(), Frame.end());
}

Bytes EmptyComments(int Count)
{
    Bytes Out = Header();
    for (int i = 0; i < Count; ++i)
        Out.insert(Out.end(), {0x21, 0xFE, 0x00});
    AppendFrame(Out);
    Out.push_back(0x3B);
    return Out;
}

Bytes TinyFrames(int Count)
{
    Bytes Out = Header();
    for (int i = 0; i < Count; ++i)
        AppendFrame(Out);
    Out.push_back(0x3B);
    return Out;
}

std::string WriteFile(const QTemporaryDir& Dir, const char* Name, const Bytes& Data)
{
    const std::string Path = Dir.filePath(Name).toStdString();
    FILE* File = std::fopen(Path.c_str(), "wb");
    EXPECT_NE(File, nullptr);
    if (File) {
        std::fwrite(Data.data(), 1, Data.size(), File);
        std::fclose(File);
    }
    return Path;
}

TEST(ManyBlocks, FilesOfManyBlocksLoadWhole)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const std::string Comments = WriteFile(Dir, "comments.gif", EmptyComments(kBlocks));
    const std::string Frames = WriteFile(Dir, "frames.gif", TinyFrames(kBlocks));

    auto Doc = std::make_unique<TGIFImage>();
    Doc->LoadFromFile(Comments);
    ASSERT_EQ(Doc->Images().Count(), 1);
    const TGIFExtensionList& Extensions = Doc->Images().SubImages(0)->Extensions();
    ASSERT_EQ(Extensions.Count(), kBlocks);
    EXPECT_NE(dynamic_cast<TGIFCommentExtension*>(Extensions.Extensions(kBlocks - 1)), nullptr);

    // Loading over a document frees the one before: 200,000 extensions here.
    Doc->LoadFromFile(Frames);
    ASSERT_EQ(Doc->Images().Count(), kBlocks);
    const TGIFSubImage& Last = *Doc->Images().SubImages(kBlocks - 1);
    EXPECT_EQ(Last.Width(), 1);
    EXPECT_EQ(Last.Height(), 1);
    ASSERT_EQ(Last.DataSize(), 1u);
    EXPECT_EQ(Last.Data()[0], 0);
    Doc.reset();  // and 200,000 frames
}

// What made freeing quadratic, seen without a clock: each frame's destructor takes
// the frame out of its list, searching it. While a list is cleared it must hold none
// of the frames any more (it held all those not yet freed: n²/2 entries searched).
class TCountingFrame : public TGIFSubImage {
public:
    TCountingFrame(TGIFImage* Doc, int& StillListed)
        : TGIFSubImage(Doc)
        , FStillListed(StillListed)
    {
    }
    ~TCountingFrame() override { FStillListed += Image()->Images().Count(); }

private:
    int& FStillListed;
};

TEST(ManyBlocks, ClearingSearchesNoListPerItem)
{
    int StillListed = 0;
    TGIFImage Doc;
    for (int i = 0; i < 1000; ++i)
        Doc.Images().Add(new TCountingFrame(&Doc, StillListed));
    Doc.Clear();
    EXPECT_EQ(Doc.Images().Count(), 0);
    EXPECT_EQ(StillListed, 0);

    // A single frame freed on its own still leaves its list.
    Doc.Images().Add(new TCountingFrame(&Doc, StillListed));
    TGIFSubImage* Kept = new TCountingFrame(&Doc, StillListed);
    Doc.Images().Add(Kept);
    delete Doc.Images().Items(0);
    ASSERT_EQ(Doc.Images().Count(), 1);
    EXPECT_EQ(Doc.Images().Items(0), Kept);
}

}  // namespace
