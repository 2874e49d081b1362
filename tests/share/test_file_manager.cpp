// Showing a file in the file manager: the D-Bus call and the xdg-open
// fallback that the suite's missing session bus always leads to.
#include "FileManager.h"

#include "StandInProgram.h"
#include "TestPrint.h"
#include <QDir>
#include <gtest/gtest.h>

// FileUri must give an absolute file URI whose path is percent-encoded UTF-8: a space becomes %20,
// '#' %23, '%' %25 and '?' %3F, and é becomes the two bytes %C3%A9. A relative name such as
// "rel.gif" is resolved against the current folder.
TEST(FileManager, FileUriIsAbsoluteAndEncoded)
{
    struct TCase {
        QString Path;
        QString Uri;
    };
    const TCase cases[] = {
        {"/g/ANIMATION_1.GIF", "file:///g/ANIMATION_1.GIF"},
        {"/g/a b#1%.gif", "file:///g/a%20b%231%25.gif"},
        {QStringLiteral(u"/g/\u00E9t\u00E9.gif"), "file:///g/%C3%A9t%C3%A9.gif"},
        {"/g/-x?.gif", "file:///g/-x%3F.gif"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FileUri(c.Path), c.Uri) << c.Path.toStdString();
    EXPECT_EQ(FileUri("rel.gif"), "file://" + QDir::current().absoluteFilePath("rel.gif"));
}

// ShowItemsCall must build the FileManager1 ShowItems method call with exactly two arguments: a
// list holding the one encoded URI, then an empty string. Their types are checked as QStringList
// and QString, so the signature on the bus is "as" followed by "s".
TEST(FileManager, ShowItemsCallNamesTheFile)
{
    const QDBusMessage call = ShowItemsCall("/g/a b.gif");
    EXPECT_EQ(call.type(), QDBusMessage::MethodCallMessage);
    EXPECT_EQ(call.service(), "org.freedesktop.FileManager1");
    EXPECT_EQ(call.path(), "/org/freedesktop/FileManager1");
    EXPECT_EQ(call.interface(), "org.freedesktop.FileManager1");
    EXPECT_EQ(call.member(), "ShowItems");
    ASSERT_EQ(call.arguments().size(), 2);
    EXPECT_EQ(call.arguments()[0].toStringList(), QStringList{"file:///g/a%20b.gif"});
    EXPECT_EQ(call.arguments()[1].toString(), "");
    EXPECT_EQ(call.arguments()[0].metaType(), QMetaType::fromType<QStringList>());
    EXPECT_EQ(call.arguments()[1].metaType(), QMetaType::fromType<QString>());
}

// OpenFolderArguments gives the file's parent folder as an absolute path, so "-rf/x.gif" yields a
// path beginning with '/' and never an argument that begins with a dash.
TEST(FileManager, FolderArgumentIsAbsolute)
{
    EXPECT_EQ(OpenFolderArguments("/g/sub/ANIMATION_1.GIF"), QStringList{"/g/sub"});
    EXPECT_EQ(OpenFolderArguments("-rf/x.gif"), QStringList{QDir::current().absoluteFilePath("-rf")});
}

// With no session bus, ShowInFileManager opens the file's folder with xdg-open. The folder name,
// which starts with a dash and holds spaces and é, must arrive as one unchanged argument.
TEST(FileManager, WithoutABusTheFolderIsOpened)
{
    TStandInProgram xdgOpen(QStringLiteral("xdg-open"));
    const QString file = xdgOpen.Folder() + QStringLiteral(u"/-a b \u00E9/ANIMATION_1.GIF");
    EXPECT_EQ(ShowInFileManager(file), TShowOutcome::FolderOpened);
    EXPECT_EQ(xdgOpen.Arguments(), QStringList{xdgOpen.Folder() + QStringLiteral(u"/-a b \u00E9")});
}

// Exit codes 1 to 4 and a crash each give Failed. So does the second TStandInProgram, built with
// false.
TEST(FileManager, FailuresOfTheFallbackAreReturned)
{
    TStandInProgram xdgOpen(QStringLiteral("xdg-open"));
    for (const char* how : {"1", "2", "3", "4", "crash"}) {
        xdgOpen.SetExit(how);
        EXPECT_EQ(ShowInFileManager("/g/ANIMATION_1.GIF"), TShowOutcome::Failed) << how;
    }
    TStandInProgram absent(QStringLiteral("xdg-open"), false);
    EXPECT_EQ(ShowInFileManager("/g/ANIMATION_1.GIF"), TShowOutcome::Failed);
}
