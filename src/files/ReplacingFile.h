#pragma once
// A file that replaces its target whole, or leaves nothing behind.
//
// The new bytes go to an unnamed file in the target's folder (O_TMPFILE), so a killed
// process or a full disk leaves no trace; on a file system without unnamed files, to a new
// file under a random name made with O_CREAT|O_EXCL|O_NOFOLLOW, removed unless committed.
// Nothing that already exists under a temporary name is ever opened, followed or reused.
// Commit links the complete file in under a fresh random name and renames it over the
// target; an existing target keeps its permission bits.
#include <cstddef>
#include <stdexcept>
#include <string>

// A failure to create, write or replace a file: "Cannot write file "NAME": REASON".
class TFileWriteError : public std::runtime_error {
public:
    TFileWriteError(const std::string& message, int error, bool creating)
        : std::runtime_error(message)
        , FError(error)
        , FCreating(creating)
    {
    }
    int Error() const { return FError; }         // the errno value
    bool Creating() const { return FCreating; }  // no new file could be made at all

private:
    int FError;
    bool FCreating;
};

class TReplacingFile {
public:
    // Throws TFileWriteError when no new file can be made beside Target (a missing or
    // read-only folder) or when target is a folder.
    explicit TReplacingFile(std::string target);
    ~TReplacingFile();  // uncommitted: the new bytes are dropped, the target untouched
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    // Writes all of count bytes or throws TFileWriteError with the system's reason.
    void Write(const void* buffer, size_t count);
    // Makes the bytes durable and puts them in place of the target.
    void Commit();

    int Handle() const { return FFd; }
    const std::string& Target() const { return FTarget; }
    // Throws TFileWriteError "<what> "<Target>": <reason of error>".
    [[noreturn]] void Fail(const char* what, int error) const;

private:
    std::string FTarget;
    std::string FFolder;
    std::string FNamedTemp;  // set only when the file system has no unnamed files
    int FFd = -1;
};

// Writes the bytes of first then second to target through TReplacingFile.
void ReplaceFileWhole(const std::string& target, const void* first, size_t firstSize,
                      const void* second = nullptr, size_t secondSize = 0);

// A read-write scratch file in folder that has no name (O_TMPFILE), or whose random name is
// removed at once where the file system has no unnamed files: it goes with its descriptor,
// even when the process is killed. Returns the descriptor, or -1 with errno set.
int OpenScratchFile(const std::string& folder);

// Ignores SIGXFSZ, so that a file-size limit (ulimit -f) fails the write with "File too
// large", which is reported, instead of ending the process with the file half written.
void IgnoreFileSizeSignal();
