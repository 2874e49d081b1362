/*
 * Maps the English texts of Qt's widget dialogs to the program's own UI strings and installs that
 * mapping as a translator on the running application. Each lookup goes through kQtTexts and reads
 * the string table at that moment, so the translator keeps no texts of its own. A Qt source text
 * that has no entry yields a null string, which leaves Qt to show its own text.
 */
#include "QtDialogTexts.h"

#include "LangStr.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTranslator>
#include <cstring>

namespace {

// One entry: the Qt translation context and source text, together the lookup key, and the program
// string that replaces them.
struct TQtText {
    const char* Context;
    const char* Source;
    TStrId Entry;
};

// The texts Qt 6's widget dialogs show, as Qt's sources write them.
const TQtText kQtTexts[] = {
    {"QPlatformTheme", "OK", TStrId::Ok},
    {"QPlatformTheme", "Cancel", TStrId::Cancel},
    {"QPlatformTheme", "&Yes", TStrId::Yes},
    {"QPlatformTheme", "&No", TStrId::No},
    {"QPlatformTheme", "Open", TStrId::FileDialog_Open},
    {"QPlatformTheme", "Save", TStrId::FileDialog_Save},
    {"QFileDialog", "Look in:", TStrId::FileDialog_LookIn},
    {"QFileDialog", "File &name:", TStrId::FileDialog_FileName},
    {"QFileDialog", "Files of type:", TStrId::FileDialog_FileType},
    {"QFileDialog", "Directory:", TStrId::FileDialog_Directory},
    {"QFileDialog", "&Open", TStrId::FileDialog_Open},
    {"QFileDialog", "&Save", TStrId::FileDialog_Save},
    {"QFileDialog", "&Choose", TStrId::FileDialog_Choose},
    {"QFileDialog", "Back", TStrId::FileDialog_Back},
    {"QFileDialog", "Forward", TStrId::FileDialog_Forward},
    {"QFileDialog", "Parent Directory", TStrId::FileDialog_Parent},
    {"QFileDialog", "Create New Folder", TStrId::FileDialog_CreateFolder},
    {"QFileDialog", "List View", TStrId::FileDialog_ListView},
    {"QFileDialog", "Detail View", TStrId::FileDialog_DetailView},
    {"QFileDialog", "Go back", TStrId::FileDialog_GoBack},
    {"QFileDialog", "Go forward", TStrId::FileDialog_GoForward},
    {"QFileDialog", "Go to the parent directory", TStrId::FileDialog_GoParent},
    {"QFileDialog", "Create a New Folder", TStrId::FileDialog_CreateFolderHint},
    {"QFileDialog", "Change to list view mode", TStrId::FileDialog_ListViewHint},
    {"QFileDialog", "Change to detail view mode", TStrId::FileDialog_DetailViewHint},
    {"QFileDialog", "&New Folder", TStrId::FileDialog_NewFolder},
    {"QFileDialog", "New Folder", TStrId::FileDialog_NewFolderName},
    {"QFileDialog", "&Rename", TStrId::FileDialog_Rename},
    {"QFileDialog", "&Delete", TStrId::FileDialog_Delete},
    {"QFileDialog", "Show &hidden files", TStrId::FileDialog_ShowHidden},
    {"QFileDialog", "All Files (*)", TStrId::FileDialog_AllFiles},
    {"QFileDialog", "Directories", TStrId::FileDialog_Directories},
    {"QFileSystemModel", "Name", TStrId::FileDialog_Name},
    {"QFileSystemModel", "Size", TStrId::FileDialog_Size},
    {"QFileSystemModel", "Type", TStrId::FileDialog_Type},
    {"QFileSystemModel", "Date Modified", TStrId::FileDialog_Modified},
    {"QFileSystemModel", "Computer", TStrId::FileDialog_Computer},
    {"QAbstractFileIconProvider", "Folder", TStrId::FileDialog_Folder},
};

// A translator with no catalogue: each request is answered by QtDialogText.
class TQtDialogTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    // Never empty: Qt skips empty translators.
    bool isEmpty() const override { return false; }
    // Disambiguation and plural count are ignored, so every variant of a source text gets the same
    // program string.
    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override
    {
        // A null result lets Qt fall back to the next translator or to the source text itself.
        return QtDialogText(context, sourceText);
    }
};

}  // namespace

// Both keys must match exactly, letter case and '&' included, so "&Open" and "Open" are different
// entries.
QString QtDialogText(const char* context, const char* sourceText)
{
    // Qt may pass a null context; answering null there avoids strcmp on a null pointer.
    if (!context || !sourceText)
        return {};
    // Linear search in table order; the first entry whose context and source both match wins.
    for (const TQtText& t : kQtTexts) {
        if (std::strcmp(t.Context, context) == 0 && std::strcmp(t.Source, sourceText) == 0)
            return Str(t.Entry);
    }
    return {};
}

// The translator is a child of the application object, so it is destroyed with that object and the
// QPointer then reads null.
void InstallQtDialogTexts()
{
    // One per application object (tests make more than one in a process).
    static QPointer<QTranslator> installed;
    QCoreApplication* app = QCoreApplication::instance();
    // A new application object in the same process, or one whose translator was destroyed, gets a
    // fresh translator; a repeated call for the same application returns here.
    if (!app || (installed && installed->parent() == app))
        return;
    installed = new TQtDialogTranslator(app);
    QCoreApplication::installTranslator(installed);
}
