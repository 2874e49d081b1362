// The reader on hand-built GIF data: every error and warning, the tolerance
// rules, extensions, interlacing and the limits that protect the program.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "BuildSanitizers.h"
#include "CaseName.h"
#include "GIFReader.h"
#include "ReaderTestUtil.h"
#include "helpers/GifDocBuilder.h"

using rtu::Bytes;
using rtu::TGifBuilder;

namespace {

struct TLoad {
    // The image is held through a pointer, so the image Warnings was attached to keeps its address
    // when Load returns the TLoad by value.
    std::unique_ptr<TGIFImage> Image = std::make_unique<TGIFImage>();
    rtu::TWarnings Warnings;
    std::string Error;  // empty when the load succeeded
    // The stream position after the load, whether it succeeded or not.
    int64_t PositionAfter = -1;
};

// Loads from offset Start of a memory stream. A GIFException becomes Error instead of failing the
// test, and the position the stream was left at is recorded. Other exceptions pass through.
TLoad Load(const Bytes& Data, int64_t Start = 0)
{
    TLoad r;
    r.Warnings.Attach(*r.Image);
    TGIFMemoryStream stream(Data);
    stream.SetPosition(Start);
    try {
        r.Image->LoadFromStream(stream);
    } catch (const GIFException& e) {
        r.Error = e.what();
    }
    r.PositionAfter = stream.Position();
    return r;
}

TGIFSubImage* Frame(TLoad& L, int Index)
{
    return L.Image->Images().SubImages(Index);
}

// A 2x2 image with global table of 4 greys.
TGifBuilder Small()
{
    return TGifBuilder().Header(2, 2, 2);
}
// Uses each of the four indices once, so any error in pixel order shows.
const Bytes kPix{0, 1, 2, 3};

// A is taken by value, so callers can pass a temporary and get the joined bytes back.
Bytes Cat(Bytes A, const Bytes& B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// 80 bytes that announce four frames of 16384 x 16384 (1 GiB of pixels), each
// with two bytes of pixel data.
Bytes ClaimingFile()
{
    TGifBuilder b = TGifBuilder().Header(16384, 16384, 1);
    for (int i = 0; i < 4; ++i)
        b.Descriptor(0, 0, 16384, 16384).Raw({2, 2, 0x44, 0x01, 0});
    return b.Trailer().B;
}

// ---------------------------------------------------------------------------------------------
// Errors: the load ends with the message and the stream goes back to where it began.

struct TErrorCase {
    const char* Name;
    Bytes Data;
    const char* Message;
};
void PrintTo(const TErrorCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

Bytes PixelCodes(std::initializer_list<int> Codes)
{
    // Packs the given LZW codes for minimum code size 2 and wraps them as sub-blocks.
    rtu::TCodeWriter w(2);
    w.Put(Codes);
    return rtu::SubBlocks(w.Data());
}

std::vector<TErrorCase> ErrorCases()
{
    // Builds Small() followed by an application extension introducer with block size 11, the
    // identifier and the given tail.
    auto app = [](const std::string& Ident, Bytes Tail) {
        TGifBuilder b = Small();
        b.Raw({0x21, 0xFF, 0x0B}).Text(Ident).Raw(Tail);
        return b.B;
    };
    // Each case breaks the file at a different point, and the expected message shows which check
    // fired. Cases named "short" end the data inside a fixed-size field. The zero-size frame fails
    // because a zero-size frame takes the whole 65535 x 65535 screen.
    return {
        {"short signature", TGifBuilder().Text("GIF8").B, GIFMsg::kPrematureEnd},
        {"short screen descriptor", TGifBuilder().Text("GIF89a").Raw({2, 0, 2}).B, GIFMsg::kPrematureEnd},
        {"short global table", TGifBuilder().Text("GIF89a").U16(2).U16(2).Raw({0x81, 0, 0, 1, 2, 3}).B,
         GIFMsg::kPrematureEnd},
        {"short image descriptor", Small().Raw({0x2C, 0, 0, 0}).B, GIFMsg::kPrematureEnd},
        {"short local table", Small().Descriptor(0, 0, 2, 2, 0x81).Raw({1, 2, 3}).B, GIFMsg::kPrematureEnd},
        {"short comment sub-block", Small().Raw({0x21, 0xFE, 5, 'a', 'b'}).B, GIFMsg::kPrematureEnd},
        {"short plain text block", Small().Raw({0x21, 0x01, 12, 0, 0, 0}).B, GIFMsg::kPrematureEnd},
        {"short application identifier", Small().Raw({0x21, 0xFF, 0x0B}).Text("NETSC").B,
         GIFMsg::kPrematureEnd},
        {"short loop count", app("NETSCAPE2.0", {3, 1, 5}), GIFMsg::kPrematureEnd},
        {"short unknown application data", app("PICTOVA01.0", {4, 1, 2}), GIFMsg::kPrematureEnd},
        {"not a GIF", TGifBuilder().Text("PNG89a").U16(2).U16(2).Raw({0, 0, 0, 0, 0, 0}).B,
         GIFMsg::kBadSignature},
        {"five bytes before the signature", TGifBuilder().Text("12345").Header(2, 2, 2).B,
         GIFMsg::kBadSignature},
        {"unregistered label", Small().Raw({0x21, 0x02, 0}).B, GIFMsg::kUnknownExtension},
        {"application extension at the end", Small().Raw({0x21, 0xFF}).B, GIFMsg::kUnknownExtension},
        {"application block size 5", Small().Raw({0x21, 0xFF, 5, 1, 2, 3, 4, 5, 0}).B,
         GIFMsg::kBadAppBlockSize},
        {"loop sub-block of 2 bytes", app("NETSCAPE2.0", {2, 1, 5, 0}), GIFMsg::kInvalidData},
        {"buffer sub-block of 4 bytes", app("NETSCAPE2.0", {4, 2, 0, 4, 0, 0}), GIFMsg::kInvalidData},
        {"looping prefix chain",
         Small().Descriptor(0, 0, 4, 4).Raw({2}).Raw(PixelCodes({4, 0, 7, 0, 7, 7})).B,
         GIFMsg::kCircularTable},
        {"frame beyond the size limit",
         TGifBuilder().Header(10, 10, 1).Descriptor(0, 0, 65535, 65535).Raw({2, 0}).B,
         GIFMsg::kFrameTooLarge},
        {"zero-size frame in a huge screen",
         TGifBuilder().Header(65535, 65535, 1).Descriptor(0, 0, 0, 0).Raw({2, 0}).B, GIFMsg::kFrameTooLarge},
        {"four 16384 x 16384 frames in 80 bytes", ClaimingFile(), GIFMsg::kFrameTooLarge},
    };
}

class ReaderErrors : public ::testing::TestWithParam<TErrorCase> {};

TEST_P(ReaderErrors, RaiseTheirMessageAndRewindTheStream)
{
    const TErrorCase& c = GetParam();
    // The load must rewind to offset 2, where it began, not to 0.
    Bytes data{'x', 'y'};  // the load starts after two bytes of something else
    data.insert(data.end(), c.Data.begin(), c.Data.end());
    TLoad r = Load(data, 2);
    EXPECT_EQ(r.Error, c.Message);
    EXPECT_EQ(r.PositionAfter, 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReaderErrors, ::testing::ValuesIn(ErrorCases()),
                         [](const auto& Info) { return CaseName(Info.param.Name); });

// Extensions read on their own check their introducer and label.
TEST(ReaderErrors, ExtensionChecksItsOwnIntroducerAndLabel)
{
    // Here an extension reads its own introducer and label outside a whole-image load. The first
    // case has 'x' where 0x21 belongs. The second gives a comment extension the graphic control
    // label 0xF9.
    TGIFImage image;
    TGIFSubImage frame(&image);
    struct {
        Bytes Data;
        const char* Message;
    } cases[] = {{{'x', 0xFE, 0}, GIFMsg::kBadExtensionIntroducer},
                 {{0x21, 0xF9, 0}, GIFMsg::kExtensionLabelMismatch}};
    for (auto& c : cases) {
        TGIFCommentExtension ext(&frame);
        TGIFMemoryStream s(c.Data);
        try {
            ext.LoadFromStream(s);
            // Reached only when LoadFromStream returned without raising.
            ADD_FAILURE() << "no error for " << c.Message;
        } catch (const GIFException& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
}

TEST(ReaderErrors, FramesReadBeforeTheErrorStay)
{
    // Two complete frames, then an unregistered label that ends the load with an error.
    Bytes data = Small().Image(0, 0, 2, 2, kPix).Image(0, 0, 2, 2, {3, 3, 3, 3}).Raw({0x21, 0x02, 0}).B;
    TLoad r = Load(data);
    EXPECT_EQ(r.Error, GIFMsg::kUnknownExtension);
    ASSERT_EQ(r.Image->Images().Count(), 2);
    EXPECT_EQ(rtu::Pixels(*Frame(r, 1)), (Bytes{3, 3, 3, 3}));
    // The stream still goes back to 0, but the image keeps both frames read before the error.
    EXPECT_EQ(r.PositionAfter, 0);
}

// The total pixel memory of one load is bounded too.
TEST(ReaderErrors, ManyLargeFramesStopAtTheDocumentLimit)
{
    // The limits are shared by every test. They are saved here and restored right after the load,
    // before any check.
    const TGIFReaderLimits saved = GIFReaderLimits;
    // Room for exactly three 100 x 100 frames. The fourth descriptor would bring the total to
    // 40000 of 30000, so three frames stay.
    GIFReaderLimits.MaxDocumentPixels = 3 * 100 * 100;
    TGifBuilder b = TGifBuilder().Header(100, 100, 1);
    for (int i = 0; i < 5; ++i)
        b.Descriptor(0, 0, 100, 100).Raw({2, 0});
    TLoad r = Load(b.Trailer().B);
    GIFReaderLimits = saved;
    EXPECT_EQ(r.Error, GIFMsg::kFrameTooLarge);
    EXPECT_EQ(r.Image->Images().Count(), 3);
}

// ---------------------------------------------------------------------------------------------
// Pixel memory: beyond the floor a frame may claim only what its LZW data can expand to.

// The densest data LZW allows: the table filled with ever longer runs of 0,
// then its longest string (4091 pixels) Repeats times. It expands to
// 4091 x (2046 + Repeats) pixels.
Bytes DensestPixelData(int Repeats)
{
    rtu::TCodeWriter w(2);
    // With minimum code size 2 the first free slot is 6.
    w.Put(w.Clear()).Put(0);
    // Each code put is the slot about to be defined, so it decodes to the previous string plus one
    // more 0. Slots 6 to 4095 thus hold runs of 2 to 4091 zeros, and together with the first
    // single 0 that is 1+2+...+4091 = 4091 x 2046 pixels.
    while (w.NextSlot() < 4096)
        w.Put(w.NextSlot());
    for (int i = 0; i < Repeats; ++i)
        w.Put(4095);
    w.Put(w.End());
    return rtu::SubBlocks(w.Data());
}

// Copies the limits when the fixture is built and restores them in TearDown. A test body can
// change GIFReaderLimits even when an ASSERT leaves it early.
class ReaderMemory : public ::testing::Test {
protected:
    void TearDown() override { GIFReaderLimits = FSaved; }
    TGIFReaderLimits FSaved = GIFReaderLimits;
};

TEST_F(ReaderMemory, BeyondTheFloorFramesNeedDataThatCanFillThem)
{
    // The floor equals exactly the first 100 x 100 frame, so the second frame of each case lies
    // wholly beyond it.
    GIFReaderLimits.FloorPixels = 100 * 100;
    const Bytes noData{2, 0};
    const Bytes fourPixels = rtu::SubBlocks(rtu::EncodeLiteral(kPix, 2));
    // Data for 60 x 60 = 3600 pixels, matching the first case's frame.
    const Bytes fullData = rtu::SubBlocks(rtu::EncodeLiteral(Bytes(60 * 60, 1), 2));
    const struct {
        const char* Name;
        int Width, Height;
        Bytes Data;  // minimum code size and sub-blocks of the frame after the first
        const char* Error;
    } cases[] = {
        {"data for every pixel", 60, 60, Cat({2}, fullData), ""},
        {"four pixels of data for a million", 1000, 1000, Cat({2}, fourPixels), GIFMsg::kFrameTooLarge},
        {"no data", 200, 200, noData, GIFMsg::kFrameTooLarge},
        {"no data at the end of the stream", 200, 200, {}, GIFMsg::kFrameTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The first frame takes the whole floor without any data.
        TLoad r = Load(TGifBuilder()
                           .Header(100, 100, 1)
                           .Descriptor(0, 0, 100, 100)
                           .Raw(noData)
                           .Descriptor(0, 0, c.Width, c.Height)
                           .Raw(c.Data)
                           .B);
        EXPECT_EQ(r.Error, c.Error);
        // An empty Error expects both frames. A refused second frame leaves only the first.
        EXPECT_EQ(r.Image->Images().Count(), *c.Error ? 1 : 2);
    }
}

// The bound is what LZW can do at its densest, so no real data is refused.
TEST_F(ReaderMemory, DensestPossibleDataStillFillsItsFrame)
{
    // With no floor, even this single frame must show data able to fill it.
    GIFReaderLimits.FloorPixels = 0;
    // The frame is exactly 4091 x (2046 + 6000) pixels, all that DensestPixelData(6000) expands
    // to.
    const int width = 4091, height = 2046 + 6000;
    TLoad r = Load(TGifBuilder()
                       .Header(width, height, 1)
                       .Descriptor(0, 0, width, height)
                       .Raw({2})
                       .Raw(DensestPixelData(6000))
                       .Trailer()
                       .B);
    ASSERT_EQ(r.Error, "");
    EXPECT_TRUE(r.Warnings.List.empty());
    const TGIFSubImage* f = Frame(r, 0);
    ASSERT_EQ(f->DataSize(), size_t(width) * height);
    EXPECT_TRUE(std::all_of(f->Data(), f->Data() + f->DataSize(), [](uint8_t p) { return p == 0; }));
}

// Five 4096 x 4096 frames as our writer puts them: beyond the floor, and each backed by its data.
TEST_F(ReaderMemory, BigRealFileLoads)
{
    TGIFImage source;
    AddTestFrame(source, 4096, 4096, 256);
    const Bytes one = SaveToBytes(source);  // header (13 bytes), the frame, trailer
    // The frame's bytes lie between the 13 header bytes and the final trailer byte, so they can be
    // repeated under the same header.
    const Bytes frame(one.begin() + 13, one.end() - 1);
    TGifBuilder b{Bytes(one.begin(), one.begin() + 13)};
    for (int i = 0; i < 5; ++i)
        b.Raw(frame);
    // Ensures the five frames go past the floor. Otherwise the test would not reach the data check
    // at all.
    ASSERT_GT(5 * uint64_t(4096 * 4096), GIFReaderLimits.FloorPixels);
    TLoad r = Load(b.Trailer().B);
    ASSERT_EQ(r.Error, "");
    ASSERT_EQ(r.Image->Images().Count(), 5);
    const TGIFSubImage* s = source.Images().SubImages(0);
    for (int i = 0; i < 5; ++i) {
        const TGIFSubImage* f = Frame(r, i);
        ASSERT_EQ(f->DataSize(), s->DataSize());
        EXPECT_TRUE(std::equal(s->Data(), s->Data() + s->DataSize(), f->Data())) << "frame " << i;
    }
}

// Loads Data in a death test's child with its address space limited to Extra
// bytes more than it uses now, and exits: 0 with the GIFException Expected,
// 2 when std::bad_alloc escaped, 1 for anything else. The child is a freshly
// started process ("threadsafe" style), so no memory freed by earlier tests
// is still mapped in it to satisfy the load.
[[noreturn]] void LoadWithAddressSpaceLimit(const Bytes& Data, uint64_t Extra, const char* Expected)
{
    // The first field of /proc/self/statm is the process's total virtual size in pages. The limit
    // is that size plus Extra, for example 25000 pages of 4096 bytes plus 1 GiB gives
    // 1,176,141,824 bytes.
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + Extra;
    const rlimit r{limit, limit};
    // Exit code 3 marks a limit that could not be read or set. The tests expect 0, so such a run
    // counts as failed.
    if (pages == 0 || setrlimit(RLIMIT_AS, &r) != 0)
        _exit(3);
    try {
        TGIFImage image;
        TGIFMemoryStream stream(Data);
        image.LoadFromStream(stream);
    } catch (const GIFException& e) {
        // _exit ends the child without running destructors or exit handlers, so only the exit code
        // reaches the parent.
        _exit(std::strcmp(e.what(), Expected) == 0 ? 0 : 1);
    } catch (const std::bad_alloc&) {
        _exit(2);
    }
    // The load finished without any exception.
    _exit(1);
}

TEST_F(ReaderMemory, CraftedFileIsRefusedWithinOneGiBOfAddressSpace)
{
    if (!AddressSpaceLimitWorks())
        GTEST_SKIP() << "address space limits do not work under sanitizers";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The four claimed frames total 1 GiB of pixels, which cannot fit in 1 GiB of extra address
    // space. Exit 0 shows the reader refused them before allocating.
    EXPECT_EXIT(LoadWithAddressSpaceLimit(ClaimingFile(), uint64_t(1) << 30, GIFMsg::kFrameTooLarge),
                ::testing::ExitedWithCode(0), "");
}

// Frames within the floor, in less memory than they need: the reader's error, not std::bad_alloc.
TEST_F(ReaderMemory, RunningOutOfMemoryIsTheReadersError)
{
    if (!AddressSpaceLimitWorks())
        GTEST_SKIP() << "address space limits do not work under sanitizers";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each frame is 16 MiB of pixels, 64 MiB in all, against 40 MiB of room. A later frame's
    // allocation fails, and this must come out as kOutOfMemory, not as std::bad_alloc (exit 2).
    TGifBuilder b = TGifBuilder().Header(4096, 4096, 1);
    for (int i = 0; i < 4; ++i)
        b.Descriptor(0, 0, 4096, 4096).Raw({2, 0});
    EXPECT_EXIT(LoadWithAddressSpaceLimit(b.Trailer().B, uint64_t(40) << 20, GIFMsg::kOutOfMemory),
                ::testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------------------------------------
// Errors of the stream itself reach the caller as the stream raised them: a read that fails is
// not the end of the data.

TEST(ReaderStreamErrors, FolderGivenAsTheFile)
{
    const std::string folder = ::testing::TempDir();
    TGIFImage image;
    try {
        image.LoadFromFile(folder);
        ADD_FAILURE() << "a folder loaded";
    } catch (const GIFException& e) {
        // The stream's own message reaches the caller, naming the path and the system error.
        EXPECT_EQ(e.what(), "Cannot read file \"" + folder + "\": " + std::strerror(EISDIR));
    }
}

// Delivers the bytes before FailAt; a read that reaches it fails as a device does. A dead
// stream fails every later operation too, seeking included.
class TFailingStream : public TGIFMemoryStream {
public:
    TFailingStream(const Bytes& Data, size_t FailAt, bool Dead)
        : TGIFMemoryStream(Data)
        , FFailAt(FailAt)
        , FDead(Dead)
    {
    }
    static std::string ReadMessage()
    {
        return std::string("Cannot read file \"camera.gif\": ") + std::strerror(EIO);
    }
    size_t Read(void* Buffer, size_t Count) override
    {
        // A dead stream refuses everything with other messages. A test expecting ReadMessage thus
        // fails if the reader reads again, or seeks back, and lets that later error replace the
        // first.
        if (FFailed && FDead)
            throw GIFException("Cannot read file after a failure");
        // The position comes from the base class's Seek, so asking for it is never refused. The
        // check is position + Count > FailAt: a 6-byte read at 0 with FailAt 3 fails even though
        // three of its bytes exist.
        if (size_t(TGIFMemoryStream::Seek(0, TSeekOrigin::Current)) + Count > FFailAt) {
            FFailed = true;
            throw GIFException(ReadMessage());
        }
        return TGIFMemoryStream::Read(Buffer, Count);
    }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override
    {
        if (FFailed && FDead)
            throw GIFException("Cannot seek in file \"camera.gif\"");
        return TGIFMemoryStream::Seek(Offset, Origin);
    }

private:
    size_t FFailAt;
    bool FDead;
    // Set by the first failing read and never cleared.
    bool FFailed = false;
};

TEST(ReaderStreamErrors, ReadFailingMidwayRaisesTheStreamsError)
{
    const Bytes header = Small().B;
    const Bytes comment{0x21, 0xFE, 3, 'a', 'b', 'c', 0};
    const Bytes first = TGifBuilder{header}.Raw(comment).Image(0, 0, 2, 2, kPix).B;
    const Bytes data = TGifBuilder{first}.Image(0, 0, 2, 2, kPix).Trailer().B;
    const struct {
        const char* Where;
        size_t FailAt;
    } points[] = {
        {"signature", 3},
        {"global table", header.size() - 2},
        {"comment", header.size() + 4},
        {"second frame's pixel data", first.size() + 12},
        {"trailer", data.size() - 1},
    };
    for (const auto& p : points) {
        // Each point is tried on a stream that recovers and on one that stays dead.
        for (bool dead : {false, true}) {
            SCOPED_TRACE(std::string(p.Where) + (dead ? ", dead stream" : ""));
            TFailingStream stream(data, p.FailAt, dead);
            TGIFImage image;
            try {
                image.LoadFromStream(stream);
                ADD_FAILURE() << "the load ended without the stream's error";
            } catch (const GIFException& e) {
                EXPECT_EQ(e.what(), TFailingStream::ReadMessage());
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Warnings: reported with severity 1, and reading goes on.

struct TWarningCase {
    const char* Name;
    Bytes Data;
    std::vector<std::string> Warnings;
    int Frames;
};
void PrintTo(const TWarningCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

std::vector<TWarningCase> WarningCases()
{
    rtu::TCodeWriter noEnd(2);
    // Codes are clear, then two pixels. The frame needs four pixels, and no end code follows.
    noEnd.Put({4, 1, 2});  // two pixels of four, then the data ends
    rtu::TCodeWriter full(2);
    // Clear, the four pixels 0 to 3, then the end code.
    full.Put({4, 0, 1, 2, 3, 5});
    // A sub-block claiming 50 bytes, followed by fewer. The stream ends inside it.
    Bytes cut{uint8_t(50)};
    cut.insert(cut.end(), full.Data().begin(), full.Data().end());
    // In every case the load succeeds. The expected list gives the warnings in order, and Frames
    // gives how many frames remain. After the unknown 0x99 block, the next image is not read, and
    // the trailer is reported as bad. In the stray-byte case, the bytes after 0x99 are laid out as
    // an image descriptor and still give the one frame.
    return {
        {"unknown block between frames",
         Small().Image(0, 0, 2, 2, kPix).Raw({0x99}).Image(0, 0, 2, 2, kPix).Trailer().B,
         {GIFMsg::kUnknownBlock, GIFMsg::kBadTrailer},
         1},
        {"stray byte between extensions",
         Small()
             .Gce(3)
             .Raw({0x99, 0, 0, 0, 0})
             .U16(2)
             .U16(2)
             .Raw({0, 2})
             .Raw(rtu::SubBlocks(rtu::EncodeLiteral(kPix, 2)))
             .Trailer()
             .B,
         {GIFMsg::kBadExtensionIntroducer},
         1},
        {"zero-width descriptor", Small().Image(0, 0, 0, 2, kPix).Trailer().B, {GIFMsg::kImageZeroSize}, 1},
        {"short graphic control block", Small().Raw({0x21, 0xF9, 4, 1}).B, {GIFMsg::kPrematureEnd}, 1},
        {"pixel sub-block longer than the data",
         Small().Descriptor(0, 0, 2, 2).Raw({2}).Raw(cut).B,
         {GIFMsg::kPrematureEnd},
         1},
        {"data ends without end code",
         Small().Descriptor(0, 0, 4, 4).Raw({2}).Raw(rtu::SubBlocks(noEnd.Data())).Trailer().B,
         {GIFMsg::kBitBufferUnderrun},
         1},
        {"interlaced frame in an empty screen",
         TGifBuilder().Header(0, 0, 1).Descriptor(0, 0, 0, 0, 0x40).Raw({2, 2, 0x4C, 0x01, 0}).Trailer().B,
         {GIFMsg::kImageZeroSize},
         1},
        {"no trailer", Small().Image(0, 0, 2, 2, kPix).B, {}, 1},
        {"zero bytes between blocks",
         Small().Raw({0, 0}).Image(0, 0, 2, 2, kPix).Raw({0}).Trailer().B,
         {},
         1},
    };
}

class ReaderWarnings : public ::testing::TestWithParam<TWarningCase> {};

TEST_P(ReaderWarnings, AreReportedAndReadingGoesOn)
{
    const TWarningCase& c = GetParam();
    TLoad r = Load(c.Data);
    // Warnings never turn into an error.
    EXPECT_EQ(r.Error, "");
    EXPECT_EQ(r.Warnings.List, c.Warnings);
    EXPECT_EQ(r.Image->Images().Count(), c.Frames);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReaderWarnings, ::testing::ValuesIn(WarningCases()),
                         [](const auto& Info) { return CaseName(Info.param.Name); });

// ---------------------------------------------------------------------------------------------
// What the loaded document holds.

// Pixel data in sub-blocks of any size, ended by the terminator, by the end of the stream
// right after a sub-block, or by the end of the stream inside the last one: the pixels the
// data holds, and a warning only for the cut sub-block.
TEST(Reader, PixelDataInSubBlocksOfAnySize)
{
    Bytes pixels(700);
    // Values 0 to 3 in an uneven pattern, so a shifted or repeated pixel shows.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t((i * 7 + i / 13) % 4);
    const Bytes data = rtu::EncodeLiteral(pixels, 2);
    enum class TEnd { Terminator, StreamAfterSubBlock, StreamInsideSubBlock };
    for (const size_t blockSize : {1, 2, 3, 254, 255}) {
        for (const TEnd end : {TEnd::Terminator, TEnd::StreamAfterSubBlock, TEnd::StreamInsideSubBlock}) {
            SCOPED_TRACE(std::to_string(blockSize) + "-byte sub-blocks, ending " + std::to_string(int(end)));
            Bytes blocks = rtu::SubBlocks(data, blockSize, end == TEnd::Terminator);
            // Dropping the end code's byte also drops bits of the final pixel codes, which is why
            // only a leading part is compared below.
            if (end == TEnd::StreamInsideSubBlock)
                blocks.pop_back();  // the end code's byte
            TLoad r = Load(TGifBuilder().Header(700, 1, 2).Descriptor(0, 0, 700, 1).Raw({2}).Raw(blocks).B);
            EXPECT_EQ(r.Error, "");
            ASSERT_EQ(r.Image->Images().Count(), 1);
            const Bytes got = rtu::Pixels(*Frame(r, 0));
            if (end == TEnd::StreamInsideSubBlock) {
                EXPECT_EQ(r.Warnings.List, (std::vector<std::string>{GIFMsg::kPrematureEnd}));
                EXPECT_EQ(Bytes(got.begin(), got.begin() + 690), Bytes(pixels.begin(), pixels.begin() + 690));
            } else {
                EXPECT_EQ(r.Warnings.List, std::vector<std::string>{});
                EXPECT_EQ(got, pixels);
            }
        }
    }
}

TEST(Reader, SignatureRules)
{
    struct {
        Bytes Data;
        bool Loads;
    } cases[] = {
        {TGifBuilder().Text("abcd").Header(2, 2, 2).Image(0, 0, 2, 2, kPix).B, true},  // 4-byte prefix
        {TGifBuilder().Header(2, 2, 2, "gif89a").Image(0, 0, 2, 2, kPix).B, true},
        {TGifBuilder().Header(2, 2, 2, "GIF12z").Image(0, 0, 2, 2, kPix).B, true},
        {TGifBuilder().Header(2, 2, 2, "GIF87a").Image(0, 0, 2, 2, kPix).B, true},
    };
    for (auto& c : cases) {
        TLoad r = Load(c.Data);
        EXPECT_EQ(r.Error, "");
        ASSERT_EQ(r.Image->Images().Count(), 1);
        EXPECT_EQ(rtu::Pixels(*Frame(r, 0)), kPix);
    }
}

TEST(Reader, HeaderAndTablesAsRead)
{
    TGifBuilder b;
    // 0xF1 sets the global table flag with size bits 1, giving 2^(1+1) = 4 entries, that is the 12
    // bytes that follow. The background index is 3 and the aspect byte 49.
    b.Text("GIF89a").U16(7).U16(5).Raw({0xF1, 3, 49});
    b.Raw({10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3});
    // 0x80 sets the local table flag with size bits 0: 2 entries, the next 6 bytes.
    b.Descriptor(1, 2, 3, 2, 0x80)
        .Raw({9, 8, 7, 6, 5, 4})
        .Raw({2})
        .Raw(rtu::SubBlocks(rtu::EncodeLiteral({0, 1, 1, 0, 1, 0}, 2)));
    TLoad r = Load(b.Trailer().B);
    ASSERT_EQ(r.Error, "");
    const TGIFHeader& h = r.Image->Header();
    EXPECT_EQ(h.Width(), 7);
    EXPECT_EQ(h.Height(), 5);
    EXPECT_EQ(h.ScreenDescriptor().PackedFields, 0xF1);
    EXPECT_EQ(h.BackgroundColorIndex(), 3);
    EXPECT_EQ(h.AspectRatio(), 49);
    ASSERT_EQ(h.ColorMap().Count(), 4);
    EXPECT_EQ(h.ColorMap().Entry(3), (TGIFColor{1, 2, 3}));
    TGIFSubImage* f = Frame(r, 0);
    EXPECT_EQ(f->Left(), 1);
    EXPECT_EQ(f->Top(), 2);
    EXPECT_EQ(f->ColorMap().Count(), 2);
    EXPECT_EQ(f->ColorMap().Entry(1), (TGIFColor{6, 5, 4}));
    // When a frame has its own table, that table is the active one.
    EXPECT_EQ(f->GetActiveColorMap(), &f->ColorMap());
    EXPECT_EQ(rtu::Pixels(*f), (Bytes{0, 1, 1, 0, 1, 0}));
}

TEST(Reader, LogicalScreenGrowsToHoldEveryFrame)
{
    // The screen grows to the furthest frame edges: 90+20 = 110 wide and 75+10 = 85 high. This
    // happens without a warning.
    TLoad r = Load(TGifBuilder()
                       .Header(100, 80, 1)
                       .Image(90, 0, 20, 10, Bytes(200, 1))
                       .Image(0, 75, 5, 10, Bytes(50, 0))
                       .Trailer()
                       .B);
    ASSERT_EQ(r.Error, "");
    EXPECT_EQ(r.Image->GetWidth(), 110);
    EXPECT_EQ(r.Image->GetHeight(), 85);
    EXPECT_TRUE(r.Warnings.List.empty());
}

TEST(Reader, ZeroWidthFrameTakesTheLogicalScreen)
{
    // The frame takes the whole 100 x 80 screen, so it needs 8000 pixels of data.
    TLoad r = Load(TGifBuilder().Header(100, 80, 1).Image(0, 0, 0, 7, Bytes(8000, 1)).Trailer().B);
    ASSERT_EQ(r.Error, "");
    EXPECT_EQ(Frame(r, 0)->Width(), 100);
    EXPECT_EQ(Frame(r, 0)->Height(), 80);
    EXPECT_EQ(rtu::Pixels(*Frame(r, 0)), Bytes(8000, 1));
}

// Interlaced data arrives as rows 0, 8, ... then 4, 12, ... then 2, 6, ... then 1, 3, ...
TEST(Reader, InterlacedRowsLandInDisplayOrder)
{
    for (int height : {1, 2, 3, 4, 5, 8, 9, 17}) {
        std::vector<int> order;
        // For height 9 the rows are sent as 0, 8, 4, 2, 6, 1, 3, 5, 7.
        for (int start : {0, 4, 2, 1})
            for (int y = start; y < height; y += (start == 0 ? 8 : start * 2))
                order.push_back(y);
        const int width = 3;
        Bytes sent;
        // Every pixel holds its row number, so a row placed wrongly shows in the comparison.
        for (int y : order)
            for (int x = 0; x < width; ++x)
                sent.push_back(uint8_t(y));
        TLoad r = Load(
            TGifBuilder().Header(width, height, 5).Image(0, 0, width, height, sent, 5, 0x40).Trailer().B);
        ASSERT_EQ(r.Error, "") << height;
        Bytes expected;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                expected.push_back(uint8_t(y));
        EXPECT_EQ(rtu::Pixels(*Frame(r, 0)), expected) << "height " << height;
    }
}

// Sub-block boundaries mean nothing to the bit stream: codes that straddle
// one, two or more tiny sub-blocks decode the same.
TEST(Reader, TinySubBlocksDecodeLikeLargeOnes)
{
    Bytes px(37 * 23);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint8_t((i * 7 + i / 37) % 256);
    // With 1-byte sub-blocks nearly every code straddles a boundary. The second frame checks that
    // the reader ends at the right place after the first.
    for (size_t block : {1, 2, 3, 255}) {
        TGifBuilder b = TGifBuilder().Header(37, 23, 8);
        b.Image(0, 0, 37, 23, px, 8, 0, block).Image(0, 0, 2, 2, kPix, 2, 0, block).Trailer();
        TLoad r = Load(b.B);
        ASSERT_EQ(r.Error, "") << block;
        EXPECT_TRUE(r.Warnings.List.empty()) << block;
        ASSERT_EQ(r.Image->Images().Count(), 2);
        EXPECT_EQ(rtu::Pixels(*Frame(r, 0)), px) << "sub-blocks of " << block;
        EXPECT_EQ(rtu::Pixels(*Frame(r, 1)), kPix) << "sub-blocks of " << block;
    }
}

// Pixels the data does not reach keep the transparent index; after an early
// end code the next frame still reads.
TEST(Reader, EarlyEndKeepsTheFillValueAndTheNextFrameReads)
{
    rtu::TCodeWriter w(2);
    // Clear, one pixel, then the end code, in a 2x2 frame.
    w.Put({4, 1, 5});
    Bytes early = rtu::SubBlocks(w.Data());
    // A further 3-byte sub-block of junk is inserted after the one holding the end code, before
    // the terminator.
    early.insert(early.begin() + 1 + ptrdiff_t(w.Data().size()), {3, 9, 9, 9});  // junk after the end code
    TGifBuilder b = Small();
    // The first frame's graphic control block makes index 2 transparent. The second frame has
    // none, so its unreached pixels stay 0.
    b.Gce(0, 0, 2).Descriptor(0, 0, 2, 2).Raw({2}).Raw(early);
    b.Descriptor(0, 0, 2, 2).Raw({2}).Raw(early);
    b.Image(0, 0, 2, 2, kPix).Trailer();
    TLoad r = Load(b.B);
    ASSERT_EQ(r.Error, "");
    EXPECT_TRUE(r.Warnings.List.empty());
    ASSERT_EQ(r.Image->Images().Count(), 3);
    EXPECT_TRUE(Frame(r, 0)->Transparent());
    EXPECT_EQ(rtu::Pixels(*Frame(r, 0)), (Bytes{1, 2, 2, 2}));
    EXPECT_EQ(rtu::Pixels(*Frame(r, 1)), (Bytes{1, 0, 0, 0}));
    EXPECT_EQ(rtu::Pixels(*Frame(r, 2)), kPix);
}

// More values than pixels: the rest of the frame's data is passed over.
TEST(Reader, ExtraPixelsAreSkipped)
{
    TGifBuilder b = Small();
    b.Descriptor(0, 0, 2, 2)
        .Raw({2})
        .Raw(rtu::SubBlocks(rtu::EncodeLiteral({3, 2, 1, 0, 1, 2, 3, 1, 1, 1}, 2), 2));
    b.Image(0, 0, 2, 2, kPix).Trailer();
    TLoad r = Load(b.B);
    ASSERT_EQ(r.Error, "");
    EXPECT_TRUE(r.Warnings.List.empty());
    ASSERT_EQ(r.Image->Images().Count(), 2);
    EXPECT_EQ(rtu::Pixels(*Frame(r, 0)), (Bytes{3, 2, 1, 0}));
    EXPECT_EQ(rtu::Pixels(*Frame(r, 1)), kPix);
}

TEST(Reader, GraphicControlExtension)
{
    // The first block gives delay 250, disposal 2 and transparent index 3. The second sets only a
    // delay and is kept, but not used as the frame's block.
    TLoad r = Load(Small().Gce(250, 2, 3).Gce(7).Image(0, 0, 2, 2, kPix).Trailer().B);
    ASSERT_EQ(r.Error, "");
    TGIFSubImage* f = Frame(r, 0);
    ASSERT_EQ(f->Extensions().Count(), 2);
    auto* gce = dynamic_cast<TGIFGraphicControlExtension*>(f->Extensions().Extensions(0));
    ASSERT_NE(gce, nullptr);
    EXPECT_EQ(f->GraphicControlExtension(), gce);  // the first one
    EXPECT_EQ(gce->GetDelay(), 250);
    EXPECT_EQ(gce->GetDisposal(), TDisposalMethod::Background);
    EXPECT_TRUE(gce->GetTransparent());
    EXPECT_EQ(gce->GetTransparentColorIndex(), 3);
    EXPECT_TRUE(f->Transparent());
}

TEST(Reader, CommentAndPlainText)
{
    TGifBuilder b = Small();
    // The second comment sub-block is 'a', 0, 'b', 'c'. Its text stops at the zero byte, so it is
    // held as "a".
    b.Raw({0x21, 0xFE, 5}).Text("hello").Raw({4, 'a', 0, 'b', 'c', 0});
    // The plain text block holds 2-byte little-endian left, top, width and height, then cell width
    // 8, cell height 16 and two colour indices, followed by the text sub-block.
    b.Raw({0x21, 0x01, 12, 1, 0, 2, 0, 30, 0, 40, 0, 8, 16, 1, 0, 3}).Text("abc").Raw({0});
    TLoad r = Load(b.Image(0, 0, 2, 2, kPix).Trailer().B);
    ASSERT_EQ(r.Error, "");
    TGIFSubImage* f = Frame(r, 0);
    ASSERT_EQ(f->Extensions().Count(), 2);
    auto* comment = dynamic_cast<TGIFCommentExtension*>(f->Extensions().Extensions(0));
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->Text(), (std::vector<std::string>{"hello", "a"}));
    auto* text = dynamic_cast<TGIFTextExtension*>(f->Extensions().Extensions(1));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->PlainTextBlock().Left, 1);
    EXPECT_EQ(text->PlainTextBlock().Width, 30);
    EXPECT_EQ(text->PlainTextBlock().Height, 40);
    EXPECT_EQ(text->PlainTextBlock().CellHeight, 16);
    EXPECT_EQ(text->Text(), (std::vector<std::string>{"abc"}));
}

// Extensions after the last image are kept in one more frame without image.
TEST(Reader, ExtensionsBeforeTheTrailerFormAnImagelessFrame)
{
    TLoad r = Load(Small().Image(0, 0, 2, 2, kPix).Raw({0x21, 0xFE, 2, 'h', 'i', 0}).Trailer().B);
    ASSERT_EQ(r.Error, "");
    ASSERT_EQ(r.Image->Images().Count(), 2);
    TGIFSubImage* last = Frame(r, 1);
    EXPECT_TRUE(last->GetEmpty());
    EXPECT_EQ(last->Width(), 0);
    ASSERT_EQ(last->Extensions().Count(), 1);
    EXPECT_NE(dynamic_cast<TGIFCommentExtension*>(last->Extensions().Extensions(0)), nullptr);
}

struct TAppCase {
    const char* Name;
    // The bytes from the block size on: the size, the identifier and the data sub-blocks up to the
    // terminator.
    Bytes Tail;  // from the block size on
    int Loop;    // expected loop count, -1: held as unknown
    uint32_t Buffer;
    std::vector<Bytes> Blocks;  // unknown: data blocks held
    Bytes HeaderTail = {};      // header bytes after the identifier
};
void PrintTo(const TAppCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

// The first character of Size becomes the block size byte, so callers write it as an escape.
Bytes Ident(const char* Size, const std::string& Text)
{
    Bytes b{uint8_t(Size[0])};
    b.insert(b.end(), Text.begin(), Text.end());
    return b;
}

class ReaderApplicationExtensions : public ::testing::TestWithParam<TAppCase> {};

TEST_P(ReaderApplicationExtensions, AreRecognisedOrHeldAsTheyAre)
{
    const TAppCase& c = GetParam();
    TGifBuilder b = Small();
    // A single application extension before the only image. It must end up as the frame's one
    // extension, and the pixels must still read.
    b.Raw({0x21, 0xFF}).Raw(c.Tail).Image(0, 0, 2, 2, kPix).Trailer();
    TLoad r = Load(b.B);
    ASSERT_EQ(r.Error, "");
    ASSERT_EQ(r.Image->Images().Count(), 1);
    EXPECT_EQ(rtu::Pixels(*Frame(r, 0)), kPix);
    ASSERT_EQ(Frame(r, 0)->Extensions().Count(), 1);
    TGIFExtension* ext = Frame(r, 0)->Extensions().Extensions(0);
    if (c.Loop >= 0) {
        auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(ext);
        ASSERT_NE(loop, nullptr);
        EXPECT_EQ(loop->LoopCount(), c.Loop);
        EXPECT_EQ(loop->BufferHint(), c.Buffer);
    } else {
        auto* unknown = dynamic_cast<TGIFUnknownAppExtension*>(ext);
        ASSERT_NE(unknown, nullptr);
        std::vector<Bytes> blocks;
        for (auto& blk : unknown->DataBlocks())
            blocks.push_back(blk->Data());
        EXPECT_EQ(blocks, c.Blocks);
        EXPECT_EQ(unknown->HeaderTail(), c.HeaderTail);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderApplicationExtensions,
    ::testing::Values(
        TAppCase{"netscape", Cat(Ident("\x0B", "NETSCAPE2.0"), {3, 1, 5, 0, 0}), 5, 0, {}},
        TAppCase{"animexts", Cat(Ident("\x0B", "ANIMEXTS1.0"), {3, 1, 5, 0, 0}), 5, 0, {}},
        TAppCase{"loop and buffer",
                 Cat(Ident("\x0B", "NETSCAPE2.0"), {3, 1, 0, 0, 5, 2, 0, 4, 0, 0, 4, 7, 1, 1, 1, 0}),
                 0,
                 1024,
                 {}},
        TAppCase{"other identifier",
                 Cat(Ident("\x0B", "XMP DataXMP"), {3, 'a', 'b', 'c', 1, 0, 0}),
                 -1,
                 0,
                 {{'a', 'b', 'c'}, {0}}},
        // Block size 10: the first data size byte is read again after the identifier.
        TAppCase{"block size 10", Cat(Ident("\x0A", "ABCDEFGHIJ"), {2, 'x', 'y', 0}), -1, 0, {{'x', 'y'}}},
        // A header longer than 11 bytes: unknown, its extra bytes kept apart from the data.
        TAppCase{"block size 13",
                 Cat(Ident("\x0D", "NETSCAPE2.0xy"), {3, 1, 5, 0, 0}),
                 -1,
                 0,
                 {{1, 5, 0}},
                 {'x', 'y'}}),
    [](const auto& Info) { return CaseName(Info.param.Name); });

// Single bytes that are not there at the end of the stream count as 0, which
// ends the extension without reading anything undefined.
TEST(Reader, MissingSingleBytesAtTheEndCountAsZero)
{
    // The extension ends at the block size, at a sub-block size of 3, or after one byte of a
    // 4-byte sub-block.
    const Bytes tails[] = {{}, {3}, {4, 7}};
    for (const Bytes& tail : tails) {
        TGifBuilder b = Small();
        b.Image(0, 0, 2, 2, kPix).Raw({0x21, 0xFF}).Raw(Ident("\x0B", "NETSCAPE2.0")).Raw(tail);
        TLoad r = Load(b.B);
        EXPECT_EQ(r.Error, "") << tail.size();
        // The extension follows the image, so it forms a second, imageless frame.
        ASSERT_EQ(r.Image->Images().Count(), 2);
        ASSERT_EQ(Frame(r, 1)->Extensions().Count(), 1);
        auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(Frame(r, 1)->Extensions().Extensions(0));
        ASSERT_NE(loop, nullptr);
        EXPECT_EQ(loop->LoopCount(), 0);
    }
}

// An unknown application extension is written back byte for byte.
TEST(Reader, UnknownApplicationExtensionRoundTrips)
{
    const Bytes ext = Cat(Cat({0x21, 0xFF}, Ident("\x0B", "PICTOVA01.0")), {3, 'a', 'b', 'c', 2, 0, 1, 0});
    TLoad r = Load(Small().Raw(ext).Image(0, 0, 2, 2, kPix).Trailer().B);
    ASSERT_EQ(r.Error, "");
    TGIFMemoryStream out;
    Frame(r, 0)->Extensions().Extensions(0)->SaveToStream(out);
    // The identifier, both data sub-blocks and the terminator come back unchanged.
    EXPECT_EQ(out.Data(), ext);
}

TEST(Reader, ProgressStages)
{
    std::vector<std::pair<int, int>> seen;
    auto run = [&](const Bytes& Data) {
        seen.clear();
        TGIFImage image;
        image.OnProgress = [&](const void*, TProgressStage Stage, int Percent, bool,
                               const std::string& Message) {
            EXPECT_EQ(Message, "Loading...");
            seen.emplace_back(int(Stage), Percent);
        };
        TGIFMemoryStream s(Data);
        try {
            image.LoadFromStream(s);
        } catch (const GIFException&) {
        }
    };
    const Bytes first = Small().Image(0, 0, 2, 2, kPix).B;
    const Bytes good = TGifBuilder{first}.Image(0, 0, 2, 2, kPix).Trailer().B;
    run(good);
    // For two frames there are four reports: start, one after each frame, and the end. The first
    // Running report is at the first frame's end. The second is just before the trailer byte, both
    // as a share of the file size.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], std::make_pair(int(TProgressStage::Starting), 0));
    EXPECT_EQ(seen[1], std::make_pair(int(TProgressStage::Running), int(first.size() * 100 / good.size())));
    EXPECT_EQ(seen[2],
              std::make_pair(int(TProgressStage::Running), int((good.size() - 1) * 100 / good.size())));
    EXPECT_EQ(seen[3], std::make_pair(int(TProgressStage::Ending), 100));
    // A load that fails still ends with an Ending report, at 0 percent.
    run(Small().Raw({0x21, 0x02}).B);
    EXPECT_EQ(seen.back(), std::make_pair(int(TProgressStage::Ending), 0));
}

TEST(Reader, LoadingAgainReplacesTheContent)
{
    TGIFImage image;
    TGIFMemoryStream a(Small().Image(0, 0, 2, 2, kPix).Image(0, 0, 2, 2, kPix).Trailer().B);
    image.LoadFromStream(a);
    // The second file has no global table and one frame. Nothing of the first load may remain: its
    // frames, its size and its 4-colour table are all gone.
    TGIFMemoryStream b(TGifBuilder().Header(3, 1, 0).Image(0, 0, 3, 1, {1, 1, 0}).Trailer().B);
    image.LoadFromStream(b);
    ASSERT_EQ(image.Images().Count(), 1);
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.Header().ColorMap().Count(), 0);
    EXPECT_EQ(rtu::Pixels(*image.Images().SubImages(0)), (Bytes{1, 1, 0}));
}

}  // namespace
