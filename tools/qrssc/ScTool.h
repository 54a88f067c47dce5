#pragma once
// The command-line service control tool: queries, starts, stops and
// reconfigures services and shows or replaces their access lists, with the
// system's error codes and texts.
#include "ScmTypes.h"

#include <QStringList>
#include <QTextStream>

class ScHandle;

class ScTool {
public:
    ScTool(QTextStream& out, QTextStream& err) : m_out(out), m_err(err) {}
    // Returns the process exit code: 0, or a non-zero code derived from the error.
    int run(const QStringList& args);

    static QString usage();

private:
    int succeeded(const QString& call);
    int failed(const QString& call, quint32 code);
    ScHandle* openService(const QString& name, quint32 access, int* rc);
    int query(const QStringList& a);
    int queryConfig(const QStringList& a);
    int start(const QStringList& a);
    int control(const QStringList& a, quint32 code, quint32 access);
    int open(const QStringList& a);
    int config(const QStringList& a);
    int sdshow(const QStringList& a);
    int sdset(const QStringList& a);
    int create(const QStringList& a);
    int remove(const QStringList& a);
    void printStatus(const QString& name, const Scm::ServiceStatus& s);

    QTextStream& m_out;
    QTextStream& m_err;
};
