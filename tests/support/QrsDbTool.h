#pragma once
// Runs the built qrsdb program as a process, with the test's environment,
// and collects its exit status and output.
#include <QByteArray>
#include <QString>
#include <QStringList>

struct ToolRun {
    int rc = -1;  // -1: it crashed or did not end within two minutes
    QString out, err;
};

// input goes to its standard input, which is then closed.
ToolRun runQrsDb(const QStringList& args, const QByteArray& input = QByteArray());
