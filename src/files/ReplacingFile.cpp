/*
 * Writes a file's new contents beside it and swaps them in with one rename, so the target holds
 * either its old bytes or all the new ones. The constructor opens an unnamed O_TMPFILE in the
 * target's folder, or else an exclusively created file under a random name. Write appends to that
 * descriptor, and Commit syncs it, sets its mode, gives it a random name, closes it and renames it
 * over the target. FFd and FNamedTemp are the state these steps share: the destructor closes the
 * one and unlinks the other, so an error thrown at any step leaves the target as it was.
 * OpenScratchFile uses the same two ways to get a file that keeps no name.
 */
#include "ReplacingFile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string FolderOf(const std::string& target)
{
    // "a/b.txt" gives "a", "/b" gives "/", and "b" gives ".".
    const std::string::size_type slash = target.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return target.substr(0, slash);
}

// "<target>.Xq3ZpA": six random letters or digits, so no name can be planted in advance.
std::string RandomNameBeside(const std::string& target)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[6];
    // A short read or a failed call refills all six bytes from std::random_device.
    if (getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) {
        std::random_device device;
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(device());
    }
    std::string name = target + ".";
    for (unsigned char b : bytes)
        name += kLetters[b % (sizeof kLetters - 1)];
    return name;
}

// The process's umask, read without changing it (another thread may be creating files).
mode_t CurrentUmask()
{
    // Used when /proc cannot be opened or shows no Umask line.
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned value;
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &value) == 1)
                mask = mode_t(value);
        std::fclose(status);
    }
    return mask;
}

// An existing target keeps its mode; a new one gets what a plain create would give it.
mode_t ModeForReplacement(const std::string& target)
{
    struct stat st {};
    // The permission bits plus setuid, setgid and sticky, without the file type. stat follows a
    // symlink, so a linked target gives the mode of the file it points to.
    if (::stat(target.c_str(), &st) == 0)
        return st.st_mode & 07777;
    // With umask 022 this is 0644.
    return 0666 & ~CurrentUmask();
}

bool NoUnnamedFiles(int error)
{
    // These are the errors open gives when the kernel or file system has no O_TMPFILE. EISDIR
    // appears because O_TMPFILE includes O_DIRECTORY.
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

constexpr int kNameAttempts = 100;

}  // namespace

TReplacingFile::TReplacingFile(std::string target)
    : FTarget(std::move(target))
    , FFolder(FolderOf(FTarget))
{
    struct stat st {};
    // This is checked now because a rename over a folder would fail only in Commit, after every
    // byte had been written.
    if (::stat(FTarget.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        Fail("Cannot create file", EISDIR);
    FFd = ::open(FFolder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (FFd >= 0)
        return;
    // Other errors, such as a missing or unwritable folder, would fail the same way for named
    // files, so they fail here.
    if (!NoUnnamedFiles(errno))
        Fail("Cannot create file", errno);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = RandomNameBeside(FTarget);
        // An existing name, even a symlink, gives EEXIST and a fresh name is tried. Mode 0600
        // keeps the bytes private until Commit sets the real mode.
        FFd = ::open(name.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0600);
        if (FFd >= 0) {
            FNamedTemp = std::move(name);
            return;
        }
        if (errno != EEXIST)
            Fail("Cannot create file", errno);
    }
    Fail("Cannot create file", EEXIST);
}

TReplacingFile::~TReplacingFile()
{
    if (FFd >= 0)
        ::close(FFd);
    if (!FNamedTemp.empty())
        ::unlink(FNamedTemp.c_str());
}

void TReplacingFile::Fail(const char* what, int error) const
{
    // Creating is true when neither a descriptor nor a named file is held, as when the constructor
    // fails.
    throw TFileWriteError(std::string(what) + " \"" + FTarget + "\": " + std::strerror(error), error,
                          FFd < 0 && FNamedTemp.empty());
}

void TReplacingFile::Write(const void* buffer, size_t count)
{
    if (FFd < 0)
        Fail("Cannot write file", EBADF);
    const char* at = static_cast<const char*>(buffer);
    while (count > 0) {
        const ssize_t done = ::write(FFd, at, count);
        if (done < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes is reported as EIO rather than retried, which would loop forever.
        if (done <= 0)
            Fail("Cannot write file", done < 0 ? errno : EIO);
        at += done;
        count -= size_t(done);
    }
}

void TReplacingFile::Commit()
{
    if (FFd < 0)
        Fail("Cannot write file", EBADF);
    // The data reaches the disk before any name points to it.
    if (::fsync(FFd) != 0)
        Fail("Cannot write file", errno);
    ::fchmod(FFd, ModeForReplacement(FTarget));
    // A named file already has its name, so the loop below is skipped.
    std::string placed = FNamedTemp;
    // linkat through /proc needs no privilege (AT_EMPTY_PATH does); a fresh random name each
    // try, and linkat never follows or replaces what is there.
    for (int attempt = 0; placed.empty() && attempt < kNameAttempts; ++attempt) {
        std::string name = RandomNameBeside(FTarget);
        const std::string self = "/proc/self/fd/" + std::to_string(FFd);
        int done = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
        if (done != 0 && errno == ENOENT)  // no /proc
            done = ::linkat(FFd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
        if (done == 0)
            placed = std::move(name);
        else if (errno != EEXIST)
            Fail("Cannot write file", errno);
    }
    if (placed.empty())
        Fail("Cannot write file", EEXIST);
    const int closed = ::close(FFd);
    // errno is saved at once, because the string assignment below may change it.
    const int closeError = errno;
    FFd = -1;
    FNamedTemp = placed;  // removed by the destructor unless the rename below takes it
    if (closed != 0)
        Fail("Cannot write file", closeError);
    // The name sits in the target's folder, so the rename replaces the target in one step.
    if (std::rename(placed.c_str(), FTarget.c_str()) != 0)
        Fail("Cannot replace file", errno);
    // Cleared so the destructor does not unlink a name that no longer belongs to this file.
    FNamedTemp.clear();
}

void ReplaceFileWhole(const std::string& target, const void* first, size_t firstSize, const void* second,
                      size_t secondSize)
{
    TReplacingFile file(target);
    file.Write(first, firstSize);
    if (secondSize)
        file.Write(second, secondSize);
    file.Commit();
}

int OpenScratchFile(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // On success, or on an error that named files would share, errno is left as open set it.
    if (fd >= 0 || !NoUnnamedFiles(errno))
        return fd;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = RandomNameBeside(folder + "/.scratch");
        const int named = ::open(name.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, 0600);
        if (named >= 0) {
            ::unlink(name.c_str());
            return named;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

void IgnoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}
