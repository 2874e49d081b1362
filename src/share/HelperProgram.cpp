#include "HelperProgram.h"

#include <QCoreApplication>
#include <QProcess>

THelperRun RunHelperProgram(const QString& program, const QStringList& arguments, int waitMs)
{
    auto* process = new QProcess(QCoreApplication::instance());
    process->setStandardInputFile(QProcess::nullDevice());
    // Its messages are of no use to the user; they go where ours go.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(program, arguments, QIODevice::ReadOnly);

    THelperRun run;
    if (!process->waitForStarted(waitMs)) {
        run.State = THelperRun::FailedToStart;
        delete process;
        return run;
    }
    if (!process->waitForFinished(waitMs)) {
        run.State = THelperRun::StillRunning;
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return run;
    }
    if (process->exitStatus() == QProcess::CrashExit) {
        run.State = THelperRun::Crashed;
    } else {
        run.State = THelperRun::Finished;
        run.ExitCode = process->exitCode();
    }
    delete process;
    return run;
}
