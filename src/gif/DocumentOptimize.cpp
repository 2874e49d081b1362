// A whole document through the size optimisation: compose what a viewer shows, write it again.
#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "ComposeLimits.h"
#include "FrameOptimizer.h"
#include "GIFBytes.h"

namespace {

TDisposalMethod DisposalOf(const TGIFSubImage& frame)
{
    const TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
    return gce ? gce->GetDisposal() : TDisposalMethod::None;
}

// What a frame's indices show: its table's colours (indices beyond the table show black, as
// the painter shows them) and its transparent index, or -1.
struct TFrameInk {
    std::array<TColor, 256> Colors{};
    int Transparent = -1;
};

TFrameInk InkOf(TGIFSubImage& frame)
{
    TFrameInk ink;
    TGIFColorMap* map = frame.GetActiveColorMap();
    for (int i = 0; map && i < map->Count() && i < 256; ++i)
        ink.Colors[size_t(i)] = RGB2Color(map->Entry(i));
    if (frame.Transparent() && frame.GraphicControlExtension())
        ink.Transparent = frame.GraphicControlExtension()->GetTransparentColorIndex();
    return ink;
}

// Draws the frame's opaque pixels of screen row Y (inside the frame) onto Out, up to Right.
void DrawRow(TGIFSubImage& frame, const TFrameInk& ink, int y, int right, TColor* out)
{
    const uint8_t* row = frame.Data() + size_t(y - frame.Top()) * size_t(frame.Width());
    for (int x = frame.Left(); x < right; ++x) {
        const int index = row[x - frame.Left()];
        if (index != ink.Transparent)
            out[x] = ink.Colors[size_t(index)];
    }
}

// Draws the frame's opaque pixels onto Screen (W x H), clipped to the screen, and copies the
// result into Shown row by row, while each row is still in the cache.
void DrawFrame(TGIFSubImage& frame, std::vector<TColor>& screen, std::vector<TColor>& shown, int width,
               int height)
{
    const TFrameInk ink = InkOf(frame);
    const int right = std::min(width, frame.Left() + frame.Width());
    const int bottom = std::min(height, frame.Top() + frame.Height());
    shown.resize(screen.size());
    for (int y = 0; y < height; ++y) {
        TColor* out = screen.data() + size_t(y) * size_t(width);
        if (y >= frame.Top() && y < bottom)
            DrawRow(frame, ink, y, right, out);
        std::copy(out, out + width, shown.data() + size_t(y) * size_t(width));
    }
}

void ClearArea(const TGIFSubImage& frame, std::vector<TColor>& screen, int width, int height)
{
    const int right = std::min(width, frame.Left() + frame.Width());
    const int bottom = std::min(height, frame.Top() + frame.Height());
    for (int y = frame.Top(); y < bottom; ++y)
        std::fill(screen.begin() + std::ptrdiff_t(size_t(y) * size_t(width) + size_t(frame.Left())),
                  screen.begin() + std::ptrdiff_t(size_t(y) * size_t(width) + size_t(right)), kNoColor);
}

int DelayOf(const TGIFSubImage& frame)
{
    const TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
    return gce ? gce->GetDelay() : 0;
}

}  // namespace

TScreenComposer::TScreenComposer(int width, int height)
    : FWidth((CheckComposedScreen(width, height), width))
    , FHeight(height)
    , FScreen(size_t(width) * size_t(height), kNoColor)
{
}

void TScreenComposer::Add(TGIFSubImage& frame, const std::function<void(std::vector<TColor>& pixels)>& screen)
{
    if (frame.GetEmpty())
        return;
    const TDisposalMethod disposal = DisposalOf(frame);
    if (disposal == TDisposalMethod::Previous)
        FBefore.assign(FScreen.begin(), FScreen.end());
    DrawFrame(frame, FScreen, FShown, FWidth, FHeight);
    screen(FShown);
    if (disposal == TDisposalMethod::Background)
        ClearArea(frame, FScreen, FWidth, FHeight);
    else if (disposal == TDisposalMethod::Previous)
        FScreen.swap(FBefore);
}

