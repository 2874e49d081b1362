#include "HelperProgram.h"

#include <QCoreApplication>
#include <QProcess>

THelperRun RunHelperProgram(const QString& program, const QStringList& arguments, int waitMs)
{
    auto* process = new QProcess(QCoreApplication::instance());
    process->setStandardInputFile(QProcess::nullDevice());
    // Its output is of no use to the user; its errors say why a hand-over failed.
    process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    process->start(program, arguments, QIODevice::ReadOnly);

    THelperRun run;
    if (!process->waitForStarted(waitMs)) {
        run.State = THelperRun::TState::FailedToStart;
        run.FirstErrorLine = process->errorString();
        delete process;
        return run;
    }
    if (!process->waitForFinished(waitMs)) {
        run.State = THelperRun::TState::StillRunning;
        // Still read while it runs on, so a helper that writes much never blocks on us.
        QObject::connect(process, &QProcess::readyReadStandardError, process,
                         [process] { process->readAllStandardError(); });
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return run;
    }
    const QStringList lines = QString::fromLocal8Bit(process->readAllStandardError()).split(u'\n');
    for (const QString& line : lines) {
        if (!line.trimmed().isEmpty()) {
            run.FirstErrorLine = line.trimmed();
            break;
        }
    }
    if (process->exitStatus() == QProcess::CrashExit) {
        run.State = THelperRun::TState::Crashed;
    } else {
        run.State = THelperRun::TState::Finished;
        run.ExitCode = process->exitCode();
    }
    delete process;
    return run;
}
