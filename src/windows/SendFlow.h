#pragma once
// "Send to..." of the preview window: the user picks a way in the send-to dialog, then
// either writes a mail that the mail client gets with the result attached, or picks a
// folder that receives a copy of the result.
#include <QString>

class QWidget;

class TMailEditor;
class TSendToDialog;

// Runs the whole flow for `resultFile`; messages and questions are owned by `owner`.
// Every failure is reported to the user here; nothing is thrown.
void RunSendFlow(QWidget* owner, const QString& resultFile, TSendToDialog& sendTo, TMailEditor& mailEditor);
