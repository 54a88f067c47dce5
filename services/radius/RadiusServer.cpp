#include "RadiusServer.h"

#include "ERegistryError.h"
#include "RadiusAuthenticator.h"
#include "RadiusClients.h"
#include "RadiusLogWriter.h"
#include "RadiusUserStore.h"
#include "ServiceLog.h"
#include "TokenChallenges.h"

#include <QHostAddress>

#include <cstdio>
#include <netinet/in.h>
#include <sys/time.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int PollMs = 200;  // how soon a worker sees a stop
}

RadiusServer::RadiusServer(const ServiceLog& log) : m_log(log) {}

RadiusServer::~RadiusServer()
{
    stop();
}

DatagramServiceFactory RadiusServer::factory()
{
    return [](const ServiceLog& log) { return std::unique_ptr<DatagramService>(new RadiusServer(log)); };
}

bool RadiusServer::start(int socketFd, int threads, QString* reason)
{
    m_fd = socketFd;
    // Workers sleep in recvfrom (one is woken per datagram) and look at the
    // stop flag at least this often.
    timeval wait{0, PollMs * 1000};
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    m_shared = std::make_unique<RadiusShared>();
    try {
        m_shared->settings = RadiusSettings::load();
    } catch (const ERegistryError& e) {
        *reason = QStringLiteral("cannot read the service's registry key: %1").arg(e.message());
        return false;
    }
    const ServiceLog* log = &m_log;
    m_shared->serviceLog = [log](const QString& line) { log->write(line); };
    if (m_log.echo())
        m_shared->debug = [](const QString& line) {
            std::printf("%s\n", qPrintable(line));
            std::fflush(stdout);
        };
    m_clients = std::make_unique<RadiusClients>();
    if (!m_clients->loadBlocked(m_shared->settings.blockedIPFile))
        m_log.write(QStringLiteral("no blocked IP address file %1; no address is blocked")
                        .arg(m_shared->settings.blockedIPFile));
    m_challenges = std::make_unique<TokenChallenges>();
    m_logWriter = std::make_unique<RadiusLogWriter>(m_shared->settings, m_shared->serviceLog);
    m_logWriter->start();
    m_shared->clients = m_clients.get();
    m_shared->challenges = m_challenges.get();
    m_shared->logWriter = m_logWriter.get();
    // The NAS table is read now; when the database is away, the first
    // request after it is back reads it.
    try {
        RadiusUserStore store(m_shared->settings);
        const QList<RadiusClient> clients = store.loadClients();
        m_clients->setClients(clients);
        m_log.write(QStringLiteral("%1 NAS client(s) read").arg(clients.size()));
    } catch (const RadiusStoreError& e) {
        m_log.write(QStringLiteral("cannot read the NAS table of data source \"%1\" at start: %2")
                        .arg(m_shared->settings.radiusDS, e.message()));
    }
    m_stopping = false;
    for (int i = 0; i < qMax(1, threads); ++i) m_workers.emplace_back([this] { work(); });
    return true;
}

void RadiusServer::stop()
{
    m_stopping = true;
    for (std::thread& t : m_workers)
        if (t.joinable()) t.join();
    m_workers.clear();
    if (m_logWriter) m_logWriter->stop();  // writes what is queued
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

void RadiusServer::work()
{
    RadiusAuthenticator authenticator(*m_shared);
    QByteArray buffer(65536, '\0');
    while (!m_stopping) {
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n = ::recvfrom(m_fd, buffer.data(), size_t(buffer.size()), 0,
                                     reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0 || from.sin_family != AF_INET) continue;
        const QByteArray answer = authenticator.handle(QByteArray(buffer.constData(), n),
                                                       QHostAddress(ntohl(from.sin_addr.s_addr)),
                                                       ntohs(from.sin_port));
        if (!answer.isEmpty())
            ::sendto(m_fd, answer.constData(), size_t(answer.size()), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
    }
}
