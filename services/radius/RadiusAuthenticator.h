#pragma once
// The answer to one datagram: who sent it, whether it is a well-formed and
// authentic Access-Request, and what the database says about the user. One
// per worker thread (it owns that thread's database reading); the client
// list, the open token challenges and the log writer are shared.
#include "RadiusDatagram.h"
#include "RadiusLogThrottle.h"
#include "RadiusLogWriter.h"
#include "RadiusPacket.h"
#include "RadiusShared.h"
#include "RadiusUserStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QSet>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class RadiusSessionStore;
class TStoredForm;

class RadiusAuthenticator {
public:
    // ErrorID of the error log.
    enum ErrorId {
        UnknownClient = 1,
        BlockedAddress = 2,
        MalformedPacket = 3,
        BadMessageAuthenticator = 4,
        MissingMessageAuthenticator = 5,
        UnknownUser = 6,
        WrongPassword = 7,
        NoPassword = 8,
        CheckItemFailed = 9,
        WrongTokenResponse = 10,
        UnknownState = 11,
        DatabaseUnavailable = 12,
        NoCredentials = 13,
        AttributeNotSent = 14,
        RequestsSuppressed = 15,
        MultipleSessions = 16,
    };

    explicit RadiusAuthenticator(RadiusShared& shared);
    ~RadiusAuthenticator();

    using Datagram = RadiusDatagram;
    // Answers datagrams that arrived together; their users are read from the
    // database in one go.
    void handleBatch(std::vector<Datagram>& batch);
    // The summaries of every source's requests left without rows so far, to
    // the log writer (at a stop).
    static void flushSuppressed(RadiusShared& shared);

private:
    struct Request;
    void answerBatch(std::vector<Datagram>& batch);
    // False when the datagram is answered (or dropped) without the database;
    // earlier: the batch's requests admitted before it.
    bool admit(Datagram& d, Request& r, const std::vector<Request>& earlier);
    QByteArray answer(Request& r, const RadiusUserRecord& user);
    // replyMessage: said to the user in a Reply-Message (none when empty).
    QByteArray reject(Request& r, ErrorId id, const QString& why, const QString& replyMessage = QString());
    // With "Multi Session Detect": which of the batch's users have a session open, read once for the batch.
    void readOpenSessions(const QStringList& users);
    // Then the reject of a user who has one open (an empty answer when that
    // could not be read); nothing when none is open.
    std::optional<QByteArray> refuseSecondSession(Request& r);
    QByteArray accept(Request& r, const QList<RadiusAttributeRow>& rows, const QString& method);
    QByteArray challenge(Request& r);
    // The answer to a Status-Server; empty when it is dropped.
    QByteArray serverStatus(Request& r);
    void capSessionTimeout(RadiusPacket& response, const QList<RadiusAttributeRow>& rows) const;
    QByteArray respond(Request& r, RadiusPacket response);
    bool checkItemsHold(const Request& r, const QList<RadiusAttributeRow>& rows, QString* failed) const;
    void logError(const Request& r, ErrorId id, const QString& why);
    // Keeps one log row of the request for the log writer (the caller checks
    // the row's switch); a batch's rows are handed over together.
    void writeLog(RadiusLogRow::Kind kind, const Request& r, const QString& text, int port = 0, int errorId = 0);
    // logError for a request that is not answered at all: one row per source and kind a minute.
    void logDroppedSource(const Request& r, ErrorId id, const QString& why);
    // Drops the rows of the batch's unverified requests past their source's budget.
    void limitUnverifiedRows(const std::vector<Request>& answered);
    static void appendSuppressed(const RadiusShared& shared, const std::vector<RadiusLogThrottle::Suppressed>& ended,
                                 const QDateTime& time, std::vector<RadiusLogRow>* rows);
    qint64 nowMs() const;

    RadiusShared& m_shared;
    RadiusUserStore m_store;
    std::unique_ptr<RadiusSessionStore> m_sessions;  // made at the first batch that needs it
    // The batch's users with a session open; m_sessionsError when that could not be read.
    QSet<QString> m_openSessions;
    QString m_sessionsError;
    std::unique_ptr<TStoredForm> m_storedForm;
    quint32 m_lastFromAddress = 0;
    QHostAddress m_lastFrom;
    QString m_lastFromText;
    QDateTime m_batchTime;  // when the batch being answered was taken (Clock's calendar time)
    std::vector<RadiusLogRow> m_logRows;
    std::vector<int> m_logRowSlots;  // per row: the slot of its unverified request, else -1
};
