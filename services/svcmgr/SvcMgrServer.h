#pragma once
// The service manager: serves the clients' requests on the local socket,
// starts and supervises the service programs, and keeps the service database.
#include "ScmTypes.h"
#include "ServiceDatabase.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class ServiceRunner;
class SvcMgrListener;
class SvcMgrConnection;

class SvcMgrServer : public QObject {
    Q_OBJECT
public:
    explicit SvcMgrServer(QObject* parent = nullptr);
    ~SvcMgrServer() override;

    // Takes the manager's lock, loads the database and listens. False with a
    // reason; *alreadyRunning when another manager holds the lock.
    bool start(QString* error, bool* alreadyRunning);
    // Starts the services whose start type is automatic.
    void startAutomaticServices();
    // Stops every running service (forcibly after a while), saves, then emits finished.
    void shutdown();

    static void log(const QString& line);

signals:
    void finished();

private:
    using Reply = std::function<void(const QJsonObject&)>;
    struct Run {
        std::unique_ptr<ServiceRunner> runner;  // the one owner of the running program
        QList<std::function<void(quint32)>> startWaiters;
        bool reportedStopped = false;
        bool signOnTimedOut = false;
    };

    void onNewConnection(int fd);
    void onMessage(SvcMgrConnection* c, const QJsonObject& msg);
    void processNext(SvcMgrConnection* c);
    void handle(SvcMgrConnection* c, const QJsonObject& msg, Reply reply);

    void openManager(SvcMgrConnection* c, const QJsonObject& msg, const Reply& reply);
    void openService(SvcMgrConnection* c, const QJsonObject& msg, const Reply& reply);
    void createService(SvcMgrConnection* c, const QJsonObject& msg, const Reply& reply);
    void deleteService(SvcMgrConnection* c, ServiceEntry& e, const Reply& reply);
    void queryStatus(ServiceEntry& e, const Reply& reply);
    void control(SvcMgrConnection* c, ServiceEntry& e, const QJsonObject& msg, const Reply& reply);
    void changeConfig(SvcMgrConnection* c, ServiceEntry& e, const QJsonObject& msg, const Reply& reply);
    void querySecurity(ServiceEntry& e, const QJsonObject& msg, const Reply& reply);
    void setSecurity(SvcMgrConnection* c, ServiceEntry& e, const QJsonObject& msg, const Reply& reply);
    void signOn(SvcMgrConnection* c, const QJsonObject& msg);
    void programStatus(SvcMgrConnection* c, const QJsonObject& msg);

    // Starts a stopped service; done gets 0 once the program signed on, or the error.
    void startService(ServiceEntry& e, const QStringList& args, std::function<void(quint32)> done);
    void onRunnerEnded(const QString& key, int exitCode, bool crashed);
    void setStatus(ServiceEntry& e, const Scm::ServiceStatus& s);
    void save();
    void maybeFinish();

    static constexpr int MaxConnections = 512;
    static constexpr int MaxConnectionsPerAccount = 32;
    // A running service program's own connections (its sign-on among them)
    // count apart from its account's, so that account cannot keep it from
    // starting; a program has few.
    static constexpr int MaxConnectionsPerProgram = 4;
    static constexpr qint64 MaxLogBytes = 4 << 20;
    static constexpr int MaxLogLineChars = 2048;

    SvcMgrListener* m_listener = nullptr;
    int m_maxConnections = MaxConnections;
    int m_refusedConnections = 0;
    ServiceDatabase m_db;
    std::map<QString, Run> m_runs;  // by lower-case service name
    // Runners whose program ended, let go of once their last signal has returned.
    std::vector<std::unique_ptr<ServiceRunner>> m_ended;
    QList<QPointer<SvcMgrConnection>> m_connections;
    bool m_shuttingDown = false;
};
