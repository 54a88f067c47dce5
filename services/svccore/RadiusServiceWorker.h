#pragma once
// The work of a RADIUS service: it reads its key when it starts (UDP port and
// thread count) and receives datagrams on its UDP port on every IPv4 address.
// Packet handling comes later; for now datagrams are dropped, the first one
// logged and the rest counted.
#include "ServiceContract.h"

#include <QObject>

class QUdpSocket;
class ServiceLog;

class RadiusServiceWorker : public QObject {
    Q_OBJECT
public:
    // After the first dropped datagram, one log line per this many.
    static constexpr quint64 DroppedLogInterval = 1000;

    RadiusServiceWorker(const RadiusService& service, const ServiceLog& log, QObject* parent = nullptr);

    // Reads the settings and binds the port. False with a readable reason and
    // the code a service reports for it (10048 port in use, 10013 refused, ...).
    bool start(QString* reason, quint32* code);
    void stop();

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
};
