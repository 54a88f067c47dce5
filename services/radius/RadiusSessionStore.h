#pragma once
// Accounting sessions in the RADIUS database: the open ones (ACCTOPEN, one row
// per NAS and Acct-Session-Id from Start to Stop) and the closed ones the
// accounting window lists (SSTIME, with the Stop's attributes in ACLOSEDB).
// One per thread, on its own connection; several services may share the
// database, so every decision is taken inside the transaction that writes it.
#include "RadiusPacket.h"
#include "RadiusSettings.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QString>

#include <memory>
#include <vector>

// What one Accounting-Request asks to be recorded.
struct RadiusAcctEvent {
    enum Kind { Start, Interim, Stop, NasRestart };
    Kind kind = Start;
    QString nas;        // the NAS's address, as in the NAS table
    QString sessionId;  // Acct-Session-Id
    QString user;       // User-Name
    qint64 at = 0;      // when it happened at the NAS: seconds since 1970 (UTC), Acct-Delay-Time taken off
    qint64 sessionTime = 0;  // Acct-Session-Time in seconds
    QList<RadiusAttribute> attributes;  // a Stop's, for ACLOSEDB
};

class RadiusSessionStore {
public:
    explicit RadiusSessionStore(const RadiusSettings& settings);
    ~RadiusSessionStore();

    // The most names withOpenSessions takes at once.
    static constexpr int MaxNames = 64;
    // Those of the users (up to MaxNames) with a session started and not stopped, on any NAS.
    QSet<QString> withOpenSessions(const QStringList& users);
    // Records the events in one transaction, committed when this returns;
    // throws RadiusStoreError with the driver's text, nothing recorded.
    void record(const std::vector<const RadiusAcctEvent*>& events);
    // How many SSTIME rows the last record() wrote (for the debug run and tests).
    int sessionsWritten() const { return m_sessionsWritten; }

private:
    struct Session;
    template <class F>
    auto guarded(F&& work) -> decltype(work());
    void open();
    void start(const RadiusAcctEvent& e);
    void interim(const RadiusAcctEvent& e);
    void stop(const RadiusAcctEvent& e);
    void closeNas(const RadiusAcctEvent& e);
    // One SSTIME row and, for a Stop, its attributes: written together before
    // the commit, or before SSTIME is read.
    void writeClosed(const QString& user, const QString& sessionId, qint64 startedAt, qint64 sessionTime,
                     const QList<RadiusAttribute>& attributes);
    void setKey(const QString& nas, const QString& sessionId);

    const RadiusSettings& m_settings;
    std::unique_ptr<Session> m_s;
    int m_sessionsWritten = 0;
};
