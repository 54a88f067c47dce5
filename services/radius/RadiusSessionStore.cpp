#include "RadiusSessionStore.h"

#include "RadiusSchema.h"
#include "RadiusUserStore.h"
#include "RadiusValue.h"
#include "VendorLayout.h"
#include "THdbc.h"
#include "THenv.h"
#include "THstmt.h"
#include "TODBCError.h"

#include <QDateTime>
#include <QHash>

#include <cstring>

namespace {
constexpr int TextSize = 256;   // text columns hold 255 characters
constexpr int MaxValueChars = 254;  // what the console's text form shows of a value
constexpr int NameClasses = 7;
static_assert(1 << (NameClasses - 1) == RadiusSessionStore::MaxNames, "a statement for every batch size");
// A batch's ACCTOPEN, SSTIME and ACLOSEDB rows go in statements of 1, 2, 4
// ... MaxRowsAtOnce rows, so a batch costs a few executions instead of one
// per session and attribute.
constexpr int RowClasses = 7;
constexpr int MaxRowsAtOnce = 1 << (RowClasses - 1);

void setText(char* buf, const QString& text)
{
    // Cut on a character boundary: a cut UTF-8 sequence would not be stored as given.
    QString t = text.left(MaxValueChars);
    QByteArray b = t.toUtf8();
    while (b.size() > TextSize - 1) {
        t.chop(1);
        b = t.toUtf8();
    }
    std::memcpy(buf, b.constData(), size_t(b.size()));
    buf[b.size()] = '\0';
}

// Attributes that belong to the exchange, not to the session.
bool isTransport(quint8 type)
{
    return type == RadiusPacket::ProxyState || type == RadiusPacket::MessageAuthenticator;
}

using Params = std::vector<std::pair<SQLSMALLINT, void*>>;

// The rows of one table that wait for the end of the batch (or for a read of
// that table), and the statements that write them from `staged`.
template <class Row>
struct RowBatch {
    std::vector<Row> pending;
    Row staged[MaxRowsAtOnce] = {};
    THstmt* insert[RowClasses] = {};  // for 1, 2, 4 ... MaxRowsAtOnce rows

    void write()
    {
        size_t done = 0;
        while (done < pending.size()) {
            int k = RowClasses - 1;
            while ((size_t(1) << k) > pending.size() - done) --k;
            const size_t n = size_t(1) << k;
            std::memcpy(staged, &pending[done], n * sizeof(Row));
            insert[k]->Execute();
            done += n;
        }
        pending.clear();
    }
};
}  // namespace

struct RadiusSessionStore::Session {
    struct Entry {
        int attId = 0;
        QString type;
    };
    // An ACCTOPEN, an SSTIME and an ACLOSEDB row as their statements' parameters read them.
    struct OpenRow {
        char nas[TextSize], sessionId[TextSize], user[TextSize];
        SQLBIGINT startedAt;
    };
    struct SessionRow {
        char user[TextSize], sessionId[TextSize];
        SQL_DATE_STRUCT date;
        SQL_TIME_STRUCT time;
        SQLINTEGER sessionTime;
    };
    struct AttributeRow {
        char user[TextSize], sessionId[TextSize], value[TextSize];
        SQLINTEGER attCount, attId;
    };
    THenv env;
    THdbc conn;
    // Parameters, shared by the statements that name them.
    char nas[TextSize] = {}, sessionId[TextSize] = {}, user[TextSize] = {};
    SQLINTEGER sessionTime = 0;
    char names[RadiusSessionStore::MaxNames][TextSize] = {};
    THstmt* openOf[NameClasses] = {};  // withOpenSessions for 1, 2, 4 ... MaxNames names
    THstmt *lockOpen = nullptr, *lockNas = nullptr, *findOpen = nullptr, *deleteOpen = nullptr, *nasOpen = nullptr,
           *deleteNas = nullptr, *closedBefore = nullptr;
    THstmt* takeOpen = nullptr;  // PostgreSQL: a Stop's open row read and removed in one round trip
    bool writing = false;  // the transaction has written: it holds SQLite's write lock
    RowBatch<OpenRow> opens;
    QSet<QByteArray> openKeys;  // of the rows in opens.pending: one statement must not write a row twice
    RowBatch<SessionRow> sessions;
    RowBatch<AttributeRow> attributes;
    // Attributes by vendor and number on the wire (vendor 0: the standard ones).
    QHash<std::pair<int, qint64>, Entry> dictionary;
    QHash<quint32, VendorLayout> layouts;  // the vendors the dictionary names attributes of

