#include "AppFolders.h"

#include "TextAndFileHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

// The shipped data's folder relative to the executable's (the build sets it from its
// install folders, so a staged or relocated tree finds its own files).
#ifndef PICTOVA_DATA_FROM_BIN
#define PICTOVA_DATA_FROM_BIN "../share/pictova"
#endif

namespace {

const QString kProgramName = QStringLiteral("pictova");

QString WithSlash(QString folder)
{
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// An XDG base directory: the variable when it holds an absolute path (a relative one is
// to be ignored), else the default below the home folder.
QString XdgBase(const char* variable, const QString& belowHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (QDir::isAbsolutePath(value))
        return WithSlash(QDir::cleanPath(value));
    return WithSlash(QDir::homePath() + u'/' + belowHome);
}

// Creates the folder and the missing ones above it; the folder itself is private to the
// user (it holds the mail texts and the settings).
void MakePrivateFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return;
    if (QDir().mkpath(folder))
        ::chmod(QFile::encodeName(folder).constData(), 0700);
}

}  // namespace

TAppLayout AppLayout()
{
    const QString programFolder = AppDir();
    if (QFileInfo(programFolder + QStringLiteral("Lang")).isDir())
        return TAppLayout::Portable;
    if (QFileInfo::exists(ChangeFileExt(ParamStr(0), QStringLiteral(".ini"))))
        return TAppLayout::Portable;
    return TAppLayout::Installed;
}

QString ConfigFolder()
{
    if (AppLayout() == TAppLayout::Portable)
        return AppDir();
    const QString folder = XdgBase("XDG_CONFIG_HOME", QStringLiteral(".config")) + kProgramName + u'/';
    MakePrivateFolder(folder);
    return folder;
}

QString ConfigFilePath()
{
    if (AppLayout() == TAppLayout::Portable)
        return ChangeFileExt(ParamStr(0), QStringLiteral(".ini"));
    return ConfigFolder() + kProgramName + QStringLiteral(".ini");
}

QString DefaultGalleryFolder()
{
    if (AppLayout() == TAppLayout::Portable)
        return AppDir() + QStringLiteral("Gallery/");
    // The user's pictures folder as user-dirs.dirs names it (what xdg-user-dir PICTURES
    // reads), ~/Pictures when it names none.
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        pictures = QDir::homePath() + QStringLiteral("/Pictures");
    return WithSlash(pictures) + QStringLiteral("Pictova/");
}

QString LogFolder()
{
    if (AppLayout() == TAppLayout::Portable)
        return AppDir();
    return XdgBase("XDG_STATE_HOME", QStringLiteral(".local/state")) + kProgramName + u'/';
}

QString LanguageFolder()
{
    if (AppLayout() == TAppLayout::Portable)
        return AppDir() + QStringLiteral("Lang/");
    return WithSlash(QDir::cleanPath(AppDir() + QStringLiteral(PICTOVA_DATA_FROM_BIN)))
           + QStringLiteral("Lang/");
}
