/*
 * Works out the running program's title, executable path and version line, and its log paths, from
 * the executable path (ParamStr(0)) and the log folder.
 */
#include "ProgramLog.h"

#include "AppFolders.h"
#include "AppVersion.h"
#include "ExceptionLog.h"
#include "FatalSignals.h"
#include "TextAndFileHelpers.h"

#include <QFileInfo>

TProgramFacts ProgramFacts()
{
    const QString file = ParamStr(0);
    // canonicalFilePath is empty when the path cannot be resolved, so the path as given is kept
    // then.
    const QString canonical = QFileInfo(file).canonicalFilePath();
    return {QString::fromLatin1(kApplicationTitle), canonical.isEmpty() ? file : canonical,
            GetAppVer() + QStringLiteral(" - ") + QStringLiteral(PICTOVA_VERSION)};
}

QString ExceptionLogFile(const QDate& day)
{
    return LogFolder() + ExceptionLogName(ExtractFileName(ParamStr(0)), day);
}

void LogFatalSignals()
{
    InstallFatalSignalHandlers(LogFolder(), ExtractFileName(ParamStr(0)), ProgramFacts());
}