    THstmt* prepare(const char* sql, std::initializer_list<std::pair<SQLSMALLINT, void*>> params)
    {
        return prepare(sql, Params(params));
    }
    // The statements of a RowBatch: `insert` followed by `row` once per row,
    // with the parameters `of` gives for each staged row.
    template <class Row, class Of>
    void prepare(RowBatch<Row>& batch, const char* insert, const char* row, Of of, const char* tail = "")
    {
        for (int k = 0; k < RowClasses; ++k) {
            QByteArray sql = insert;
            Params params;
            for (int i = 0; i < (1 << k); ++i) {
                sql += QByteArray(i ? ", " : "") + row;
                const Params p = of(batch.staged[i]);
                params.insert(params.end(), p.begin(), p.end());
            }
            batch.insert[k] = prepare((sql + tail).constData(), params);
        }
    }

    // An open session to be written with the batch's others (or before the open rows are read).
    void putOpen(const QString& nasText, const QString& sessionIdText, const QString& userText, qint64 startedAt)
    {
        OpenRow r;
        setText(r.nas, nasText);
        setText(r.sessionId, sessionIdText);
        const QByteArray key = QByteArray(r.nas) + '\n' + r.sessionId;
        if (openKeys.contains(key)) writeOpens();
        openKeys.insert(key);
        setText(r.user, userText);
        r.startedAt = startedAt;
        opens.pending.push_back(r);
    }
    void writeOpens()
    {
        if (opens.pending.empty()) return;
        opens.write();
        openKeys.clear();
        writing = true;
    }
    THstmt* prepare(const char* sql, const Params& params)
    {
        auto* st = new THstmt(&conn);  // owned by the connection
        st->SetHdbc(&conn);
        st->SetSQL(QLatin1String(sql));
        st->Prepare();
        SQLUSMALLINT n = 1;
        for (const auto& [sqlType, data] : params) {
            switch (sqlType) {
            case SQL_VARCHAR: st->BindParam(n, SQL_C_CHAR, data, SQL_VARCHAR, TextSize - 2, 0); break;
            case SQL_BIGINT: st->BindParamTyped(n, SQL_C_SBIGINT, data, SQL_BIGINT); break;
            case SQL_DATE: st->BindParam(n, SQL_C_DATE, data, SQL_DATE, 10, 0); break;
            case SQL_TIME: st->BindParam(n, SQL_C_TIME, data, SQL_TIME, 8, 0); break;
            default: st->BindParamTyped(n, SQL_C_SLONG, data, SQL_INTEGER); break;
            }
            ++n;
        }
        return st;
    }

    SQLLEN rowCount(THstmt* st)
    {
        SQLLEN n = 0;
        SQLRowCount(st->Handle(), &n);
        return n;
    }

