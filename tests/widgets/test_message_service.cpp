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
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <thread>

namespace {

// The text a label shows (rich text as the words on screen).
QString ShownText(const QLabel& label)
{
    // Plain text is returned as stored. Only rich text goes through a QTextDocument, so tags and
    // entities such as &amp; turn into the characters a user sees.
    if (label.textFormat() != Qt::RichText)
        return label.text();
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText();
}

}  // namespace

TEST(MessageService, AnswersComeFromTheQueue)
{
    // While an answerer exists, the service takes answers from its queue instead of opening
    // dialogs. It logs every request, including those the empty queue has to refuse.
    TDialogAnswerer answers;
    answers.Push(TDialogAnswer::Button(TMsgResult::Yes));
    answers.Push(TDialogAnswer::Accept("friend@example.com"));
    EXPECT_EQ(ShowMessageBox(nullptr, "Confirmation", "Exit?", TMsgIcon::Warning, TMsgButtons::YesNo),
              TMsgResult::Yes);
    // The starting value is logged as the request's Value and replaced only when an answer
    // accepts.
    QString mail = "start";
    EXPECT_TRUE(InputQuery(nullptr, "Send Image", "Enter", mail));
    EXPECT_EQ(mail, "friend@example.com");
    // Queue empty: the safe choice (No for a question, Cancel for input).
    EXPECT_EQ(ShowMessageBox(nullptr, "Confirmation", "Again?", TMsgIcon::Warning, TMsgButtons::YesNo),
              TMsgResult::No);
    // With the queue empty, InputQuery reports cancel and the string keeps its last accepted
    // value.
    EXPECT_FALSE(InputQuery(nullptr, "Send Image", "Enter", mail));
    EXPECT_EQ(mail, "friend@example.com");

    const auto requests = answers.Requests();
    // Four requests: two answered from the queue and two refused after it ran empty.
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
    // Rules: a name without an extension gains ".gif"; one ending in ".gif" is kept. A dot in a
    // folder name is not an extension, and letter case is ignored, so ".GIF" stays as chosen.
    const Case cases[] = {
        {"/tmp/out/clip", "/tmp/out/clip.gif"},
        {"/tmp/out/clip.gif", "/tmp/out/clip.gif"},
        {"/tmp/out.d/clip", "/tmp/out.d/clip.gif"},
        {"/tmp/out/clip.GIF", "/tmp/out/clip.GIF"},
    };
    for (const Case& c : cases) {
        answers.Push(TDialogAnswer::Accept(c.Chosen));
        // Reset every round; this starting name is what the first request logs as Value, checked
        // after the loop.
        QString name = "/home/u/Gallery/ANIMATION_0.GIF";
        ASSERT_TRUE(SaveFileDialog(nullptr, "", name, "Animated GIF (*.gif)|*.gif", "gif"));
        EXPECT_EQ(name, QString(c.Result));
    }
    QString name = "keep";
    // Nothing queued counts as a cancel: false is returned and the name is left as it was.
    EXPECT_FALSE(SaveFileDialog(nullptr, "", name, "Animated GIF (*.gif)|*.gif", "gif"));
    EXPECT_EQ(name, "keep");
    EXPECT_EQ(answers.Requests()[0].Value, "/home/u/Gallery/ANIMATION_0.GIF");
    // The filter reaches the request in its "description|pattern" form.
    EXPECT_EQ(answers.Requests()[0].Filter, "Animated GIF (*.gif)|*.gif");
}

