// The message service, synchronised calls and the folder dialog helper.
#include "MessageService.h"
#include "Synchronize.h"
#include "Colors.h"

#include "TestPrint.h"
#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

TEST(MessageService, AnswersComeFromTheQueue)
{
    TDialogAnswerer answers;
    answers.Push(TDialogAnswer::Button(TMsgResult::Yes));
    answers.Push(TDialogAnswer::Accept("friend@example.com"));
    EXPECT_EQ(ShowMessageBox(nullptr, "Confirmation", "Exit?", TMsgIcon::Warning, TMsgButtons::YesNo),
              TMsgResult::Yes);
    QString mail = "start";
    EXPECT_TRUE(InputQuery(nullptr, "Send Image", "Enter", mail));
    EXPECT_EQ(mail, "friend@example.com");
    // Queue empty: the safe choice (No for a question, Cancel for input).
    EXPECT_EQ(ShowMessageBox(nullptr, "Confirmation", "Again?", TMsgIcon::Warning, TMsgButtons::YesNo),
              TMsgResult::No);
    EXPECT_FALSE(InputQuery(nullptr, "Send Image", "Enter", mail));
    EXPECT_EQ(mail, "friend@example.com");

    const auto requests = answers.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].Caption, "Confirmation");
    EXPECT_EQ(requests[0].Text, "Exit?");
    EXPECT_EQ(requests[0].Icon, TMsgIcon::Warning);
    EXPECT_EQ(requests[1].Kind, TDialogKind::Input);
    EXPECT_EQ(requests[1].Value, "start");
}

TEST(MessageService, SaveDialogAddsTheDefaultExtension)
{
    TDialogAnswerer answers;
    struct Case {
        const char* Chosen;
        const char* Result;
    };
    const Case cases[] = {
        {"/tmp/out/clip", "/tmp/out/clip.gif"},
        {"/tmp/out/clip.gif", "/tmp/out/clip.gif"},
        {"/tmp/out.d/clip", "/tmp/out.d/clip.gif"},
        {"/tmp/out/clip.GIF", "/tmp/out/clip.GIF"},
    };
    for (const Case& c : cases) {
        answers.Push(TDialogAnswer::Accept(c.Chosen));
        QString name = "/home/u/Gallery/ANIMATION_0.GIF";
        ASSERT_TRUE(SaveFileDialog(nullptr, "", name, "Animated GIF (*.gif)|*.gif", "gif"));
        EXPECT_EQ(name, QString(c.Result));
    }
    QString name = "keep";
    EXPECT_FALSE(SaveFileDialog(nullptr, "", name, "Animated GIF (*.gif)|*.gif", "gif"));
    EXPECT_EQ(name, "keep");
    EXPECT_EQ(answers.Requests()[0].Value, "/home/u/Gallery/ANIMATION_0.GIF");
    EXPECT_EQ(answers.Requests()[0].Filter, "Animated GIF (*.gif)|*.gif");
}

TEST(MessageService, BrowseDialogGivesTheFolderWithoutTrailingSlash)
{
    TDialogAnswerer answers;
    answers.Push(TDialogAnswer::Accept("/media/usb/"));
    answers.Push(TDialogAnswer::Accept("/"));
    EXPECT_EQ(BrowseDialog("Select the location of Gallery.", 1), "/media/usb");
    EXPECT_EQ(BrowseDialog("Select the location of Gallery.", 1), "/");
    EXPECT_EQ(BrowseDialog("Select the location of Gallery.", 1), "");  // cancelled
    EXPECT_EQ(answers.Requests()[0].Kind, TDialogKind::Folder);
    EXPECT_EQ(answers.Requests()[0].Caption, "Select the location of Gallery.");
}
