#pragma once
// One run of a built program (qrsdb and the like) as a real process, with its
// exit status and everything it printed.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct ToolRun {
    int rc = -1;  // -1: crashed or timed out
    QString out, err;

    // The program from the build's bin directory; input goes to its standard
    // input, which is then closed.
    static ToolRun of(const QString& program, const QStringList& args,
                      const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                      const QByteArray& input = QByteArray());
};