TEST(MessageService, BrowseDialogGivesTheFolderWithoutTrailingSlash)
{
    TDialogAnswerer answers;
    // A trailing slash is stripped from "/media/usb/". The root "/" comes back whole, and the
    // third call, with no answer left, gives an empty string.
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
    // Builds a scratch program folder whose Lang/Broken.ini has no key=value line, so loading it
    // reports every key as missing.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Language files are looked up relative to this program path, here inside the scratch folder.
    SetExeFileName(dir.path() + "/pictova");
    QDir(dir.path()).mkdir("Lang");
    {
        QFile broken(dir.path() + "/Lang/Broken.ini");
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("this is not a key=value line\n");
    }
    const TLanguageNotice notice = LoadLanguage("Broken");
    // Reset right after loading, before any assertion can return early, so neither the scratch
    // path nor partial strings reach later tests.
    SetExeFileName({});
    ResetStrings();
    ASSERT_EQ(notice.Kind, TLanguageNotice::TKind::MissingKeys);

    bool inspected = false;
    // The timer's context is guard, so a timer that has not fired is dropped when the test ends.
    QObject guard;  // no timer outlives the test
    // A zero-delay timer fires only once the modal box runs its own event loop. That lets the
    // callback inspect the box while ShowLanguageNotice is still blocked.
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
        // The whole frame, title bar included, must fit in the screen's available area, and the OK
        // button must lie inside the box.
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
        // The label inside the scroll area holds one key per line, kKeyedStrCount lines in all.
        const QStringList lines = list->text().split('\n');
        EXPECT_EQ(lines.size(), kKeyedStrCount);
        for (int i = 0; i < kKeyedStrCount; ++i)
            EXPECT_TRUE(lines.contains(StrKey(TStrId(i)))) << StrKey(TStrId(i)).toStdString();
        QScrollBar* bar = area->verticalScrollBar();
        // A positive maximum proves the list is taller than its viewport. The label may not be
        // taller than the scroll range can reach, nor shorter than its size hint, so no line is
        // cut off.
        EXPECT_GT(bar->maximum(), 0);
        EXPECT_LE(list->height(), area->viewport()->height() + bar->maximum());
        EXPECT_GE(list->height(), list->sizeHint().height());
    });
    // No answerer: the real dialog path, which returns once the box is closed.
    ShowLanguageNotice(notice);
    // Shows that the callback ran, rather than the box closing without being examined.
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
    // Maps each answer to the standard button that would give it.
    const std::map<TMsgResult, QDialogButtonBox::StandardButton> kStandard = {
        {TMsgResult::Ok, QDialogButtonBox::Ok},
        {TMsgResult::Cancel, QDialogButtonBox::Cancel},
        {TMsgResult::Yes, QDialogButtonBox::Yes},
        {TMsgResult::No, QDialogButtonBox::No},
    };
    // A Yes/No box has no Cancel button, so that case rejects the box and expects No. An OK-only
    // box that is rejected still answers Ok.
    const Case cases[] = {
        {TMsgButtons::YesNo, TMsgResult::Yes, TMsgResult::Yes},
        {TMsgButtons::YesNo, TMsgResult::No, TMsgResult::No},
        {TMsgButtons::YesNo, TMsgResult::Cancel, TMsgResult::No},
        {TMsgButtons::OkCancel, TMsgResult::Cancel, TMsgResult::Cancel},
        {TMsgButtons::Ok, TMsgResult::Cancel, TMsgResult::Ok},
    };
    for (const Case& c : cases) {
        // A new guard each round, so a timer from one case is destroyed before the next box opens.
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
            // button() gives null when the box lacks that standard button; the box is then
            // rejected, as if closed without a button.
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
    // Doubled spaces, a bold tag, an entity and a line break must all reach the screen exactly as
    // written.
    const QString message = QStringLiteral("Copy gagal:  jpg  <b>&amp;</b>\nyang kedua");
    TDialogRequest request;
    request.Caption = QStringLiteral("Error");
    request.Text = message;
    TMessageDialog box(request);
    EXPECT_EQ(ShownText(*box.MessageLabel), message);
    const QFontMetrics metrics(box.MessageLabel->font());
    // Both labels are measured at the same width, the first box's minimum, so the only difference
    // is the second line.
    const int width = box.MessageLabel->minimumWidth();
    TDialogRequest oneLine = request;
    oneLine.Text = QStringLiteral("Copy gagal");
    TMessageDialog single(oneLine);
    const int firstLine = single.MessageLabel->heightForWidth(width);
    const int twoLines = box.MessageLabel->heightForWidth(width);
    // The second line must add at least a font line height plus 2. With a line height of 13, one
    // line measuring 16 needs two lines to measure 31 or more.
    EXPECT_GE(twoLines - firstLine, metrics.height() + 2) << "lines " << firstLine << ", " << twoLines;
}

