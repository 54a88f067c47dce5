#include "RadiusServer.h"

#include "ERegistryError.h"
#include "LogText.h"
#include "RadiusAccounting.h"
#include "RadiusAttackAlarm.h"
#include "RadiusAuthenticator.h"
#include "RadiusClients.h"
#include "RadiusLogWriter.h"
#include "RadiusUserStore.h"
#include "ServiceLog.h"
#include "TokenChallenges.h"

#include <QHostAddress>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <pthread.h>
#include <sys/time.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {
constexpr int PollMs = 200;  // how soon a worker sees a stop
}

struct RadiusServer::TurnWaiter {
    std::condition_variable wake;
    bool given = false;
};

RadiusServer::RadiusServer(const ServiceLog& log, Role role) : m_log(log), m_role(role) {}

RadiusServer::~RadiusServer()
{
    stop();
}

DatagramServiceFactory RadiusServer::factory()
{
    return [](const ServiceLog& log) { return std::unique_ptr<DatagramService>(new RadiusServer(log)); };
}

DatagramServiceFactory RadiusServer::accountingFactory()
{
    return [](const ServiceLog& log) {
        return std::unique_ptr<DatagramService>(new RadiusServer(log, Role::Accounting));
    };
}

bool RadiusServer::start(int socketFd, int threads, QString* reason)
{
    m_fd = socketFd;
    m_stopEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_stopEvent < 0) {
        *reason = QStringLiteral("cannot make the stop event: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Workers sleep in recvmmsg (one is woken per datagram) and look at the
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
            std::printf("%s\n", qPrintable(LogText::printable(line, int(line.size()))));
            std::fflush(stdout);
        };
    m_clients = std::make_unique<RadiusClients>();
    if (!m_clients->loadBlocked(m_shared->settings.blockedIPFile))
        m_log.write(QStringLiteral("no blocked IP address file %1; no address is blocked")
                        .arg(m_shared->settings.blockedIPFile));
    m_shared->clients = m_clients.get();
    // The log tables are the authentication service's.
    if (m_role == Role::Authentication) {
        m_challenges = std::make_unique<TokenChallenges>();
        m_logWriter = std::make_unique<RadiusLogWriter>(m_shared->settings, m_shared->serviceLog);
        m_logWriter->start();
        m_shared->challenges = m_challenges.get();
        m_shared->logWriter = m_logWriter.get();
        m_attack = std::make_unique<RadiusAttackAlarm>(m_shared->settings, m_shared->serviceLog);
        m_attack->start();
        m_shared->attack = m_attack.get();
    }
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
    m_maxAnswering = int(qMax(1u, std::thread::hardware_concurrency()));
    for (int i = 0; i < qMax(1, threads); ++i) m_workers.emplace_back([this] { work(); });
    return true;
}

void RadiusServer::stop()
{
    m_stopping = true;
    if (m_stopEvent >= 0) {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t w = ::write(m_stopEvent, &one, sizeof one);
    }
    {
        std::lock_guard<std::mutex> l(m_turnMutex);
        for (TurnWaiter* w : m_idle) w->wake.notify_one();
    }
    for (std::thread& t : m_workers)
        if (t.joinable()) t.join();
    m_workers.clear();
    if (m_shared && m_logWriter) RadiusAuthenticator::flushSuppressed(*m_shared);
    if (m_logWriter) m_logWriter->stop();  // writes what is queued
    if (m_attack) m_attack->stop();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (m_stopEvent >= 0) ::close(m_stopEvent);
    m_stopEvent = -1;
}

