#pragma once
// A blocking connection to the service manager: one request, one reply.
// Plain POSIX calls, so it works with or without a running event loop.
#include <QJsonObject>
#include <QString>

class ScmConnection {
public:
    ScmConnection() = default;
    ~ScmConnection();
    ScmConnection(const ScmConnection&) = delete;
    ScmConnection& operator=(const ScmConnection&) = delete;

    // False (with a readable reason) when nothing answers on socketPath.
    bool open(const QString& socketPath, QString* error);
    bool isOpen() const { return m_fd >= 0; }
    // True when the peer of the connected socket fd runs as root or as this
    // process's account; false with a reason otherwise.
    static bool answeredByManager(int fd, const QString& socketPath, QString* error);
    void close();

    // Sends message and waits up to timeoutMs for the reply. False when the
    // manager went away or did not answer; error says which.
    bool request(const QJsonObject& message, QJsonObject* reply, int timeoutMs, QString* error);

private:
    bool writeAll(const QByteArray& data, QString* error);
    int m_fd = -1;
    QByteArray m_buffer;
};
