#include "RadiusServiceWorker.h"

#include "ERegistryError.h"
#include "ServiceLog.h"
#include "SystemMessages.h"
#include "TServiceKeyReader.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The socket error codes a service reports as its own exit code.
constexpr quint32 AddressInUse = 10048;
constexpr quint32 AccessRefused = 10013;
constexpr quint32 AddressNotAvailable = 10049;
constexpr quint32 OtherSocketError = 10022;

DatagramServiceFactory& factory()
{
    static DatagramServiceFactory f;
    return f;
}

const ConfigValue& portValue(const RadiusService& s)
{
    return s.family == ConfigFamily::AuthService ? ConfigValues::AuthUDPPort : ConfigValues::AcctUDPPort;
}
const ConfigValue& threadsValue(const RadiusService& s)
{
    return s.family == ConfigFamily::AuthService ? ConfigValues::AuthThreads : ConfigValues::AcctThreads;
}
}  // namespace

RadiusServiceWorker::RadiusServiceWorker(const RadiusService& service, const ServiceLog& log, QObject* parent)
    : QObject(parent), m_service(service), m_log(log)
{
}

void RadiusServiceWorker::setDatagramServiceFactory(DatagramServiceFactory f)
{
    factory() = std::move(f);
}

bool RadiusServiceWorker::start(QString* reason, quint32* code)
{
    try {
        TServiceKeyReader reg(m_service.family);
        m_port = reg.ReadInteger(portValue(m_service));
        m_threads = reg.ReadInteger(threadsValue(m_service));
    } catch (const ERegistryError& e) {
        *reason = QStringLiteral("cannot read the service's registry key: %1").arg(e.message());
        *code = SysErr::CantReadKey;
        return false;
    }
    if (m_port <= 0 || m_port > 65535) {
        *reason = QStringLiteral("the UDP port %1 in the registry is not a port number").arg(m_port);
        *code = OtherSocketError;
        return false;
    }
    if (m_threads < 1) m_threads = 1;
    m_socket = new QUdpSocket(this);
    if (!m_socket->bind(QHostAddress::AnyIPv4, quint16(m_port))) {
        switch (m_socket->error()) {
        case QAbstractSocket::AddressInUseError: *code = AddressInUse; break;
        case QAbstractSocket::SocketAccessError: *code = AccessRefused; break;
        case QAbstractSocket::SocketAddressNotAvailableError: *code = AddressNotAvailable; break;
        default: *code = OtherSocketError; break;
        }
        *reason = QStringLiteral("cannot use UDP port %1: %2").arg(m_port).arg(m_socket->errorString());
        delete m_socket;
        m_socket = nullptr;
        return false;
    }
    if (factory()) {
        // The service's threads read the socket themselves: they get their own
        // descriptor of it and Qt's is closed.
        const int fd = ::fcntl(int(m_socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
        delete m_socket;
        m_socket = nullptr;
        // Qt made the socket non-blocking, and the duplicate shares that flag:
        // the workers wait for a datagram with poll(), never by spinning.
        if (fd < 0) {
            *reason = QStringLiteral("cannot take over the UDP socket: %1")
                          .arg(QString::fromLocal8Bit(std::strerror(errno)));
            *code = OtherSocketError;
            return false;
        }
        m_work = factory()(m_log);
        if (!m_work->start(fd, m_threads, reason)) {
            *code = OtherSocketError;
            m_work.reset();
            return false;
        }
        return true;
    }
    connect(m_socket, &QUdpSocket::readyRead, this, &RadiusServiceWorker::onReadyRead);
    return true;
}

void RadiusServiceWorker::stop()
{
    if (m_work) {
        m_work->stop();
        m_work.reset();
    }
    if (!m_socket) return;
    m_socket->close();
    m_socket->deleteLater();
    m_socket = nullptr;
}

void RadiusServiceWorker::onReadyRead()
{
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_socket->receiveDatagram(8192);
        // Anybody can send to the port: one line per datagram would let them fill
        // the disk, so only the first is described and then a count now and then.
        ++m_dropped;
        if (m_dropped == 1)
            m_log.write(QStringLiteral("received %1 bytes from %2:%3, dropped (packet handling is not available yet)")
                            .arg(d.data().size())
                            .arg(d.senderAddress().toString())
                            .arg(d.senderPort()));
        else if (m_dropped % DroppedLogInterval == 0)
            m_log.write(QStringLiteral("%1 datagrams received and dropped so far").arg(m_dropped));
    }
}