    // The attributes as the dictionary names them, in the packet's order:
    // the standard ones, and those a Vendor-Specific carries for a vendor the
    // dictionary knows (fragments joined). An attribute the dictionary does
    // not name has no ATTID to be stored under; a Vendor-Specific of a vendor
    // it does not know is kept whole when it names Vendor-Specific itself.
    std::vector<std::pair<const Entry*, QByteArray>> named(const QList<RadiusAttribute>& attributes) const
    {
        std::vector<std::pair<const Entry*, QByteArray>> out;
        QHash<std::pair<int, qint64>, size_t> continued;  // a fragment said more follow: where its value goes
        const auto standard = [&](const RadiusAttribute& a) {
            const auto entry = dictionary.constFind({RadiusSchema::StandardVendor, a.type});
            if (entry != dictionary.constEnd()) out.emplace_back(&*entry, a.value);
        };
        for (const RadiusAttribute& a : attributes) {
            if (isTransport(a.type)) continue;
            const auto vendor = a.type == RadiusPacket::VendorSpecific ? RadiusPacket::vendorOf(a.value) : std::nullopt;
            const auto layout = vendor ? layouts.constFind(*vendor) : layouts.constEnd();
            if (layout == layouts.constEnd()) {
                standard(a);
                continue;
            }
            for (const RadiusPacket::VendorPart& part : RadiusPacket::vendorParts(a.value, *layout)) {
                const std::pair<int, qint64> key{int(*vendor), qint64(part.type)};
                const auto entry = dictionary.constFind(key);
                if (entry == dictionary.constEnd()) continue;
                const auto open = continued.constFind(key);
                if (open != continued.constEnd()) {
                    out[*open].second += part.value;
                } else {
                    out.emplace_back(&*entry, part.value);
                }
                if (part.more)
                    continued.insert(key, open != continued.constEnd() ? *open : out.size() - 1);
                else
                    continued.remove(key);
            }
        }
        return out;
    }

    // Before the transaction's first read of the open rows.
    void lockFor(THstmt* lock)
    {
        if (writing) return;
        lock->Execute();
        writing = true;
    }

    // Runs a one-number query and reads the whole result.
    qint64 number(THstmt* st)
    {
        st->Execute();
        qint64 n = 0;
        if (st->FetchNext()) n = st->ColString(1).toLongLong();
        while (st->FetchNext()) {
        }
        return n;
    }

    void endTransaction(bool commit)
    {
        const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, conn.Handle(), commit ? SQL_COMMIT : SQL_ROLLBACK);
        // A failed commit raises with the driver's diagnostic, as any other call.
        if (commit && !SQL_SUCCEEDED(rc)) TODBCError::RaiseFor(env.Handle(), conn.Handle(), SQL_NULL_HSTMT, rc);
    }
};

RadiusSessionStore::RadiusSessionStore(const RadiusSettings& settings) : m_settings(settings) {}

RadiusSessionStore::~RadiusSessionStore() = default;

template <class F>
auto RadiusSessionStore::guarded(F&& work) -> decltype(work())
{
    try {
        if (!m_s) open();
        return work();
    } catch (const std::exception& e) {
        const RadiusStoreError failure = RadiusStoreError::fromFailure(e);
        if (m_s) {
            try {
                m_s->endTransaction(false);
            } catch (...) {
            }
        }
        m_s.reset();
        throw failure;
    }
}

