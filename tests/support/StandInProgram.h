#pragma once
// Stand-ins for the desktop helpers (xdg-email, xdg-open): a small script
// put first on PATH that records its arguments, NUL-separated, to a file and
// exits as the test tells it through the environment:
//   PICTOVA_STANDIN_STDERR a text it writes to its error output first;
//   PICTOVA_STANDIN_EXIT  a number: exit with it; "crash": end by a signal;
//                         "hang": never end on its own.
// No test depends on a real mail client or file manager. GoogleTest and Qt Test
// suites both use it.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

class TStandInProgram {
public:
    // Makes the stand-in `name` and puts its folder first on PATH. With
    // `installed` false the folder is the whole PATH and holds nothing, so
    // the helper cannot be found.
    explicit TStandInProgram(const QString& name, bool installed = true)
        : FOldPath(qgetenv("PATH"))
        , FLog(FDir.filePath(QStringLiteral("arguments.bin")))
    {
        const QString bin = FDir.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        if (installed) {
            QFile script(bin + u'/' + name);
            if (script.open(QIODevice::WriteOnly)) {
                script.write(
                    "#!/bin/sh\n"
                    "printf '%s\\0' \"$@\" > \"$PICTOVA_STANDIN_LOG\"\n"
                    "[ -z \"$PICTOVA_STANDIN_STDERR\" ] || printf '%s\\n' \"$PICTOVA_STANDIN_STDERR\" >&2\n"
                    "case \"$PICTOVA_STANDIN_EXIT\" in\n"
                    "  crash) kill -KILL $$ ;;\n"
                    "  hang) exec sleep 600 ;;\n"
                    "esac\n"
                    "exit \"${PICTOVA_STANDIN_EXIT:-0}\"\n");
                script.close();
                script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner);
            }
            qputenv("PATH", bin.toUtf8() + ':' + FOldPath);
        } else {
            qputenv("PATH", bin.toUtf8());
        }
        qputenv("PICTOVA_STANDIN_LOG", FLog.toUtf8());
        SetExit("0");
    }
    ~TStandInProgram()
    {
        qputenv("PATH", FOldPath);
        qunsetenv("PICTOVA_STANDIN_LOG");
        qunsetenv("PICTOVA_STANDIN_EXIT");
        qunsetenv("PICTOVA_STANDIN_STDERR");
    }
    TStandInProgram(const TStandInProgram&) = delete;
    TStandInProgram& operator=(const TStandInProgram&) = delete;

    void SetExit(const QByteArray& how) { qputenv("PICTOVA_STANDIN_EXIT", how); }
    // What it writes to its error output (nothing when empty).
    void SetErrorOutput(const QByteArray& text) { qputenv("PICTOVA_STANDIN_STDERR", text); }

    bool WasRun() const { return QFile::exists(FLog); }

    // The arguments of the last run, exactly as the stand-in received them.
    QStringList Arguments() const
    {
        QFile f(FLog);
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("<not run>")};
        const QByteArray bytes = f.readAll();
        QStringList args;
        qsizetype start = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\0') {
                args.append(QString::fromUtf8(bytes.mid(start, i - start)));
                start = i + 1;
            }
        }
        return args;
    }

    QString Folder() const { return FDir.path(); }

private:
    QTemporaryDir FDir;
    QByteArray FOldPath;
    QString FLog;
};
