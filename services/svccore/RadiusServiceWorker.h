#pragma once
// The work of a RADIUS service: it reads its key when it starts (UDP port and
// thread count) and receives datagrams on its UDP port on every IPv4 address.
// A program that answers them installs a DatagramService factory; without one
// datagrams are dropped, the first one logged and the rest counted.
#include "ServiceContract.h"

#include <QObject>

#include <functional>
#include <memory>

class QUdpSocket;
class ServiceLog;

// What answers the datagrams of the bound port: it takes the socket over and
// works in threads of its own until stop().
class DatagramService {
public:
    virtual ~DatagramService() = default;
    // socketFd is the service's own (closed by it) and blocking. False with a reason.
    virtual bool start(int socketFd, int threads, QString* reason) = 0;
    virtual void stop() = 0;
};
using DatagramServiceFactory = std::function<std::unique_ptr<DatagramService>(const ServiceLog& log)>;

class RadiusServiceWorker : public QObject {
    Q_OBJECT
public:
    // After the first dropped datagram, one log line per this many.
    static constexpr quint64 DroppedLogInterval = 1000;

    RadiusServiceWorker(const RadiusService& service, const ServiceLog& log, QObject* parent = nullptr);

    // Reads the settings and binds the port. False with a readable reason and
    // the code a service reports for it (10048 port in use, 10013 refused,
    // 1012 its registry key cannot be read, ...).
    bool start(QString* reason, quint32* code);
    void stop();

    static void setDatagramServiceFactory(DatagramServiceFactory factory);

    int port() const { return m_port; }
    int threads() const { return m_threads; }

private:
    void onReadyRead();

    const RadiusService& m_service;
    const ServiceLog& m_log;
    QUdpSocket* m_socket = nullptr;
    int m_port = 0;
    int m_threads = 1;
    quint64 m_dropped = 0;
    std::unique_ptr<DatagramService> m_work;
};
