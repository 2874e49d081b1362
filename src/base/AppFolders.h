#pragma once
// Where the program finds and keeps its files. Two layouts:
//
// Portable, when the executable's folder holds a "Lang" folder or the
// configuration file "<executable name>.ini": everything lies beside the
// executable (the build folder, an unpacked program folder).
//   configuration   <program folder>/<executable name>.ini
//   mail texts      <program folder>/MailSubject.dat, MailBody.dat
//   gallery         <program folder>/Gallery/
//   daily log       <program folder>/<executable name>-exception-<date>.log
//   language files  <program folder>/Lang/
//
// Installed, otherwise (bin/pictova under a prefix): by the XDG base
// directories, nothing written into the install tree.
//   configuration   $XDG_CONFIG_HOME/pictova/pictova.ini   (~/.config/pictova/)
//   mail texts      beside the configuration
//   gallery         <the user's pictures folder>/Pictova/   (user-dirs.dirs, else ~/Pictures)
//   daily log       $XDG_STATE_HOME/pictova/               (~/.local/state/pictova/)
//   language files  <prefix>/share/pictova/Lang/
//
// Every folder returned ends in "/".

#include <QString>

enum class TAppLayout { Portable, Installed };

// Decided from the executable's folder (ParamStr(0), so tests can point it elsewhere).
TAppLayout AppLayout();

// The folder of the configuration and the mail texts. In the installed layout it is
// created (mode 0700) when missing, so that the first write finds it.
QString ConfigFolder();

// The configuration file: ChangeFileExt(ParamStr(0), ".ini") when portable,
// ConfigFolder() + "pictova.ini" when installed.
QString ConfigFilePath();

// The default gallery folder; the main window makes it when it proposes a name there.
QString DefaultGalleryFolder();

// Where the daily exception log is written; not created here (the log's writer
// creates it for its first entry).
QString LogFolder();

// The shipped language files.
QString LanguageFolder();
