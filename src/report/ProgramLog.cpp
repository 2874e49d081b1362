#include "ProgramLog.h"

#include "AppFolders.h"
#include "AppVersion.h"
#include "ExceptionLog.h"
#include "FatalSignals.h"
#include "TextAndFileHelpers.h"

#include <QFileInfo>

TProgramFacts ProgramFacts()
{
    const QString file = ParamStrW(0);
    const QString canonical = QFileInfo(file).canonicalFilePath();
    return {QString::fromLatin1(kApplicationTitle), canonical.isEmpty() ? file : canonical,
            GetAppVer() + QStringLiteral(" - ") + QStringLiteral(PICTOVA_VERSION)};
}

QString ExceptionLogFile(const QDate& day)
{
    return LogFolder() + ExceptionLogName(ExtractFileNameW(ParamStrW(0)), day);
}

void LogFatalSignals()
{
    InstallFatalSignalHandlers(LogFolder(), ExtractFileNameW(ParamStrW(0)), ProgramFacts());
}
