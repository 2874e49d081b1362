#pragma once
// The program's version, compiled in from the build.
#include <QString>

// "%d.%d.%d.%d" with missing parts as 0 (1.0.0 -> "1.0.0.0"); "0.0.0.0" when
// none is known.
QString GetAppVer();

// Parses a dotted version of up to four numbers into "%d.%d.%d.%d";
// "0.0.0.0" when the text is not such a version.
QString FormatAppVer(const QString& version);