void RadiusSessionStore::open()
{
    m_s = std::make_unique<Session>();
    Session& d = *m_s;
    d.conn.SetHenv(&d.env);
    d.conn.SetDataSource(m_settings.radiusDS);
    d.conn.SetUserName(m_settings.dsUserName);
    d.conn.SetPassword(m_settings.dsPassword);
    d.conn.Connect();
    SQLSetConnectAttr(d.conn.Handle(), SQL_ATTR_AUTOCOMMIT, SQLPOINTER(SQL_AUTOCOMMIT_OFF), 0);
    {
        THstmt st(&d.conn);
        st.SetHdbc(&d.conn);
        st.ExecSQL(QLatin1String(RadiusUserStore::DictionarySelect) + QStringLiteral(" ORDER BY A.ATTID"));
        while (st.FetchNext()) {
            if (st.ColIsNull(1) || st.ColIsNull(2)) continue;
            const RadiusUserStore::DictionaryEntry a = RadiusUserStore::dictionaryEntry(st, 2);
            // The console's own attributes and groups never come from a NAS.
            if (a.vendor == RadiusSchema::ConsoleVendor) continue;
            if (a.vendor != RadiusSchema::StandardVendor) {
                const auto layout = VendorLayout::parse(a.vendorLayout);
                if (!layout) continue;
                d.layouts.insert(quint32(a.vendor), *layout);
            }
            const std::pair<int, qint64> key{a.vendor, a.encoding};
            if (!d.dictionary.contains(key)) d.dictionary.insert(key, {st.ColString(1).toInt(), a.type});
        }
        st.Close();
    }
    d.endTransaction(true);
    const std::pair<SQLSMALLINT, void*> nas{SQL_VARCHAR, d.nas}, sid{SQL_VARCHAR, d.sessionId},
        user{SQL_VARCHAR, d.user};
    // A transaction that reads and then writes the open rows writes first:
    // SQLite would refuse the later write of one of two such readers.
    d.lockOpen = d.prepare("UPDATE ACCTOPEN SET StartedAt = StartedAt WHERE NASIPAddress = ? AND SessionID = ?",
                           {nas, sid});
    d.lockNas = d.prepare("UPDATE ACCTOPEN SET StartedAt = StartedAt WHERE NASIPAddress = ?", {nas});
    d.findOpen = d.prepare("SELECT LogonName, StartedAt FROM ACCTOPEN WHERE NASIPAddress = ? AND SessionID = ?",
                           {nas, sid});
    d.deleteOpen = d.prepare("DELETE FROM ACCTOPEN WHERE NASIPAddress = ? AND SessionID = ?", {nas, sid});
    // SQLite's driver gives no rows back from a DELETE, so there a Stop reads, then removes.
    char dbms[64] = {};
    SQLSMALLINT dbmsLength = 0;
    if (SQL_SUCCEEDED(SQLGetInfo(d.conn.Handle(), SQL_DBMS_NAME, dbms, sizeof dbms, &dbmsLength))
        && QByteArray(dbms).contains("PostgreSQL"))
        d.takeOpen = d.prepare(
            "DELETE FROM ACCTOPEN WHERE NASIPAddress = ? AND SessionID = ? RETURNING LogonName, StartedAt", {nas, sid});
    // A Start sent again with a new Acct-Delay-Time (a new identifier) replaces the first.
    d.prepare(d.opens, "INSERT INTO ACCTOPEN (NASIPAddress, SessionID, LogonName, StartedAt) VALUES ", "(?, ?, ?, ?)",
              [](Session::OpenRow& r) {
                  return Params{{SQL_VARCHAR, r.nas}, {SQL_VARCHAR, r.sessionId}, {SQL_VARCHAR, r.user},
                                {SQL_BIGINT, &r.startedAt}};
              },
              " ON CONFLICT (NASIPAddress, SessionID) DO UPDATE SET LogonName = excluded.LogonName, "
              "StartedAt = excluded.StartedAt");
    d.nasOpen = d.prepare("SELECT SessionID, LogonName, StartedAt FROM ACCTOPEN WHERE NASIPAddress = ?", {nas});
    d.deleteNas = d.prepare("DELETE FROM ACCTOPEN WHERE NASIPAddress = ?", {nas});
    d.prepare(d.sessions, "INSERT INTO SSTIME (LogonName, SessionID, SessionDate, SessionStartTime, SessionTime) VALUES ",
              "(?, ?, ?, ?, ?)", [](Session::SessionRow& r) {
                  return Params{{SQL_VARCHAR, r.user}, {SQL_VARCHAR, r.sessionId}, {SQL_DATE, &r.date},
                                {SQL_TIME, &r.time}, {SQL_INTEGER, &r.sessionTime}};
              });
    d.prepare(d.attributes, "INSERT INTO ACLOSEDB (LOGONNAME, SessionID, ATTCount, ATTID, ATTValue) VALUES ",
              "(?, ?, ?, ?, ?)", [](Session::AttributeRow& r) {
                  return Params{{SQL_VARCHAR, r.user}, {SQL_VARCHAR, r.sessionId}, {SQL_INTEGER, &r.attCount},
                                {SQL_INTEGER, &r.attId}, {SQL_VARCHAR, r.value}};
              });
    d.closedBefore = d.prepare("SELECT COUNT(*) FROM SSTIME WHERE LogonName = ? AND SessionID = ? AND SessionTime = ?",
                               {user, sid, {SQL_INTEGER, &d.sessionTime}});
}

