/*
 * Runs qrsdb from the test binary directory, sends the input on standard input, and waits up to
 * two minutes. A time-out kills the process and gives rc -1; a crash also gives -1.
 */
#include "QrsDbTool.h"

#include "TestEnv.h"

#include <QProcess>

ToolRun runQrsDb(const QStringList& args, const QByteArray& input)
{
    QProcess p;
    p.start(TestEnv::binDir() + "/qrsdb", args);
    p.write(input);
    p.closeWriteChannel();
    ToolRun r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
