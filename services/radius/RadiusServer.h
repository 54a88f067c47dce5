#pragma once
// The work of a RADIUS service: reads the settings, the blocked IP file and
// (through the first request) the NAS table, and answers on the UDP socket
// from "Number of Threads" worker threads, each with its own database
// connection. The authentication service's log rows go to the log writer's
// thread; the accounting service records sessions before it answers.
#include "RadiusServiceWorker.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ServiceLog;
class RadiusAttackAlarm;
class RadiusClients;
class RadiusLogWriter;
class TokenChallenges;
struct RadiusShared;

class RadiusServer : public DatagramService {
public:
    enum class Role { Authentication, Accounting };
    explicit RadiusServer(const ServiceLog& log, Role role = Role::Authentication);
    ~RadiusServer() override;

    bool start(int socketFd, int threads, QString* reason) override;
    void stop() override;

    // The factories the two service programs install.
    static DatagramServiceFactory factory();
    static DatagramServiceFactory accountingFactory();

private:
    void work();
    // One worker at a time waits on the socket, and only while fewer than
    // there are processors answer: otherwise every datagram would wake an
    // idle worker of its own and batches would shrink to one request each.
    // The turn goes to the worker idle the shortest time, so the same few
    // stay busy with warm connections and the rest sleep.
    struct TurnWaiter;
    bool takeReceiveTurn(TurnWaiter& me);
    void endReceiveTurn(bool gotWork);
    void endWork();

    const ServiceLog& m_log;
    const Role m_role;
    int m_fd = -1;
    int m_stopEvent = -1;  // eventfd: a stop wakes the worker waiting in poll() at once
    std::atomic<bool> m_stopping{false};
    std::unique_ptr<RadiusClients> m_clients;
    std::unique_ptr<TokenChallenges> m_challenges;
    std::unique_ptr<RadiusShared> m_shared;
    std::unique_ptr<RadiusLogWriter> m_logWriter;
    std::unique_ptr<RadiusAttackAlarm> m_attack;
    std::vector<std::thread> m_workers;
    std::mutex m_turnMutex;
    std::vector<TurnWaiter*> m_idle;  // the most recently idle last
    bool m_receiving = false;
    int m_answering = 0;
    int m_maxAnswering = 1;
};