QSet<QString> RadiusSessionStore::withOpenSessions(const QStringList& users)
{
    const auto read = [&] {
        return guarded([&] {
            Session& d = *m_s;
            const int n = int(qMin<qsizetype>(users.size(), MaxNames));
            // 1, 2, 4 ... MaxNames places: unused ones repeat the first name.
            int k = 0;
            while ((1 << k) < n) ++k;
            for (int i = 0; i < (1 << k); ++i) setText(d.names[i], users.at(i < n ? i : 0));
            THstmt*& st = d.openOf[k];
            if (!st) {
                QString sql = QStringLiteral("SELECT DISTINCT LogonName FROM ACCTOPEN WHERE LogonName IN (?");
                for (int i = 1; i < (1 << k); ++i) sql += QStringLiteral(", ?");
                st = new THstmt(&d.conn);  // owned by the connection
                st->SetHdbc(&d.conn);
                st->SetSQL(sql + QLatin1Char(')'));
                st->Prepare();
                for (int i = 0; i < (1 << k); ++i)
                    st->BindParam(SQLUSMALLINT(i + 1), SQL_C_CHAR, d.names[i], SQL_VARCHAR, TextSize - 2, 0);
            }
            st->Execute();
            QSet<QString> open;
            while (st->FetchNext())
                if (!st->ColIsNull(1)) open.insert(st->ColString(1));
            // A reader's transaction ends too, so it never holds back a writer (or an old snapshot).
            d.endTransaction(true);
            return open;
        });
    };
    if (users.isEmpty()) return {};
    // A connection kept from before a database restart fails once; a read
    // can safely be tried again on a new one.
    if (!m_s) return read();
    try {
        return read();
    } catch (const RadiusStoreError&) {
        return read();
    }
}

void RadiusSessionStore::record(const std::vector<const RadiusAcctEvent*>& events)
{
    guarded([&] {
        m_sessionsWritten = 0;
        m_s->opens.pending.clear();
        m_s->openKeys.clear();
        m_s->sessions.pending.clear();
        m_s->attributes.pending.clear();
        m_s->writing = false;
        for (const RadiusAcctEvent* e : events) {
            switch (e->kind) {
            case RadiusAcctEvent::Start: start(*e); break;
            case RadiusAcctEvent::Interim: interim(*e); break;
            case RadiusAcctEvent::Stop: stop(*e); break;
            case RadiusAcctEvent::NasRestart: closeNas(*e); break;
            }
        }
        m_s->writeOpens();
        m_s->sessions.write();
        m_s->attributes.write();
        m_s->endTransaction(true);
    });
}

void RadiusSessionStore::setKey(const QString& nas, const QString& sessionId)
{
    setText(m_s->nas, nas);
    setText(m_s->sessionId, sessionId);
}

void RadiusSessionStore::start(const RadiusAcctEvent& e)
{
    m_s->putOpen(e.nas, e.sessionId, e.user, e.at);
}

void RadiusSessionStore::interim(const RadiusAcctEvent& e)
{
    // An update of a session whose Start was lost opens it, so a second
    // login is still seen; a known session is left as it is.
    Session& d = *m_s;
    setKey(e.nas, e.sessionId);
    d.writeOpens();
    d.lockFor(d.lockOpen);
    d.findOpen->Execute();
    const bool known = d.findOpen->FetchNext();
    while (d.findOpen->FetchNext()) {
    }
    if (known) return;
    d.putOpen(e.nas, e.sessionId, e.user, e.at - e.sessionTime);
}