void RadiusServer::work()
{
    // Named for top -H and profiles.
    pthread_setname_np(pthread_self(), m_role == Role::Accounting ? "acct-worker" : "auth-worker");
    std::unique_ptr<RadiusAuthenticator> authenticator;
    std::unique_ptr<RadiusAccounting> accounting;
    if (m_role == Role::Accounting)
        accounting = std::make_unique<RadiusAccounting>(*m_shared);
    else
        authenticator = std::make_unique<RadiusAuthenticator>(*m_shared);
    // A worker takes every datagram waiting when it wakes (up to one
    // statement's worth), so their users are read together. A slot holds one
    // byte over the length limit: a longer datagram is refused as too long.
    constexpr int Burst = RadiusUserStore::MaxBatch;
    const size_t slotSize = size_t(m_shared->settings.packetLength) + 1;
    std::vector<char> buffers(slotSize * Burst);
    std::vector<sockaddr_in> from(Burst);
    std::vector<iovec> in(Burst), out(Burst);
    std::vector<mmsghdr> received(Burst), sent(Burst);
    std::vector<RadiusDatagram> batch;
    batch.reserve(Burst);
    // What is waiting is shared among the workers that may answer at once,
    // so they work side by side (a database server's round trips overlap)
    // instead of one taking everything while the others have nothing.
    const int take = qMin(Burst, qMax(16, Burst / m_maxAnswering));
    TurnWaiter turn;
    while (!m_stopping) {
        for (int i = 0; i < Burst; ++i) {
            in[size_t(i)] = {buffers.data() + size_t(i) * slotSize, slotSize};
            received[size_t(i)] = {};
            received[size_t(i)].msg_hdr.msg_iov = &in[size_t(i)];
            received[size_t(i)].msg_hdr.msg_iovlen = 1;
            received[size_t(i)].msg_hdr.msg_name = &from[size_t(i)];
            received[size_t(i)].msg_hdr.msg_namelen = sizeof(sockaddr_in);
        }
        if (!takeReceiveTurn(turn)) continue;
        // Sleeps in poll() for the first datagram (or the time-out, to look at
        // the stop flag), then takes what is there without waiting: the socket
        // may be non-blocking (the one taken over from Qt), so recvmmsg alone
        // would return at once and the worker would spin. With MSG_TRUNC a
        // datagram longer than its slot reports its real length.
        pollfd readable[2] = {{m_fd, POLLIN, 0}, {m_stopEvent, POLLIN, 0}};
        const int ready = ::poll(readable, 2, PollMs);
        const int n = ready > 0 && (readable[0].revents & POLLIN) ? ::recvmmsg(m_fd, received.data(), unsigned(take),
                                             MSG_WAITFORONE | MSG_TRUNC | MSG_DONTWAIT, nullptr)
                                : 0;
        endReceiveTurn(n > 0);
        if (n <= 0) continue;
        batch.clear();
        std::vector<int> sourceOf;
        for (int i = 0; i < n; ++i) {
            const mmsghdr& m = received[size_t(i)];
            const sockaddr_in& a = from[size_t(i)];
            if (a.sin_family != AF_INET) continue;
            RadiusDatagram d;
            d.bytes = QByteArray(static_cast<const char*>(in[size_t(i)].iov_base),
                                 qsizetype(qMin(size_t(m.msg_len), slotSize)));
            d.address = ntohl(a.sin_addr.s_addr);
            d.port = ntohs(a.sin_port);
            batch.push_back(std::move(d));
            sourceOf.push_back(i);
        }
        if (accounting)
            accounting->handleBatch(batch);
        else
            authenticator->handleBatch(batch);
        int answers = 0;
        for (size_t i = 0; i < batch.size(); ++i) {
            const QByteArray& a = batch[i].answer;
            if (a.isEmpty()) continue;
            out[size_t(answers)] = {const_cast<char*>(a.constData()), size_t(a.size())};
            sent[size_t(answers)] = {};
            sent[size_t(answers)].msg_hdr.msg_iov = &out[size_t(answers)];
            sent[size_t(answers)].msg_hdr.msg_iovlen = 1;
            sent[size_t(answers)].msg_hdr.msg_name = &from[size_t(sourceOf[i])];
            sent[size_t(answers)].msg_hdr.msg_namelen = sizeof(sockaddr_in);
            ++answers;
        }
        for (int done = 0; done < answers;) {
            const int k = ::sendmmsg(m_fd, sent.data() + done, unsigned(answers - done), 0);
            // An answer that cannot be sent is lost alone (its NAS sends again), not the ones after it.
            done += k > 0 ? k : 1;
        }
        endWork();
    }
}

bool RadiusServer::takeReceiveTurn(TurnWaiter& me)
{
    std::unique_lock<std::mutex> l(m_turnMutex);
    if (m_stopping) return false;
    if (!m_receiving && m_answering < m_maxAnswering) {
        m_receiving = true;
        return true;
    }
    me.given = false;
    m_idle.push_back(&me);
    me.wake.wait_for(l, std::chrono::milliseconds(PollMs), [&] { return me.given || m_stopping.load(); });
    if (!me.given) m_idle.erase(std::find(m_idle.begin(), m_idle.end(), &me));
    return me.given && !m_stopping;
}

// The turn is handed on only when the receiver got work: a worker ending its
// work takes a free turn itself, without waking anybody.
void RadiusServer::endReceiveTurn(bool gotWork)
{
    std::lock_guard<std::mutex> l(m_turnMutex);
    m_receiving = false;
    if (!gotWork) return;
    ++m_answering;
    if (m_answering < m_maxAnswering && !m_idle.empty()) {
        TurnWaiter* next = m_idle.back();
        m_idle.pop_back();
        next->given = true;
        m_receiving = true;
        next->wake.notify_one();
    }
}

void RadiusServer::endWork()
{
    std::lock_guard<std::mutex> l(m_turnMutex);
    --m_answering;
}
