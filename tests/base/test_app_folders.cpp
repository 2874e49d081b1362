// Where the program keeps its files: beside the executable when its folder holds "Lang" or
// its .ini (portable), else in the XDG folders of the user with the language files from
// <prefix>/share/pictova (installed). Each case lays out a program folder and a home of its
// own and reads and writes through the program's own functions.
#include "AppFolders.h"
#include "Config.h"
#include "Language.h"
#include "TextAndFileHelpers.h"

#include "TestPrint.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Sets an environment variable for the life of a case (unset when `value` is null).
class TScopedEnv {
public:
    TScopedEnv(const char* name, const QByteArray& value)
        : FName(name)
        , FHad(qEnvironmentVariableIsSet(name))
        , FOld(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~TScopedEnv()
    {
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }

private:
    const char* FName;
    bool FHad;
    QByteArray FOld;
};

void MakeFile(const QString& path, const QByteArray& bytes = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    QDir dir(folder);
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (info.isDir())
            files += FilesBelow(info.filePath());
        else
            files += info.filePath();
    }
    return files;
}

class AppFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRoot.isValid());
        Home = FRoot.path() + "/home";
        Prefix = FRoot.path() + "/usr";
        QDir().mkpath(Home);
        QDir().mkpath(Prefix + "/bin");
    }
    void TearDown() override { SetExeFileName({}); }

    QTemporaryDir FRoot;
    QString Home;
    QString Prefix;
    TScopedEnv FHome{"HOME", QByteArray()};  // each case sets its own
    TScopedEnv FConfig{"XDG_CONFIG_HOME", QByteArray()};
    TScopedEnv FState{"XDG_STATE_HOME", QByteArray()};
};

}  // namespace

// The program folder decides: "Lang" (a folder, not a file of that name) or the executable's
// own .ini make it portable; everything then lies beside the executable.
TEST_F(AppFoldersTest, PortableWhenTheProgramFolderHoldsLangOrItsIni)
{
    qputenv("HOME", QFile::encodeName(Home));
    struct TCase {
        const char* Name;
        const char* Executable;
        const char* Marker;  // created in the program folder; "/" at the end: a folder
        TAppLayout Layout;
    };
    const TCase cases[] = {
        {"Lang folder", "pictova", "Lang/", TAppLayout::Portable},
        {"own ini", "pictova", "pictova.ini", TAppLayout::Portable},
        {"ini of a renamed copy", "pictova-copy", "pictova-copy.ini", TAppLayout::Portable},
        {"another program's ini", "pictova-copy", "pictova.ini", TAppLayout::Installed},
        {"a file named Lang", "pictova", "Lang", TAppLayout::Installed},
        {"nothing", "pictova", nullptr, TAppLayout::Installed},
    };
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString folder = FRoot.path() + QStringLiteral("/program%1").arg(n++);
        QDir().mkpath(folder);
        const QString marker = c.Marker ? folder + '/' + QString::fromLatin1(c.Marker) : QString();
        if (marker.endsWith('/'))
            QDir().mkpath(marker);
        else if (!marker.isEmpty())
            MakeFile(marker);
        SetExeFileName(folder + '/' + QString::fromLatin1(c.Executable));
        EXPECT_EQ(AppLayout(), c.Layout);
        if (c.Layout != TAppLayout::Portable)
            continue;
        EXPECT_EQ(ConfigFileName(), folder + '/' + c.Executable + ".ini");
        EXPECT_EQ(ConfigFolder(), folder + '/');
        EXPECT_EQ(AppGalleryPath(), folder + "/Gallery/");
        EXPECT_EQ(LogFolder(), folder + '/');
        EXPECT_EQ(LangDir(), folder + "/Lang/");
    }
}

// Installed with the XDG variables set: each file where they say, the language files from the
// prefix's share folder, the gallery in the pictures folder that user-dirs.dirs names.
TEST_F(AppFoldersTest, InstalledFollowsTheXdgFolders)
{
    qputenv("HOME", QFile::encodeName(Home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Home + "/cfg"));
    qputenv("XDG_STATE_HOME", QFile::encodeName(Home + "/st"));
    MakeFile(Home + "/cfg/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    SetExeFileName(Prefix + "/bin/pictova");

    EXPECT_EQ(AppLayout(), TAppLayout::Installed);
    EXPECT_EQ(ConfigFileName(), Home + "/cfg/pictova/pictova.ini");
    EXPECT_EQ(AppGalleryPath(), Home + "/Bilder/Pictova/");
    EXPECT_EQ(LogFolder(), Home + "/st/pictova/");
    EXPECT_EQ(LangDir(), Prefix + "/share/pictova/Lang/");
    // The configuration's folder is there for the first write, private to the user.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Home + "/cfg/pictova").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Unset or relative XDG variables (the latter are to be ignored) give the defaults below the
// home folder; without user-dirs.dirs the pictures folder is ~/Pictures.
TEST_F(AppFoldersTest, InstalledDefaultsBelowTheHomeFolder)
{
    qputenv("HOME", QFile::encodeName(Home));
    SetExeFileName(Prefix + "/bin/pictova");
    for (const QByteArray& value : {QByteArray(), QByteArray("relative/folder")}) {
        SCOPED_TRACE(value.constData());
        TScopedEnv config("XDG_CONFIG_HOME", value);
        TScopedEnv state("XDG_STATE_HOME", value);
        EXPECT_EQ(ConfigFileName(), Home + "/.config/pictova/pictova.ini");
        EXPECT_EQ(LogFolder(), Home + "/.local/state/pictova/");
        EXPECT_EQ(AppGalleryPath(), Home + "/Pictures/Pictova/");
    }
}

// The installed program reads its language from the share folder and writes its settings to
// the user's configuration: nothing appears in the install tree.
TEST_F(AppFoldersTest, InstalledWritesNothingIntoItsTree)
{
    qputenv("HOME", QFile::encodeName(Home));
    MakeFile(Prefix + "/share/pictova/Lang/English.ini", "\xEF\xBB\xBFReady=Ready to roll\r\n");
    MakeFile(Prefix + "/bin/pictova");
    SetExeFileName(Prefix + "/bin/pictova");
    const QStringList tree = FilesBelow(Prefix);

    EXPECT_EQ(GetLangFiles(), QStringList{"English"});
    const TLanguageNotice notice = LoadLanguage("English");
    EXPECT_EQ(notice.Kind, TLanguageNotice::TKind::MissingKeys);  // the file holds one key only
    EXPECT_EQ(Str(TStrId::Ready), "Ready to roll");
    ResetStrings();

    WriteCameraIndex(2);
    EXPECT_EQ(ReadMainSettings().CamIndex, 2);
    EXPECT_TRUE(QFileInfo::exists(Home + "/.config/pictova/pictova.ini"));
    EXPECT_EQ(FilesBelow(Prefix), tree);
}
