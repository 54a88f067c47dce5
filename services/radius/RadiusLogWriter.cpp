/*
 * Writes log rows to four database tables from one background thread. Callers of add and addAll
 * only queue rows under m_mutex; the thread wakes every FlushIntervalMs, or as soon as BatchSize
 * rows are queued, takes up to BatchSize rows, writes them with the mutex released and commits
 * them as one transaction. A failed batch is rolled back, put back at the front of the queue and
 * tried again after RetryMs on a new connection. At a stop the queue gets one more pass, and the
 * rows still left, as well as those dropped at the MaxQueued cap, are reported through the problem
 * callback.
 */
#include "RadiusLogWriter.h"

#include "THdbc.h"
#include "THenv.h"
#include "THstmt.h"
#include "TODBCError.h"

#include <QStringList>

#include <cstring>
#include <limits>
#include <pthread.h>
#include <vector>

namespace {
constexpr int TextSize = 256;
constexpr int RetryMs = 1000;

// Fills a bound parameter buffer with at most TextSize - 2 bytes plus a terminator. ASCII text is
// copied one character per byte; when a non-ASCII character turns up before the cap, the whole
// text is converted to UTF-8 and its first 254 bytes are used instead. E.g. a 300-character ASCII
// name stops after 254 characters on the fast path.
void setText(char* buf, const QString& text)
{
    // Names and addresses are nearly always ASCII: copied without a byte array.
    const qsizetype n = qMin(text.size(), qsizetype(TextSize - 2));
    const QChar* c = text.constData();
    qsizetype i = 0;
    while (i < n && c[i].unicode() < 0x80) {
        buf[i] = char(c[i].unicode());
        ++i;
    }
    // Done when the whole text was ASCII, or when the cap was reached on ASCII characters alone.
    if (i == text.size() || (i == n && n == TextSize - 2)) {
        buf[i] = '\0';
        return;
    }
    const QByteArray b = text.toUtf8().left(TextSize - 2);
    std::memcpy(buf, b.constData(), size_t(b.size()));
    buf[b.size()] = '\0';
}
}  // namespace

struct RadiusLogWriter::Db {
    // Rows go in multi-row inserts of Chunk rows (one round trip each); the
    // rest of a batch one by one.
    static constexpr int Chunk = 64;
    // Which row member feeds a column; table() lists each kind's columns in the order their
    // parameters are bound.
    enum Field { User, Text, ErrorId, Port, Address, Time };
    struct Table {
        const char* name;
        std::vector<std::pair<const char*, Field>> columns;
    };
    static const Table& table(int kind)
    {
        // Indexed by the row's kind, so kinds 0 to 3 must follow this order; writeBatch also
        // counts on exactly four kinds.
        static const Table tables[4] = {
            {"REQLOG", {{"UserName", User}, {"RTime", Time}, {"Port", Port}, {"IPAddr", Address}}},
            {"ACCLOG", {{"UserName", User}, {"AType", Text}, {"TimeSent", Time}, {"IPAddress", Address}}},
            {"ERRUSE2",
             {{"UserName", User}, {"ErrorStr", Text}, {"ErrorID", ErrorId}, {"RTime", Time}, {"UDPPort", Port},
              {"IPAddress", Address}}},
            {"CHALLOG2", {{"UserName", User}, {"Challenge", Text}, {"TimeSent", Time}, {"IPAddress", Address}}},
        };
        return tables[kind];
    }

    THenv env;
    THdbc conn;
    THstmt* single[4] = {};
    THstmt* multi[4] = {};
    // One slot per row of a multi-row insert. Statements bind to these addresses once, in prepare,
    // so fill only writes the slots before each Execute.
    char user[Chunk][TextSize] = {}, text[Chunk][TextSize] = {}, address[Chunk][TextSize] = {};
    SQLINTEGER errorId[Chunk] = {}, port[Chunk] = {};
    SQL_TIMESTAMP_STRUCT time[Chunk] = {};

