#pragma once
// The manager's listening socket. It keeps listening whatever accept() says:
// when the process runs out of file descriptors it sheds the waiting
// connection with a descriptor held in reserve, instead of giving up.
//
// The socket's directory must belong to the manager's account and be
// writable by nobody else (group-writable only when sticky); the lock file
// beside the socket is opened without following links and must be the
// manager's own plain file.
#include <QObject>
#include <QString>

class QSocketNotifier;

class SvcMgrListener : public QObject {
    Q_OBJECT
public:
    explicit SvcMgrListener(QObject* parent = nullptr);
    ~SvcMgrListener() override;

    // Takes the lock, then listens on path. False with a reason;
    // *alreadyRunning when another manager holds the lock.
    bool listen(const QString& path, const QString& lockPath, QString* error, bool* alreadyRunning);
    void close();

    // Checks that dir is safe for a socket (see above); creates it (0755) when missing.
    static bool safeDirectory(const QString& dir, QString* error);

signals:
    // A new connection; the receiver owns fd.
    void accepted(int fd);

private:
    void onReadable();

    int m_fd = -1;
    int m_lockFd = -1;
    int m_reserveFd = -1;
    QString m_path;
    QSocketNotifier* m_notifier = nullptr;
    bool m_reportedShortage = false;
};
