#pragma once
// Qt's own dialogs (file and folder dialogs, the buttons of Qt's button boxes)
// carry English texts of their own. Debian ships no Indonesian translation of
// them, so the program translates the texts these dialogs show from its UI
// string table: they follow the language the user chose, like every other text.

#include <QString>

// Installs the translator on the application once (later calls do nothing).
// It reads the string table at every lookup, so a reloaded language shows the
// next time a dialog is made.
void InstallQtDialogTexts();

// The program's text for one of Qt's source texts, or a null string when the
// program has none (Qt then shows its own).
QString QtDialogText(const char* context, const char* sourceText);