// Every answer button and Qt's own dialogs speak the loaded language: no "Yes", "Cancel"
// or "Look in:" left in English under Indonesian.
TEST(MessageService, DialogsSpeakTheLoadedLanguage)
{
    struct TCase {
        // An empty name means no language file is loaded.
        const char* Language;    // empty: the built-in English texts
        QStringList BoxButtons;  // OK; Yes, No, Cancel
        QStringList SaveTexts;   // look in, file name, file type, accept, reject
        QString FolderAccept;
        QString NameColumn;
    };
    const TCase cases[] = {
        {"",
         {"&OK", "&Yes", "&No", "&Cancel"},
         {"Look in:", "File &name:", "Files of type:", "&Save", "&Cancel"},
         "C&hoose",
         "Name"},
        {"Indonesia",
         {"&OK", "&Ya", "&Tidak", "&Batal"},
         {"Lihat di:", "&Nama berkas:", "Jenis berkas:", "&Simpan", "&Batal"},
         "&Pilih",
         "Nama"},
    };
    // Runs even after a failed ASSERT, so the loaded strings and program path do not carry over
    // into later tests.
    const auto guard = qScopeGuard([] {
        ResetStrings();
        SetExeFileName({});
    });
    for (const TCase& c : cases) {
        // Each case starts from the built-in texts, whatever the case before it loaded.
        ResetStrings();
        if (*c.Language) {
            // The language file is looked up beside a program path built from an environment
            // variable.
            SetExeFileName(qEnvironmentVariable("PICTOVA_BIN_DIR") + "/pictova");
            ASSERT_EQ(LoadLanguage(c.Language).Kind, TLanguageNotice::TKind::None);
        }
        auto buttonText = [](QWidget& dialog, QDialogButtonBox::StandardButton which) {
            auto* box = dialog.findChild<QDialogButtonBox*>();
            QAbstractButton* button = box ? box->button(which) : nullptr;
            return button ? button->text() : QStringLiteral("<none>");
        };
        // A default request gives an OK-only box.
        TDialogRequest ok;
        TMessageDialog okBox(ok);
        EXPECT_EQ(buttonText(okBox, QDialogButtonBox::Ok), c.BoxButtons[0]) << c.Language;
        TDialogRequest question;
        question.Buttons = TMsgButtons::YesNoCancel;
        TMessageDialog questionBox(question);
        EXPECT_EQ(buttonText(questionBox, QDialogButtonBox::Yes), c.BoxButtons[1]) << c.Language;
        EXPECT_EQ(buttonText(questionBox, QDialogButtonBox::No), c.BoxButtons[2]) << c.Language;
        EXPECT_EQ(buttonText(questionBox, QDialogButtonBox::Cancel), c.BoxButtons[3]) << c.Language;

        TDialogRequest input;
        input.Kind = TDialogKind::Input;
        const auto inputBox = MakeInputDialog(input);
        inputBox->show();
        EXPECT_EQ(buttonText(*inputBox, QDialogButtonBox::Ok), c.BoxButtons[0]) << c.Language;
        EXPECT_EQ(buttonText(*inputBox, QDialogButtonBox::Cancel), c.BoxButtons[3]) << c.Language;

        TDialogRequest save;
        save.Kind = TDialogKind::Save;
        save.Filter = Str(TStrId::GifFileFilter) + "|*.gif";
        const auto saveDialog = MakeSaveDialog(save);
        saveDialog->show();
        auto label = [&](const char* name) {
            auto* l = saveDialog->findChild<QLabel*>(name);
            return l ? l->text() : QStringLiteral("<none>");
        };
        const QStringList saveTexts{label("lookInLabel"), label("fileNameLabel"), label("fileTypeLabel"),
                                    buttonText(*saveDialog, QDialogButtonBox::Save),
                                    buttonText(*saveDialog, QDialogButtonBox::Cancel)};
        EXPECT_EQ(saveTexts, c.SaveTexts) << c.Language;
        auto* tree = saveDialog->findChild<QTreeView*>("treeView");
        ASSERT_NE(tree, nullptr);
        // The heading of the file list's first column.
        EXPECT_EQ(tree->model()->headerData(0, Qt::Horizontal).toString(), c.NameColumn) << c.Language;
        saveDialog->hide();

        TDialogRequest folder;
        folder.Kind = TDialogKind::Folder;
        const auto folderDialog = MakeFolderDialog(folder);
        folderDialog->show();
        // The folder dialog's accept button is the Open standard button, carrying a "Choose"
        // caption.
        EXPECT_EQ(buttonText(*folderDialog, QDialogButtonBox::Open), c.FolderAccept) << c.Language;
        folderDialog->hide();
    }
}
