#pragma once
// The accounting service's answer to datagrams (RFC 2866): Accounting-Requests
// from the NAS clients, signed with their secrets, are recorded as sessions
// and answered only once the record is committed. One per worker thread (it
// owns that thread's database connection); clients, blocked list and the
// answers kept for retransmissions are shared as in the authentication service.
#include "RadiusDatagram.h"
#include "RadiusSessionStore.h"
#include "RadiusShared.h"
#include "RadiusUserStore.h"

#include <vector>

class RadiusAccounting {
public:
    // Acct-Status-Type values (RFC 2866 5.1).
    enum Status { Start = 1, Stop = 2, InterimUpdate = 3, AccountingOn = 7, AccountingOff = 8 };
    enum Attr : quint8 { AcctStatusType = 40, AcctDelayTime = 41, AcctSessionId = 44, AcctSessionTime = 46 };

    explicit RadiusAccounting(RadiusShared& shared);
    ~RadiusAccounting();

    // Records what the batch's requests carry (one transaction) and sets the
    // answers of those committed.
    void handleBatch(std::vector<RadiusDatagram>& batch);

private:
    struct Request;
    // False when the datagram is dropped or answered again from the reply cache.
    bool admit(RadiusDatagram& d, Request& r);
    // Commits the events; after a failure each on its own, so one that
    // cannot be stored keeps no other from its answer.
    void record(std::vector<Request>& waiting);
    QByteArray respond(const Request& r);

    RadiusShared& m_shared;
    RadiusUserStore m_clientsStore;  // the NAS table, when it is not read yet
    RadiusSessionStore m_sessions;
};
