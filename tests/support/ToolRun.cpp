/*
 * Runs a program from binDir as a child with the given environment, writes all of input and closes
 * its standard input, then waits up to three minutes. A time-out or a failed start kills it and
 * returns rc -1 with nothing read.
 */
#include "ToolRun.h"

#include "TestEnv.h"

#include <QProcess>

ToolRun ToolRun::of(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                    const QByteArray& input)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(TestEnv::binDir() + "/" + program, args);
    p.write(input);
    p.closeWriteChannel();
    ToolRun r;
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // A crash also gives -1. Output is read only after the exit.
    r.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
