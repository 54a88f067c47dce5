#include "RadiusLogWriter.h"

#include "THdbc.h"
#include "THenv.h"
#include "THstmt.h"
#include "TODBCError.h"

#include <cstring>

namespace {
constexpr int TextSize = 256;
constexpr int RetryMs = 1000;

void setText(char* buf, const QString& text)
{
    const QByteArray b = text.toUtf8().left(TextSize - 2);
    std::memcpy(buf, b.constData(), size_t(b.size()));
    buf[b.size()] = '\0';
}
}  // namespace

struct RadiusLogWriter::Db {
    THenv env;
    THdbc conn;
    THstmt* insert[4] = {};
    char user[TextSize] = {}, text[TextSize] = {}, address[TextSize] = {};
    SQLINTEGER errorId = 0, port = 0;
    SQL_TIMESTAMP_STRUCT time{};

    THstmt* prepare(const char* sql)
    {
        auto* st = new THstmt(&conn);
        st->SetHdbc(&conn);
        st->SetSQL(QString::fromLatin1(sql));
        st->Prepare();
        return st;
    }
    void bindText(THstmt* st, int n, char* buf) { st->BindParam(SQLUSMALLINT(n), SQL_C_CHAR, buf, SQL_VARCHAR, 254, 0); }
    void bindInt(THstmt* st, int n, SQLINTEGER* v) { st->BindParamTyped(SQLUSMALLINT(n), SQL_C_SLONG, v, SQL_INTEGER); }
    void bindTime(THstmt* st, int n) { st->BindParamTyped(SQLUSMALLINT(n), SQL_C_TIMESTAMP, &time, SQL_TIMESTAMP); }

    void open(const RadiusSettings& s)
    {
        conn.SetHenv(&env);
        conn.SetDataSource(s.radiusDS);
        conn.SetUserName(s.dsUserName);
        conn.SetPassword(s.dsPassword);
        conn.Connect();
        SQLSetConnectAttr(conn.Handle(), SQL_ATTR_AUTOCOMMIT, SQLPOINTER(SQL_AUTOCOMMIT_OFF), 0);
        THstmt* st = insert[RadiusLogRow::Request] =
            prepare("INSERT INTO REQLOG (UserName, RTime, Port, IPAddr) VALUES (?, ?, ?, ?)");
        bindText(st, 1, user), bindTime(st, 2), bindInt(st, 3, &port), bindText(st, 4, address);
        st = insert[RadiusLogRow::Accept] =
            prepare("INSERT INTO ACCLOG (UserName, AType, TimeSent, IPAddress) VALUES (?, ?, ?, ?)");
        bindText(st, 1, user), bindText(st, 2, text), bindTime(st, 3), bindText(st, 4, address);
        st = insert[RadiusLogRow::Error] = prepare(
            "INSERT INTO ERRUSE2 (UserName, ErrorStr, ErrorID, RTime, UDPPort, IPAddress) VALUES (?, ?, ?, ?, ?, ?)");
        bindText(st, 1, user), bindText(st, 2, text), bindInt(st, 3, &errorId), bindTime(st, 4),
            bindInt(st, 5, &port), bindText(st, 6, address);
        st = insert[RadiusLogRow::Challenge] =
            prepare("INSERT INTO CHALLOG2 (UserName, Challenge, TimeSent, IPAddress) VALUES (?, ?, ?, ?)");
        bindText(st, 1, user), bindText(st, 2, text), bindTime(st, 3), bindText(st, 4, address);
    }

    void write(const RadiusLogRow& r)
    {
        setText(user, r.user);
        setText(text, r.text);
        setText(address, r.address);
        errorId = r.errorId;
        port = r.port;
        const QDateTime t = r.time.toLocalTime();
        time.year = SQLSMALLINT(t.date().year());
        time.month = SQLUSMALLINT(t.date().month());
        time.day = SQLUSMALLINT(t.date().day());
        time.hour = SQLUSMALLINT(t.time().hour());
        time.minute = SQLUSMALLINT(t.time().minute());
        time.second = SQLUSMALLINT(t.time().second());
        time.fraction = 0;
        insert[r.kind]->Execute();
    }

    void endTransaction(bool commit)
    {
        const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, conn.Handle(), commit ? SQL_COMMIT : SQL_ROLLBACK);
        if (commit && !SQL_SUCCEEDED(rc)) throw std::runtime_error("the log rows could not be committed");
    }

    QString describe(const std::exception& e)
    {
        if (env.Error() && env.Error()->GetErrorFor(e))
            return env.Error()->SqlState + QLatin1Char(' ') + env.Error()->ErrorMsg.trimmed();
        return QString::fromUtf8(e.what());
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
    if (m_thread.joinable()) return;
    m_stopping = false;
    m_thread = std::thread([this] { run(); });
}

void RadiusLogWriter::stop()
{
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void RadiusLogWriter::add(RadiusLogRow row)
{
    {
        std::lock_guard<std::mutex> l(m_mutex);
        if (m_queue.size() >= MaxQueued) {
            m_queue.pop_front();
            ++m_lost;
        }
        m_queue.push_back(std::move(row));
    }
    m_wake.notify_one();
}

quint64 RadiusLogWriter::written() const
{
    std::lock_guard<std::mutex> l(m_mutex);
    return m_written;
}

void RadiusLogWriter::run()
{
    std::unique_lock<std::mutex> l(m_mutex);
    for (;;) {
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
            m_db.reset();
            return;
        }
    }
}

bool RadiusLogWriter::writeBatch(std::deque<RadiusLogRow>& batch)
{
    try {
        if (!m_db) {
            m_db = std::make_unique<Db>();
            m_db->open(m_settings);
        }
        for (const RadiusLogRow& r : batch) m_db->write(r);
        m_db->endTransaction(true);
        if (m_failing && m_problem) m_problem(QStringLiteral("log rows are written again"));
        m_failing = false;
        return true;
    } catch (const std::exception& e) {
        QString why = QString::fromUtf8(e.what());
        if (m_db) {
            why = m_db->describe(e);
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