void ComposeScreens(TGIFImage& doc, const std::function<void(int index, std::vector<TColor>& pixels)>& screen)
{
    TScreenComposer composer(doc.GetWidth(), doc.GetHeight());
    const int shown = ShownFrames(doc);
    for (int i = 0; i < shown; ++i)
        composer.Add(*doc.Images().SubImages(i), [&](std::vector<TColor>& pixels) { screen(i, pixels); });
}

int ShownFrames(const TGIFImage& doc)
{
    int shown = 0;
    while (shown < doc.Images().Count() && !doc.Images().SubImages(shown)->GetEmpty())
        ++shown;
    return shown;
}

namespace {

// Draws the frame's opaque pixels onto Screen (W x H), clipped to it.
void DrawOnto(TGIFSubImage& frame, std::vector<TColor>& screen, int width, int height)
{
    const TFrameInk ink = InkOf(frame);
    const int right = std::min(width, frame.Left() + frame.Width());
    const int bottom = std::min(height, frame.Top() + frame.Height());
    for (int y = frame.Top(); y < bottom; ++y)
        DrawRow(frame, ink, y, right, screen.data() + size_t(y) * size_t(width));
}

// A frame drawn on the screen Before: the picture shown, and the screen the next frame is
// drawn on (after its disposal).
void Compose(TGIFSubImage& frame, const std::vector<TColor>& before, std::vector<TColor>& picture,
             std::vector<TColor>& after, int width, int height)
{
    picture = before;
    DrawOnto(frame, picture, width, height);
    const TDisposalMethod disposal = DisposalOf(frame);
    if (disposal == TDisposalMethod::Previous) {
        after = before;
    } else {
        after = picture;
        if (disposal == TDisposalMethod::Background)
            ClearArea(frame, after, width, height);
    }
}

size_t CodedSize(TGIFSubImage& frame)
{
    TGIFMemoryStream bytes;
    frame.SaveToStream(bytes);
    return bytes.Data().size();
}

bool IsControlBlock(const TGIFExtension* ext)
{
    return dynamic_cast<const TGIFGraphicControlExtension*>(ext) != nullptr;
}

// A control block that says nothing (no delay, no transparency, no user input, nothing to
// dispose) is left out: a frame without one is shown the same.
bool SaysNothing(const TGIFGraphicControlExtension& gce)
{
    return gce.GetDelay() == 0 && !gce.GetTransparent() && !gce.GetUserInput() && gce.GetDisposalBits() <= 1;
}

// Each image of a GIF file as coded there: its descriptor (10 bytes) and its pixel data (the
// minimum code size, the sub-blocks, the 0 that ends them), in the order of the file. Stops at
// the trailer or where the blocks cannot be followed.
struct TCodedImage {
    std::array<uint8_t, 10> Descriptor{};
    std::vector<uint8_t> Pixels;
};

std::vector<uint8_t> ReadWholeFile(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<TCodedImage> CodedImages(const std::vector<uint8_t>& file)
{
    std::vector<TCodedImage> images;
    size_t at = 13;
    const auto table = [&](uint8_t packed) {
        if (packed & 0x80)
            at += 3 * (size_t(2) << (packed & 0x07));
    };
    // Data sub-blocks from At; false when they run past the end.
    const auto subBlocks = [&]() {
        while (at < file.size() && file[at] != 0)
            at += size_t(file[at]) + 1;
        return at++ < file.size();
    };
    if (file.size() < at)
        return images;
    table(file[10]);
    while (at < file.size()) {
        const uint8_t block = file[at++];
        if (block == 0x00)
            continue;
        if (block == 0x21) {
            ++at;  // the label
            if (!subBlocks())
                break;
        } else if (block == 0x2C && at + 9 <= file.size()) {
            TCodedImage image;
            image.Descriptor[0] = block;
            std::copy(file.begin() + std::ptrdiff_t(at), file.begin() + std::ptrdiff_t(at + 9),
                      image.Descriptor.begin() + 1);
            at += 9;
            table(image.Descriptor[9]);
            const size_t start = at++;
            if (!subBlocks())
                break;
            image.Pixels.assign(file.begin() + std::ptrdiff_t(start), file.begin() + std::ptrdiff_t(at));
            images.push_back(std::move(image));
        } else {
            break;
        }
    }
    return images;
}

// Whether Frame is the image as coded: same place, size and flags.
bool IsCodedAs(const TGIFSubImage& frame, const TCodedImage& coded)
{
    const TImageDescriptor& d = frame.ImageDescriptor();
    const uint8_t* b = coded.Descriptor.data();
    return d.Left == GetLE16(b + 1) && d.Top == GetLE16(b + 3) && d.Width == GetLE16(b + 5)
           && d.Height == GetLE16(b + 7) && (d.PackedFields & 0x40) == (b[9] & 0x40)
           && (d.PackedFields & 0x80) == (b[9] & 0x80) && coded.Pixels.size() >= 2 && coded.Pixels[0] >= 2
           && coded.Pixels[0] <= 8;
}

// Builds Target from the source and our optimised frames: per frame the smaller coding that
// composes the same picture, the source's other blocks where they stood.
//
// A frame of ours was coded for the screen our frames leave, a source frame for the screen the
// source's frames leave. The screen actually left is kept equal to one of them, so at each
// frame at least one coding is right: a choice is taken only when the picture it shows is the
// source's and the screen it leaves is one of the two.
class TSmallerFrames {
public:
    TSmallerFrames(TGIFImage& source, TGIFImage& ours, TGIFImage& target, bool oursWhole, bool mayMix,
                   const std::vector<TCodedImage>& coded)
        : FSource(source)
        , FCoded(coded)
        , FOurs(ours)
        , FTarget(target)
        , FOursWhole(oursWhole)
        , FMayMix(mayMix)
        , FWidth(source.GetWidth())
        , FHeight(source.GetHeight())
    {
    }

    void Assemble()
    {
        FTarget.Clear();
        FTarget.SetWidth(FWidth);
        FTarget.SetHeight(FHeight);
        FTarget.Header().SetAspectRatio(FSource.Header().AspectRatio());
        // Our frames' global table or the source's, whichever gives the smaller file.
        const int shown = ShownFrames(FSource);
        size_t best = SIZE_MAX;
        std::vector<bool> ours;
        const TGIFColorMap* chosenTable = nullptr;
        for (const TGIFColorMap* table : {&FOurs.Header().ColorMap(), &FSource.Header().ColorMap()}) {
            if (table == &FOurs.Header().ColorMap() && !FOursWhole)
                continue;
            // The source's table pays only where a source frame without a table of its own
            // was chosen on ours (it then carries that table along).
            if (chosenTable && !LeansOnSourceTable(ours))
                continue;
            UseGlobal(*table);
            size_t size = 0;
            std::vector<bool> choice = ChooseCodings(shown, size);
            size += 3 * size_t(table->Count());
            if (size < best) {
                best = size;
                ours = std::move(choice);
                chosenTable = table;
            }
        }
        UseGlobal(*chosenTable);
        for (int i = 0; i < shown; ++i) {
            TGIFSubImage& theirs = *FSource.Images().SubImages(i);
            Place(ours[size_t(i)] ? OurCoding(*FOurs.Images().SubImages(i), theirs) : SourceCoding(i),
                  theirs);
        }
        AddTrailingBlocks(shown);
        KeepBackground();
    }

private:
    bool LeansOnSourceTable(const std::vector<bool>& ours) const
    {
        if (FSameGlobal || FSource.Header().ColorMap().Count() == 0)
            return false;
        for (size_t i = 0; i < ours.size(); ++i)
            if (!ours[i] && FSource.Images().SubImages(int(i))->ColorMap().Count() == 0)
                return true;
        return false;
    }

    void UseGlobal(const TGIFColorMap& table)
    {
        FTarget.Header().ColorMap().Assign(table);
        FSameGlobal = SameEntries(FSource.Header().ColorMap(), table);
        FOurGlobal = SameEntries(FOurs.Header().ColorMap(), table);
        const size_t pixels = size_t(FWidth) * size_t(FHeight);
        FTheirs.assign(pixels, kNoColor);
        FOursShown.assign(pixels, kNoColor);
    }

    static bool SameEntries(const TGIFColorMap& a, const TGIFColorMap& b)
    {
        if (a.Count() == 0 || a.Count() > b.Count())
            return false;
        for (int i = 0; i < a.Count(); ++i)
            if (RGB2Color(a.Entry(i)) != RGB2Color(b.Entry(i)))
                return false;
        return true;
    }

    // The cheapest choice per frame, found over both screens (a frame chosen now decides which
    // codings fit later): for each frame and each screen that may be left after it, the
    // fewest bytes to get there and the choice that did.
    std::vector<bool> ChooseCodings(int shown, size_t& size)
    {
        constexpr size_t kUnreached = SIZE_MAX;
        struct TStep {
            std::array<int8_t, 2> From{-1, -1};
            std::array<bool, 2> Ours{false, false};
        };
        std::vector<TStep> steps(static_cast<size_t>(shown));
        std::array<size_t, 2> cost{0, 0};  // 0: our screen left, 1: the source's
        if (!FOursWhole)
            cost[kOurScreen] = kUnreached;
        if (!FMayMix)
            cost[kTheirScreen] = kUnreached;
        std::vector<TColor> theirPicture, theirAfter, ourPicture, ourAfter, picture, after;
        for (int i = 0; i < shown; ++i) {
            TGIFSubImage& theirs = *FSource.Images().SubImages(i);
            Compose(theirs, FTheirs, theirPicture, theirAfter, FWidth, FHeight);
            const size_t theirSize = FMayMix ? CodedSize(*SourceCoding(i)) : 0;
            std::array<size_t, 2> next{kUnreached, kUnreached};
            TStep& step = steps[size_t(i)];
            const auto reach = [&](int from, bool ours, size_t size, const std::vector<TColor>& left) {
                for (int to = 0; to < 2; ++to) {
                    const bool same = to == kOurScreen ? FOursWhole && left == ourAfter : left == theirAfter;
                    if (same && cost[size_t(from)] + size < next[size_t(to)]) {
                        next[size_t(to)] = cost[size_t(from)] + size;
                        step.From[size_t(to)] = int8_t(from);
                        step.Ours[size_t(to)] = ours;
                    }
                }
            };
            if (FOursWhole) {
                TGIFSubImage& mine = *FOurs.Images().SubImages(i);
                Compose(mine, FOursShown, ourPicture, ourAfter, FWidth, FHeight);
                const size_t ourSize = CodedSize(*OurCoding(mine, theirs));
                // The source's coding first: it stays where ours is not smaller.
                if (FMayMix && cost[kTheirScreen] != kUnreached)
                    reach(kTheirScreen, false, theirSize, theirAfter);
                if (FMayMix && cost[kOurScreen] != kUnreached) {
                    Compose(theirs, FOursShown, picture, after, FWidth, FHeight);
                    if (picture == theirPicture)
                        reach(kOurScreen, false, theirSize, after);
                }
                if (cost[kOurScreen] != kUnreached)
                    reach(kOurScreen, true, ourSize, ourAfter);
                if (FMayMix && cost[kTheirScreen] != kUnreached) {
                    Compose(mine, FTheirs, picture, after, FWidth, FHeight);
                    if (picture == theirPicture)
                        reach(kTheirScreen, true, ourSize, after);
                }
                FOursShown.swap(ourAfter);
            } else {
                reach(kTheirScreen, false, 0, theirAfter);
            }
            FTheirs.swap(theirAfter);
            cost = next;
        }
        // Back from the cheaper end.
        std::vector<bool> ours(static_cast<size_t>(shown));
        int state = cost[kOurScreen] <= cost[kTheirScreen] ? kOurScreen : kTheirScreen;
        size = cost[size_t(state)];
        for (int i = shown - 1; i >= 0; --i) {
            ours[size_t(i)] = steps[size_t(i)].Ours[size_t(state)];
            state = steps[size_t(i)].From[size_t(state)];
        }
        return ours;
    }

    // The source frame as it was: its pixels, table and control block; the global table it
    // used becomes its own when the target's differs.
    std::unique_ptr<TGIFSubImage> SourceCoding(int index)
    {
        TGIFSubImage& theirs = *FSource.Images().SubImages(index);
        auto frame = std::make_unique<TGIFSubImage>(&FTarget);
        frame->Assign(&theirs);
        DropBlocks(*frame);
        if (size_t(index) < FCoded.size() && IsCodedAs(theirs, FCoded[size_t(index)]))
            frame->KeepCodedPixels(FCoded[size_t(index)].Pixels);
        if (theirs.ColorMap().Count() == 0 && !FSameGlobal && FSource.Header().ColorMap().Count() > 0)
            frame->ColorMap().Assign(FSource.Header().ColorMap());
        // Indices beyond the table show black (as drawn here and by the painter): black entries
        // for them, so the writer takes the frame.
        const int highest =
            frame->DataSize() ? *std::max_element(frame->Data(), frame->Data() + frame->DataSize()) : 0;
        TGIFColorMap* table = frame->GetActiveColorMap();
        if (!table || highest >= table->Count()) {
            if (frame->ColorMap().Count() == 0 && table)
                frame->ColorMap().Assign(*table);
            while (frame->ColorMap().Count() <= highest)
                frame->ColorMap().Add(0);
        }
        if (TGIFGraphicControlExtension* gce = theirs.GraphicControlExtension())
            CopyBlock(*gce, *frame);
        return frame;
    }

    // Our frame with the source frame's user-input flag; a control block only where it says
    // something.
    std::unique_ptr<TGIFSubImage> OurCoding(TGIFSubImage& mine, TGIFSubImage& theirs)
    {
        auto frame = std::make_unique<TGIFSubImage>(&FTarget);
        frame->Assign(&mine);
        if (mine.ColorMap().Count() == 0 && !FOurGlobal)
            frame->ColorMap().Assign(FOurs.Header().ColorMap());
        const TGIFGraphicControlExtension* source = theirs.GraphicControlExtension();
        if (source && source->GetUserInput())
            ControlOf(*frame).SetUserInput(true);
        if (TGIFGraphicControlExtension* gce = frame->GraphicControlExtension()) {
            if (SaysNothing(*gce))
                delete gce;
        }
        return frame;
    }

    static void DropBlocks(TGIFSubImage& frame)
    {
        while (frame.Extensions().Count() > 0)
            delete frame.Extensions().Extensions(0);
    }

    // An extension copied byte for byte onto Frame (the reader makes it again from its bytes).
    static void CopyBlock(TGIFExtension& ext, TGIFSubImage& frame)
    {
        TGIFMemoryStream bytes;
        ext.SaveToStream(bytes);
        bytes.SetPosition(0);
        frame.Extensions().LoadFromStream(bytes, &frame);
    }

    // Places the chosen frame into Target with the source frame's blocks in their order, the
    // chosen control block in the place of the source's.
    void Place(std::unique_ptr<TGIFSubImage> frame, TGIFSubImage& theirs)
    {
        TGIFMemoryStream bytes;
        TGIFGraphicControlExtension* chosen = frame->GraphicControlExtension();
        bool controlPlaced = false;
        for (int e = 0; e < theirs.Extensions().Count(); ++e) {
            TGIFExtension* ext = theirs.Extensions().Extensions(e);
            if (!IsControlBlock(ext)) {
                ext->SaveToStream(bytes);
            } else if (!controlPlaced) {
                if (chosen)
                    chosen->SaveToStream(bytes);
                controlPlaced = true;
            }
        }
        if (chosen && !controlPlaced)
            chosen->SaveToStream(bytes);
        DropBlocks(*frame);
        bytes.SetPosition(0);
        frame->Extensions().LoadFromStream(bytes, frame.get());
        FTarget.Add(frame.release());
    }

    // Blocks after the last frame shown (and those of frames a viewer never reaches) stay at
    // the end; their control blocks control nothing.
    void AddTrailingBlocks(int shown)
    {
        TGIFMemoryStream bytes;
        for (int i = shown; i < FSource.Images().Count(); ++i) {
            const TGIFExtensionList& list = FSource.Images().SubImages(i)->Extensions();
            for (int e = 0; e < list.Count(); ++e)
                if (!IsControlBlock(list.Extensions(e)))
                    list.Extensions(e)->SaveToStream(bytes);
        }
        if (bytes.Data().empty())
            return;
        auto frame = std::make_unique<TGIFSubImage>(&FTarget);
        bytes.SetPosition(0);
        frame->Extensions().LoadFromStream(bytes, frame.get());
        FTarget.Add(frame.release());
    }

    // The background index names the source's colour in the target's table (added to it when
    // missing: viewers that paint the background would show another colour).
    void KeepBackground()
    {
        const TGIFColorMap& theirs = FSource.Header().ColorMap();
        TGIFColorMap& global = FTarget.Header().ColorMap();
        const int index = FSource.Header().BackgroundColorIndex();
        if (FSameGlobal || index >= theirs.Count() || global.Count() == 0) {
            FTarget.Header().SetBackgroundColorIndex(uint8_t(index));
            return;
        }
        const TColor color = RGB2Color(theirs.Entry(index));
        for (int i = 0; i < global.Count(); ++i)
            if (RGB2Color(global.Entry(i)) == color) {
                FTarget.Header().SetBackgroundColorIndex(uint8_t(i));
                return;
            }
        const int count = global.Count();
        if (count < 256) {
            global.Add(color);
            FTarget.Header().SetBackgroundColorIndex(uint8_t(count));
        }
    }

    TGIFImage& FSource;
    const std::vector<TCodedImage>& FCoded;  // the source's images as its file codes them, if known
    TGIFImage& FOurs;
    TGIFImage& FTarget;
    bool FOursWhole, FMayMix;
    int FWidth, FHeight;
    bool FSameGlobal = false;  // the target's global table holds the source's
    bool FOurGlobal = true;    // and our frames'
    static constexpr int kOurScreen = 0, kTheirScreen = 1;
    std::vector<TColor> FTheirs, FOursShown;  // the screens the source's and our frames leave
};

}  // namespace

namespace {

int OptimizeCoded(TGIFImage& source, TGIFImage& target, int tolerance, const std::vector<TCodedImage>& coded)
{
    target.Clear();
    CheckComposedScreen(source.GetWidth(), source.GetHeight());
    TGIFImage ours;
    bool oursWhole = true;
    try {
        TFrameOptimizer optimizer(ours, source.GetWidth(), source.GetHeight(), tolerance);
        ComposeScreens(source, [&](int index, std::vector<TColor>& pixels) {
            optimizer.Add(pixels, DelayOf(*source.Images().SubImages(index)));
        });
        optimizer.Finish();
    } catch (const GIFException& e) {
        // Colours our rectangles cannot hold in one table (the source's own frames may):
        // the source's codings are kept.
        if (std::string(e.what()) != kTooManyColors)
            throw;
        oursWhole = false;
    }
    TSmallerFrames(source, ours, target, oursWhole, tolerance == 0, coded).Assemble();
    return ShownFrames(source);
}

}  // namespace

int OptimizeDocument(TGIFImage& source, TGIFImage& target, int tolerance)
{
    return OptimizeCoded(source, target, tolerance, {});
}

// The whole file is read first: each frame's own coding is compared with ours, and a frame may
// be kept as it was read.
int OptimizeFile(const std::string& fileName, TGIFImage& target, int tolerance, const TGIFWarning& warning,
                 const std::function<void(int index, TGIFSubImage& frame)>& frameFinal)
{
    TGIFImage source;
    int warnings = 0;
    source.OnWarning = [&](const void* sender, int severity, const std::string& message) {
        ++warnings;
        if (warning)
            warning(sender, severity, message);
    };
    source.LoadFromFile(fileName);
    CheckComposedScreen(source.GetWidth(), source.GetHeight());
    // A file read without a fault: its frames may be kept as coded there.
    std::vector<TCodedImage> coded;
    if (warnings == 0)
        coded = CodedImages(ReadWholeFile(fileName));
    int frames = 0;
    try {
        frames = OptimizeCoded(source, target, tolerance, coded);
    } catch (const std::bad_alloc&) {
        throw GIFException(kNotEnoughMemoryToCompose);
    }
    // Frames with tables of their own are handed over (as the optimiser reports them): the
    // caller may code them now.
    bool ownTables = false;
    for (int i = 0; i < target.Images().Count(); ++i)
        ownTables = ownTables || target.Images().SubImages(i)->ColorMap().Count() > 0;
    for (int i = 0; frameFinal && ownTables && i < target.Images().Count(); ++i)
        if (!target.Images().SubImages(i)->GetEmpty())
            frameFinal(i, *target.Images().SubImages(i));
    return frames;
}
