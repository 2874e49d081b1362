// Basic types of the GIF codec: errors, colours, notifications and byte streams.
// Standard library only; the UI layer converts to and from Qt at its edge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Every failure the codec reports with one of its fixed messages.
class GIFException : public std::runtime_error {
public:
    explicit GIFException(const std::string& message)
        : std::runtime_error(message)
    {
    }
};

// The codec's fixed message texts (errors and warnings).
namespace GIFMsg {
inline constexpr const char* kUnsupportedVersion = "Unsupported GIF version";
inline constexpr const char* kUnsupportedClass = "Object type not supported for operation";
inline constexpr const char* kImageWidth = "Image width too small for contained frames";
inline constexpr const char* kImageHeight = "Image height too small for contained frames";
inline constexpr const char* kImageSize = "Image exceeds Logical Screen size";
inline constexpr const char* kImageZeroSize =
    "Image has zero width or height: the logical screen's size is used";
inline constexpr const char* kImageDimensions = "Invalid image dimensions";
inline constexpr const char* kPixelDataSize = "Image dimensions do not match the pixel data";
inline constexpr const char* kEmptyImage = "Image is empty";
inline constexpr const char* kBadPixelCoordinates = "Invalid pixel coordinates";
inline constexpr const char* kBadColorIndex = "Invalid color index";
inline constexpr const char* kEmptyColorMap = "Color table is empty";
inline constexpr const char* kTooManyColors = "Color table overflow";
inline constexpr const char* kUnknownColor = "Color not in color table";
inline constexpr const char* kNoColorTable = "No global or local color table defined";
inline constexpr const char* kInvalidStream = "Invalid stream operation";
inline constexpr const char* kSaving = "Saving...";
inline constexpr const char* kLoading = "Loading...";
inline constexpr const char* kCopying = "Copying...";
inline constexpr const char* kConverting = "Converting...";
inline constexpr const char* kRendering = "Rendering...";
inline constexpr const char* kStreamRead = "Stream read error";
inline constexpr const char* kStreamWrite = "Stream write error";
inline constexpr const char* kScanLineRange = "Scan line index out of range";
}  // namespace GIFMsg

// A colour as the rest of the program passes it: red in the lowest byte, then green, then blue.
using TColor = uint32_t;

// One colour-table entry, red first, exactly as it stands in a GIF file.
struct TGIFColor {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    bool operator==(const TGIFColor&) const = default;
};

inline TGIFColor Color2RGB(TColor color)
{
    return TGIFColor{uint8_t(color & 0xFF), uint8_t((color >> 8) & 0xFF), uint8_t((color >> 16) & 0xFF)};
}
inline TColor RGB2Color(const TGIFColor& color)
{
    return TColor(color.Red) | (TColor(color.Green) << 8) | (TColor(color.Blue) << 16);
}

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};

// Notifications. Sender is the object that reports (document, frame, list, table, painter).
enum class TProgressStage { Starting, Running, Ending };
using TProgressEvent = std::function<void(const void* sender, TProgressStage stage, int percentDone,
                                          bool redrawNow, const std::string& message)>;
using TGIFWarning = std::function<void(const void* sender, int severity, const std::string& message)>;
using TNotifyEvent = std::function<void(const void* sender)>;

// ---------------------------------------------------------------------------------------------
// Streams. The base refuses every operation ("Invalid stream operation"); a concrete stream
// replaces what it supports. Sizes and positions are 64-bit.

enum class TSeekOrigin { Beginning, Current, End };

class TGIFStream {
public:
    virtual ~TGIFStream() = default;
    // Reads up to count bytes, returns how many arrived: fewer only at the end. A stream that
    // cannot read raises its error instead, so the reader never takes a failure for the end.
    virtual size_t Read(void* buffer, size_t count);
    // Writes count bytes, returns how many were written.
    virtual size_t Write(const void* buffer, size_t count);
    // Moves the position; returns the new position.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin);
    virtual int64_t Size();

    int64_t Position() { return Seek(0, TSeekOrigin::Current); }
    void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::Beginning); }
    // Whole-buffer forms: anything short raises "Stream read error" / "Stream write error".
    void ReadBuffer(void* buffer, size_t count);
    void WriteBuffer(const void* buffer, size_t count);
    void WriteByte(uint8_t value) { WriteBuffer(&value, 1); }
};

// A growable in-memory stream; Data() is the whole content.
class TGIFMemoryStream : public TGIFStream {
public:
    TGIFMemoryStream() = default;
    explicit TGIFMemoryStream(std::vector<uint8_t> content)
        : FData(std::move(content))
    {
    }
    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return int64_t(FData.size()); }

    const std::vector<uint8_t>& Data() const { return FData; }
    std::vector<uint8_t>& Data() { return FData; }
    void Clear()
    {
        FData.clear();
        FPos = 0;
    }

private:
    std::vector<uint8_t> FData;
    size_t FPos = 0;
};

// A buffered file stream. Errors of the file (open, read, seek, write back) raise GIFException
// with the file name and the system's reason.
//  TFileMode::OpenRead   opens an existing file for reading;
//  TFileMode::Create     creates or truncates the file for writing;
//  TFileMode::CreateSafe writes through TReplacingFile (an unnamed file beside the target, which
//               replaces the target only when Commit() is called): whole or not at all,
//               and nothing is left behind when the process dies.
// A short write raises "Cannot write file "NAME": REASON" ("No space left on device",
// "File too large").
enum class TFileMode { OpenRead, Create, CreateSafe };
class TReplacingFile;

class TGIFFileStream : public TGIFStream {
public:
    TGIFFileStream(const std::string& fileName, TFileMode mode);
    ~TGIFFileStream() override;  // an uncommitted safe stream removes its temporary file
    TGIFFileStream(const TGIFFileStream&) = delete;
    TGIFFileStream& operator=(const TGIFFileStream&) = delete;

    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    // Flushes, closes and (TFileMode::CreateSafe) renames the temporary file over the target.
    void Commit();
    const std::string& FileName() const { return FFileName; }

private:
    size_t ReadAt(void* buffer, size_t count, int64_t offset);

    std::FILE* FFile = nullptr;  // writing
    std::string FFileName;
    std::unique_ptr<TReplacingFile> FReplacing;  // TFileMode::CreateSafe until committed
    // Reading goes through a buffer of its own: stdio would give a reader that steps back a
    // byte at a time a system call for every step.
    int FReadFd = -1;
    std::unique_ptr<uint8_t[]> FReadBuffer;  // left uninitialised: a small file touches few pages
    size_t FBufferSize = 0;
    int64_t FBufferStart = 0;  // file position of FReadBuffer[0]
    size_t FBufferLength = 0;  // bytes of FReadBuffer read from the file
    int64_t FPosition = 0;
};
