#pragma once
// What every run of the program sets up before its first window: its name, the
// widget style and the program font. The GUI tests call it too, so they see the
// windows as the program shows them.

// Needs the QApplication to exist.
void SetUpApplication();
