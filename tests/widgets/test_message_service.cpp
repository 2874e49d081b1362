// The message service: answered by tests, or the real box; the folder dialog helper.
#include "Colors.h"
#include "LangStr.h"
#include "Language.h"
#include "MessageDialog.h"
#include "MessageService.h"
#include "Synchronize.h"
#include "TextAndFileHelpers.h"

#include "TestPrint.h"
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <thread>

namespace {

// The text a label shows (rich text as the words on screen).
QString ShownText(const QLabel& label)
{
    if (label.textFormat() != Qt::RichText)
        return label.text();
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText();
}

}  // namespace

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

// The real box, as a user gets it: a language file without one valid line lists every key.
// The box stays on the screen with its OK button, and the list scrolls inside it.
TEST(MessageService, LongListScrollsInsideABoxThatFitsTheScreen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SetExeFileNameW(dir.path() + "/pictova");
    QDir(dir.path()).mkdir("Lang");
    {
        QFile broken(dir.path() + "/Lang/Broken.ini");
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("this is not a key=value line\n");
    }
    const TLanguageNotice notice = LoadLanguage("Broken");
    SetExeFileNameW({});
    ResetStrings();
    ASSERT_EQ(notice.Kind, TLanguageNotice::MissingKeys);

    bool inspected = false;
    QObject guard;  // no timer outlives the test
    QTimer::singleShot(0, &guard, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no message box on screen";
            return;
        }
        inspected = true;
        // Whatever happens below, the box is closed again.
        const auto closeBox = qScopeGuard([box] { box->done(QDialog::Accepted); });
        EXPECT_EQ(box->windowTitle(), notice.Caption);
        const QRect screen = box->screen()->availableGeometry();
        EXPECT_LE(box->frameGeometry().height(), screen.height());
        EXPECT_TRUE(screen.contains(box->frameGeometry())) << box->frameGeometry().height();
        auto* buttons = box->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QAbstractButton* ok = buttons->button(QDialogButtonBox::Ok);
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->isVisible());
        EXPECT_TRUE(box->rect().contains(QRect(ok->mapTo(box, QPoint(0, 0)), ok->size())));
        // The message above, every key in the scrolling part, all of it within reach.
        const QString message = notice.Text.left(notice.Text.indexOf("\n\n"));
        bool messageShown = false;
        for (const QLabel* label : box->findChildren<QLabel*>())
            messageShown = messageShown || (label->isVisible() && ShownText(*label) == message);
        EXPECT_TRUE(messageShown);
        auto* area = box->findChild<QScrollArea*>();
        ASSERT_NE(area, nullptr);
        auto* list = qobject_cast<QLabel*>(area->widget());
        ASSERT_NE(list, nullptr);
        const QStringList lines = list->text().split('\n');
        EXPECT_EQ(lines.size(), KeyedStrCount);
        for (int i = 0; i < KeyedStrCount; ++i)
            EXPECT_TRUE(lines.contains(StrKey(TStrId(i)))) << StrKey(TStrId(i)).toStdString();
        QScrollBar* bar = area->verticalScrollBar();
        EXPECT_GT(bar->maximum(), 0);
        EXPECT_LE(list->height(), area->viewport()->height() + bar->maximum());
        EXPECT_GE(list->height(), list->sizeHint().height());
    });
    // No answerer: the real dialog path, which returns once the box is closed.
    ShowLanguageNotice(notice);
    EXPECT_TRUE(inspected);
}

// A message of one paragraph is a plain box: no scrolling part, and each button answers.
TEST(MessageService, RealBoxReportsTheButtonPressed)
{
    struct Case {
        TMsgButtons Buttons;
        TMsgResult Press;  // Cancel on a Yes/No box: closed without a button
        TMsgResult Expected;
    };
    const std::map<TMsgResult, QDialogButtonBox::StandardButton> kStandard = {
        {TMsgResult::Ok, QDialogButtonBox::Ok},
        {TMsgResult::Cancel, QDialogButtonBox::Cancel},
        {TMsgResult::Yes, QDialogButtonBox::Yes},
        {TMsgResult::No, QDialogButtonBox::No},
    };
    const Case cases[] = {
        {TMsgButtons::YesNo, TMsgResult::Yes, TMsgResult::Yes},
        {TMsgButtons::YesNo, TMsgResult::No, TMsgResult::No},
        {TMsgButtons::YesNo, TMsgResult::Cancel, TMsgResult::No},
        {TMsgButtons::OkCancel, TMsgResult::Cancel, TMsgResult::Cancel},
        {TMsgButtons::Ok, TMsgResult::Cancel, TMsgResult::Ok},
    };
    for (const Case& c : cases) {
        QObject guard;
        bool inspected = false;
        QTimer::singleShot(0, &guard, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box) {
                ADD_FAILURE() << "no message box on screen";
                return;
            }
            inspected = true;
            EXPECT_EQ(box->findChild<QScrollArea*>(), nullptr);
            auto* buttons = box->findChild<QDialogButtonBox*>();
            QAbstractButton* button = buttons ? buttons->button(kStandard.at(c.Press)) : nullptr;
            if (button)
                button->click();
            else
                box->reject();
        });
        EXPECT_EQ(ShowMessageBox(nullptr, "Confirmation", "Exit?", TMsgIcon::Warning, c.Buttons), c.Expected);
        EXPECT_TRUE(inspected);
    }
}

// Wrapped lines of a message keep a gap between them: the next line starts below the
// descenders of the one above, with room to spare. The words stay as given, spaces and all.
TEST(MessageService, WrappedMessageLinesAreSpaced)
{
    const QString message = QStringLiteral("Copy gagal:  jpg  <b>&amp;</b>\nyang kedua");
    TDialogRequest request;
    request.Caption = QStringLiteral("Error");
    request.Text = message;
    TMessageDialog box(request);
    EXPECT_EQ(ShownText(*box.MessageLabel), message);
    const QFontMetrics metrics(box.MessageLabel->font());
    const int width = box.MessageLabel->minimumWidth();
    TDialogRequest oneLine = request;
    oneLine.Text = QStringLiteral("Copy gagal");
    TMessageDialog single(oneLine);
    const int firstLine = single.MessageLabel->heightForWidth(width);
    const int twoLines = box.MessageLabel->heightForWidth(width);
    EXPECT_GE(twoLines - firstLine, metrics.height() + 2) << "lines " << firstLine << ", " << twoLines;
}
