#pragma once
// Paths that cannot be used, for root too: permission bits do not stop root (CI runs as
// root), these do. One table for every suite that checks a failure to read or write.
//
//   for (TUnusablePath how : kUnusablePaths) {
//       const QString path = MakeUnusable(dir.filePath("out.log"), how);
//       EXPECT_FALSE(Write(path));
//   }
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

enum class TUnusablePath {
    FolderInItsPlace,  // a folder (not empty) where the file is expected: open, read, write
                       // and even a rename over it fail ("Is a directory")
    BelowAFile,        // the file's folder is a regular file: nothing below it can be made
                       // or read ("Not a directory")
};

inline constexpr TUnusablePath kUnusablePaths[] = {TUnusablePath::FolderInItsPlace,
                                                   TUnusablePath::BelowAFile};

inline const char* UnusablePathName(TUnusablePath how)
{
    return how == TUnusablePath::FolderInItsPlace ? "a folder where the file is expected"
                                                  : "a path below a regular file";
}

// Makes `file` unusable and returns the path the code under test is to be given: the file
// itself replaced by a folder holding one file ("keep"), or the same name below a regular
// file made in the file's place. Given a folder, BelowAFile turns the folder into a file.
inline QString MakeUnusable(const QString& file, TUnusablePath how)
{
    QFile::remove(file);
    QDir(file).removeRecursively();  // a folder in the place goes too
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (how == TUnusablePath::FolderInItsPlace) {
        QDir().mkpath(file);
        QFile inside(file + QStringLiteral("/keep"));
        if (inside.open(QIODevice::WriteOnly))
            inside.write("x");
        return file;
    }
    QFile plain(file);
    if (plain.open(QIODevice::WriteOnly))
        plain.write("x");
    return file + QStringLiteral("/") + QFileInfo(file).fileName();
}
