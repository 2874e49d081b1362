/*
 * Checks a recording's target before capture. It rejects an empty name or an existing folder,
 * creates the missing folder (only its last level, or the whole path), and proves it can write
 * there by opening and closing an unnamed scratch file. It returns the system's error text, or an
 * empty string on success. A file stream is also given whose writes raise GIFException when they
 * fall short.
 */
#include "RecordTarget.h"

#include "ReplacingFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// mkdir -p that keeps the reason of the level that failed.
int MakeFolders(const std::string& folder, bool wholePath)
{
    // Returns 0 or an errno value. An existing entry counts only if it is a directory.
    if (::mkdir(folder.c_str(), 0777) == 0)
        return 0;
    int error = errno;
    if (error == EEXIST) {
        struct stat st {};
        return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    }
    // Without wholePath, a missing parent returns ENOENT instead of creating it. Recursion stops
    // at a path with no slash or directly under the root.
    if (error != ENOENT || !wholePath)
        return error;
    const std::string::size_type slash = folder.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return error;
    if (int parent = MakeFolders(folder.substr(0, slash), true))
        return parent;
    // EEXIST is accepted here in case the folder appeared between the attempts.
    return ::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST ? 0 : errno;
}

// A scratch file in the folder (unnamed, so nothing is left even if the process is killed):
// the one sure test of "can write here", root and read-only mounts included.
int TryNewFile(const std::string& folder)
{
    const int fd = OpenScratchFile(folder);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

}  // namespace

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString CheckRecordTarget(const QString& target, TMakeFolder makeFolder)
{
    // A name that is empty or only whitespace reports ENOENT.
    if (target.trimmed().isEmpty())
        return SystemReason(ENOENT);
    const QFileInfo info(target);
    struct stat st {};
    if (::stat(Native(info.absoluteFilePath()).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return SystemReason(EISDIR);
    const std::string folder = Native(info.absolutePath());
    if (::stat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return SystemReason(errno);
        if (int error = MakeFolders(folder, makeFolder == TMakeFolder::WholePath))
            return SystemReason(error);
    } else if (!S_ISDIR(st.st_mode)) {
        return SystemReason(ENOTDIR);
    }
    if (int error = TryNewFile(folder))
        return SystemReason(error);
    return {};
}

size_t TCheckedFileStream::Write(const void* buffer, size_t count)
{
    // errno is cleared first, so a short write that sets no errno reports EIO instead of a stale
    // error.
    errno = 0;
    const size_t written = TGIFFileStream::Write(buffer, count);
    if (written < count) {
        const int error = errno ? errno : EIO;
        throw GIFException("Cannot write file \"" + FileName() + "\": " + std::strerror(error));
    }
    return written;
}
