#pragma once
// A real service manager for one test: its own instance directory, a socket
// in a folder every local user can reach, started on construction's request
// and stopped (with every service it runs) at the end.
#include "ScmTypes.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct ProcResult {
    int exitCode = -1;
    QString out;
    QString err;
};

class SvcMgrHarness {
public:
    SvcMgrHarness();
    ~SvcMgrHarness();

    // Starts qrs-svcmgr and waits until it answers. False with its output.
    bool start(QString* error);
    // The manager's limit of open files from the next start on (0: inherited).
    void setFileLimit(int files) { m_fileLimit = files; }
    // From the next start on: the manager's whole command line (a wrapper such
    // as setpriv first, say) and its whole environment.
    void setCommand(const QStringList& command, const QProcessEnvironment& environment)
    {
        m_command = command;
        m_environment = environment;
    }
    // SIGTERM, then waits for it (and so for its services) to end.
    void stop();
    qint64 managerPid() const { return m_manager.processId(); }

    QString instanceDir() const { return m_instance; }
    QString socketPath() const { return m_socket; }
    static QString bin(const QString& program);

    // Runs a built program with this manager's environment; as another
    // account when user is given (through runuser).
    ProcResult run(const QString& program, const QStringList& args, const QString& user = QString(),
                   int timeoutMs = 60000) const;
    ProcResult qrssc(const QStringList& args, const QString& user = QString()) const
    {
        return run(QStringLiteral("qrssc"), args, user);
    }

    // Registers qrs-testsvc under name with the given options on its command line.
    bool installTestService(const QString& name, const QStringList& options = {}, QString* error = nullptr) const;
    // Polls the status until the state is reached (real time).
    bool waitForState(const QString& name, quint32 state, int timeoutMs = 10000,
                      Scm::ServiceStatus* last = nullptr) const;
    Scm::ServiceStatus status(const QString& name) const;

    // The service's UDP port in its registry key.
    void setUdpPort(bool authentication, int port) const;
    static int freeUdpPort();

    // An ordinary account for the access tests; empty (with a reason) when
    // this run cannot create or use one (not root).
    static QString ordinaryAccount(QString* reason);
    // The account the services run under when the manager runs as root.
    static QString servicesAccount(QString* reason);

    QString readFile(const QString& name) const;
    // The pid of the last start of a service, from the manager's log (0: none).
    qint64 lastStartedPid(const QString& name) const;

private:
    QTemporaryDir m_socketDir;
    QString m_instance;
    QString m_socket;
    QByteArray m_oldInstance, m_oldSocket, m_oldAccount;
    QProcess m_manager;
    int m_fileLimit = 0;
    QStringList m_command;  // empty: qrs-svcmgr with this process's environment
    QProcessEnvironment m_environment;
};