void RadiusSessionStore::stop(const RadiusAcctEvent& e)
{
    Session& d = *m_s;
    setKey(e.nas, e.sessionId);
    d.writeOpens();
    THstmt* const read = d.takeOpen ? d.takeOpen : d.findOpen;
    if (!d.takeOpen) d.lockFor(d.lockOpen);
    read->Execute();
    const bool wasOpen = read->FetchNext();
    QString user = e.user;
    // The Stop says when the session began by its length; the Start's own time is used when known.
    qint64 startedAt = e.at - e.sessionTime;
    if (wasOpen) {
        if (user.isEmpty() && !read->ColIsNull(1)) user = read->ColString(1);
        startedAt = read->ColString(2).toLongLong();
    }
    while (read->FetchNext()) {
    }
    if (!wasOpen) {
        // A Stop sent again after its answer was lost (or to a second server;
        // of two services taking the same row, the second finds it gone and
        // sees the first's record here, once that has committed).
        setText(d.user, user);
        d.sessionTime = SQLINTEGER(e.sessionTime);
        d.sessions.write();  // the batch's own too
        if (d.number(d.closedBefore) > 0) return;
    } else if (!d.takeOpen) {
        d.deleteOpen->Execute();
        // Another service closed it between our read and delete (both
        // answered the same Stop): it is recorded already.
        if (d.rowCount(d.deleteOpen) == 0) return;
    }
    writeClosed(user, e.sessionId, startedAt, e.sessionTime, e.attributes);
}

void RadiusSessionStore::closeNas(const RadiusAcctEvent& e)
{
    // Accounting-On/Off: the NAS's sessions ended when it went down; each
    // is closed with the time it had then.
    Session& d = *m_s;
    setKey(e.nas, QString());
    struct Open {
        QString sessionId, user;
        qint64 startedAt;
    };
    QList<Open> open;
    d.writeOpens();
    d.lockNas->Execute();
    d.writing = true;
    d.nasOpen->Execute();
    while (d.nasOpen->FetchNext())
        open.append({d.nasOpen->ColString(1), d.nasOpen->ColIsNull(2) ? QString() : d.nasOpen->ColString(2),
                     d.nasOpen->ColString(3).toLongLong()});
    if (open.isEmpty()) return;
    d.deleteNas->Execute();
    for (const Open& o : open) writeClosed(o.user, o.sessionId, o.startedAt, qMax<qint64>(0, e.at - o.startedAt), {});
}

void RadiusSessionStore::writeClosed(const QString& user, const QString& sessionId, qint64 startedAt,
                                     qint64 sessionTime, const QList<RadiusAttribute>& attributes)
{
    Session& d = *m_s;
    // The window lists sessions by the local date and time they began, as the log rows are.
    const QDateTime began = QDateTime::fromSecsSinceEpoch(startedAt).toLocalTime();
    Session::SessionRow& s = d.sessions.pending.emplace_back();
    setText(s.user, user);
    setText(s.sessionId, sessionId);
    s.date = {SQLSMALLINT(began.date().year()), SQLUSMALLINT(began.date().month()), SQLUSMALLINT(began.date().day())};
    s.time = {SQLUSMALLINT(began.time().hour()), SQLUSMALLINT(began.time().minute()),
              SQLUSMALLINT(began.time().second())};
    s.sessionTime = SQLINTEGER(qBound(qint64(0), sessionTime, qint64(0x7FFFFFFF)));
    ++m_sessionsWritten;
    SQLINTEGER count = 0;
    for (const auto& [entry, value] : d.named(attributes)) {
        Session::AttributeRow& r = d.attributes.pending.emplace_back();
        std::memcpy(r.user, s.user, sizeof r.user);
        std::memcpy(r.sessionId, s.sessionId, sizeof r.sessionId);
        r.attCount = ++count;
        r.attId = entry->attId;
        setText(r.value, RadiusValue::decode(entry->type, value));
    }
}