    // E.g. REQLOG with rows 2 gives "INSERT INTO REQLOG (UserName, RTime, Port, IPAddr) VALUES (?,
    // ?, ?, ?), (?, ?, ?, ?)"; parameters are numbered from 1 across all rows, and row i's
    // parameters are bound to slot i of each buffer.
    THstmt* prepare(int kind, int rows)
    {
        const Table& t = table(kind);
        QStringList names, marks;
        for (const auto& c : t.columns) {
            names << QString::fromLatin1(c.first);
            marks << QStringLiteral("?");
        }
        QStringList values;
        for (int i = 0; i < rows; ++i) values << QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        auto* st = new THstmt(&conn);
        st->SetHdbc(&conn);
        st->SetSQL(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                       .arg(QLatin1String(t.name), names.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
        st->Prepare();
        int n = 1;
        for (int i = 0; i < rows; ++i)
            for (const auto& c : t.columns) {
                const auto no = SQLUSMALLINT(n++);
                switch (c.second) {
                case User: st->BindParam(no, SQL_C_CHAR, user[i], SQL_VARCHAR, 254, 0); break;
                case Text: st->BindParam(no, SQL_C_CHAR, text[i], SQL_VARCHAR, 254, 0); break;
                case Address: st->BindParam(no, SQL_C_CHAR, address[i], SQL_VARCHAR, 254, 0); break;
                case ErrorId: st->BindParamTyped(no, SQL_C_SLONG, &errorId[i], SQL_INTEGER); break;
                case Port: st->BindParamTyped(no, SQL_C_SLONG, &port[i], SQL_INTEGER); break;
                case Time: st->BindParamTyped(no, SQL_C_TIMESTAMP, &time[i], SQL_TIMESTAMP); break;
                }
            }
        return st;
    }

    void open(const RadiusSettings& s)
    {
        conn.SetHenv(&env);
        conn.SetDataSource(s.radiusDS);
        conn.SetUserName(s.dsUserName);
        conn.SetPassword(s.dsPassword);
        conn.Connect();
        // Autocommit is off so a batch's inserts are committed together by endTransaction.
        SQLSetConnectAttr(conn.Handle(), SQL_ATTR_AUTOCOMMIT, SQLPOINTER(SQL_AUTOCOMMIT_OFF), 0);
    }

    void fill(int slot, const RadiusLogRow& r)
    {
        setText(user[slot], r.user);
        setText(text[slot], r.text);
        setText(address[slot], r.address);
        errorId[slot] = r.errorId;
        port[slot] = r.port;
        time[slot] = localTime(r.time);
    }

    // Rows come in bursts within one second: its local time is worked out once.
    qint64 lastSecond = std::numeric_limits<qint64>::min();
    SQL_TIMESTAMP_STRUCT lastLocal = {};
    const SQL_TIMESTAMP_STRUCT& localTime(const QDateTime& when)
    {
        const qint64 second = when.toSecsSinceEpoch();
        if (second == lastSecond) return lastLocal;
        const QDateTime t = when.toLocalTime();
        SQL_TIMESTAMP_STRUCT& ts = lastLocal;
        ts.year = SQLSMALLINT(t.date().year());
        ts.month = SQLUSMALLINT(t.date().month());
        ts.day = SQLUSMALLINT(t.date().day());
        ts.hour = SQLUSMALLINT(t.time().hour());
        ts.minute = SQLUSMALLINT(t.time().minute());
        ts.second = SQLUSMALLINT(t.time().second());
        ts.fraction = 0;
        lastSecond = second;
        return lastLocal;
    }

    // The rows of one kind, in their order.
    void write(int kind, const std::vector<const RadiusLogRow*>& rows)
    {
        size_t at = 0;
        // Full chunks first, e.g. 150 rows give two 64-row inserts and then 22 single-row inserts.
        for (; rows.size() - at >= size_t(Chunk); at += Chunk) {
            if (!multi[kind]) multi[kind] = prepare(kind, Chunk);
            for (int i = 0; i < Chunk; ++i) fill(i, *rows[at + size_t(i)]);
            multi[kind]->Execute();
        }
        for (; at < rows.size(); ++at) {
            if (!single[kind]) single[kind] = prepare(kind, 1);
            fill(0, *rows[at]);
            single[kind]->Execute();
        }
    }

    void endTransaction(bool commit)
    {
        const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, conn.Handle(), commit ? SQL_COMMIT : SQL_ROLLBACK);
        // A failed commit raises with the driver's diagnostic, as any other call.
        if (commit && !SQL_SUCCEEDED(rc)) TODBCError::RaiseFor(env.Handle(), conn.Handle(), SQL_NULL_HSTMT, rc);
    }

    static QString describe(const std::exception& e)
    {
        return TODBCError::DiagnosticFor(e);
    }
};

RadiusLogWriter::RadiusLogWriter(const RadiusSettings& settings, std::function<void(const QString&)> problem)
    : m_settings(settings), m_problem(std::move(problem))
{
}

RadiusLogWriter::~RadiusLogWriter()
{
    stop();
}

void RadiusLogWriter::start()
{
    // A second start while the thread runs does nothing; after stop has joined the thread, start
    // begins a new one.
    if (m_thread.joinable()) return;
    m_stopping = false;
    m_thread = std::thread([this] {
        pthread_setname_np(pthread_self(), "auth-logwriter");
        run();
    });
}

void RadiusLogWriter::stop()
{
    {
        std::lock_guard<std::mutex> l(m_mutex);
        // Set under the mutex so the wait's predicate cannot miss it between its check and going
        // to sleep.
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

bool RadiusLogWriter::push(RadiusLogRow&& row)
{
    // With the queue full the oldest row is dropped and counted in m_lost.
    if (m_queue.size() >= MaxQueued) {
        m_queue.pop_front();
        ++m_lost;
    }
    m_queue.push_back(std::move(row));
    // True only when this row brought the queue to exactly BatchSize, so the writer is woken once
    // per fill-up, not once for every row after it.
    return m_queue.size() == size_t(BatchSize);
}

void RadiusLogWriter::add(RadiusLogRow row)
{
    bool full = false;
    {
        std::lock_guard<std::mutex> l(m_mutex);
        full = push(std::move(row));
    }
    // The writer wakes by itself every FlushIntervalMs; waking it for every
    // row would cost the workers a thread switch per row.
    if (full) m_wake.notify_one();
}

void RadiusLogWriter::addAll(std::vector<RadiusLogRow>& rows)
{
    bool full = false;
    {
        std::lock_guard<std::mutex> l(m_mutex);
        // push comes before the "||", so every row is queued even after one has reported full.
        for (RadiusLogRow& r : rows) full = push(std::move(r)) || full;
    }
    rows.clear();
    if (full) m_wake.notify_one();
}

quint64 RadiusLogWriter::written() const
{
    std::lock_guard<std::mutex> l(m_mutex);
    return m_written;
}

void RadiusLogWriter::run()
{
    // The thread holds m_mutex except while writing a batch; wait_for releases it while sleeping.
    std::unique_lock<std::mutex> l(m_mutex);
    for (;;) {
        // While failing, the predicate ignores a full queue, so attempts come every RetryMs
        // instead of at every new batch.
        const int waitMs = m_failing ? RetryMs : FlushIntervalMs;
        m_wake.wait_for(l, std::chrono::milliseconds(waitMs), [this] {
            return m_stopping || (!m_failing && m_queue.size() >= size_t(BatchSize));
        });
        // At a stop a database that is away gets one more try per batch, not a wait.
        while (!m_queue.empty()) {
            std::deque<RadiusLogRow> batch;
            while (!m_queue.empty() && batch.size() < size_t(BatchSize)) {
                batch.push_back(std::move(m_queue.front()));
                m_queue.pop_front();
            }
            l.unlock();
            // Unlocked while writing so that add and addAll can queue rows meanwhile.
            const bool ok = writeBatch(batch);
            l.lock();
            if (ok) {
                m_written += batch.size();
                continue;
            }
            // Back to the front, in order, for the next try.
            for (auto it = batch.rbegin(); it != batch.rend(); ++it) m_queue.push_front(std::move(*it));
            break;
        }
        if (m_stopping) {
            if (!m_queue.empty() && m_problem)
                m_problem(QStringLiteral("%1 log rows could not be written before the stop").arg(m_queue.size()));
            if (m_lost && m_problem) m_problem(QStringLiteral("%1 log rows were dropped while the queue was full").arg(m_lost));
            // The connection is closed on the thread that opened and used it.
            m_db.reset();
            return;
        }
    }
}

bool RadiusLogWriter::writeBatch(std::deque<RadiusLogRow>& batch)
{
    try {
        // Connects on the first batch and again after each failure, because a failure drops the
        // connection.
        if (!m_db) {
            m_db = std::make_unique<Db>();
            m_db->open(m_settings);
        }
        std::vector<const RadiusLogRow*> byKind[4];
        // Rows are grouped by kind, each kind keeping its order; the kind is used as an index and
        // must be 0 to 3.
        for (const RadiusLogRow& r : batch) byKind[r.kind].push_back(&r);
        for (int kind = 0; kind < 4; ++kind)
            if (!byKind[kind].empty()) m_db->write(kind, byKind[kind]);
        m_db->endTransaction(true);
        // Reported once, when writing succeeds again after the single failure report below.
        if (m_failing && m_problem) m_problem(QStringLiteral("log rows are written again"));
        m_failing = false;
        return true;
    } catch (const std::exception& e) {
        QString why = QString::fromUtf8(e.what());
        if (m_db) {
            why = m_db->describe(e);
            // A failing rollback is ignored, since the connection is dropped right after anyway.
            try {
                m_db->endTransaction(false);
            } catch (...) {
            }
        }
        if (!m_failing && m_problem) m_problem(QStringLiteral("cannot write the log tables: %1").arg(why));
        m_failing = true;
        m_db.reset();
        return false;
    }
}
