#include "TKeysetReader.h"

#include "TKeyset.h"
#include "TKeysetBuffer.h"
#include "TKeysetChecker.h"
#include "TKeysetParams.h"
#include "TKeysetQuery.h"
#include "THdbc.h"
#include "THenv.h"

#include <QSet>

#include <sqlext.h>

#include <algorithm>
#include <limits>

namespace {
constexpr qint64 kMaxReadAhead = 65536;  // keys read on past a fetch before the reader lets go
constexpr qint64 kResumeTail = 256;      // last keys read that mark where a resumed read goes on

SQLCHAR* text(const QByteArray& b) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(b.constData())); }

QString connValue(const QString& v)
{
    if (v.contains(';') || v.contains('{') || v.contains('}') || v.startsWith(' ') || v.endsWith(' '))
        return '{' + QString(v).replace('}', QStringLiteral("}}")) + '}';
    return v;
}
}  // namespace

TKeysetReader::TKeysetReader(const TKeysetQuery& query, TKeysetParams& params, TKeyset& keys,
                             TKeysetChecker& checker)
    : m_query(query), m_params(params), m_keys(keys), m_checker(checker)
{
}

TKeysetReader::~TKeysetReader() { release(); }

void TKeysetReader::close()
{
    closeCompanionStream();
    dropProbe();
    m_streamEnded = false;
}

void TKeysetReader::release()
{
    close();
    m_reader.reset();
    m_readerConn.clear();
}

void TKeysetReader::execute(THdbc& main, const std::vector<ColumnBinding>& resultCols, int rows, bool hasLongData)
{
    m_main = &main;
    m_resultCols = &resultCols;
    m_rows = std::max(1, rows);
    // The statements stay allocated (and the stream prepared) for this execution.
    closeStream();
    m_probeUsed = probe(hasLongData);
    if (m_probeUsed) return;
    openReaderStream();
    if (m_drainFirst) readTo(std::numeric_limits<qint64>::max(), 0, {});
}

void TKeysetReader::ensureReader()
{
    SQLHDBC main = m_main->Handle();
    // Empty credentials are left out so the data source's own apply, as with SQLConnect.
    QString conn = QStringLiteral("DSN=%1;").arg(connValue(m_main->DataSource()));
    if (!m_main->UserName().isEmpty()) conn += QStringLiteral("UID=%1;").arg(connValue(m_main->UserName()));
    if (!m_main->Password().isEmpty()) conn += QStringLiteral("PWD=%1;").arg(connValue(m_main->Password()));
    // The options under which each driver streams a forward-only result.
    if (m_query.sqlite())
        conn += QStringLiteral("StepAPI=1;");
    else if (m_query.postgres())
        conn += QStringLiteral("UseDeclareFetch=1;Fetch=%1;").arg(std::max<int>(m_rows, 64));
    if (m_reader && conn == m_readerConn) return;
    if (m_reader) close();  // its statements before it
    m_reader.reset();
    m_readerConn.clear();
    m_checker.check(m_reader.alloc(m_main->Henv()->Handle()), main, SQL_NULL_HSTMT);
    const SQLRETURN rc = m_reader.driverConnect(conn.toUtf8());
    if (!SQL_SUCCEEDED(rc)) {
        // The diagnostic goes with the exception: the handle is freed at once.
        try {
            m_checker.check(rc, m_reader, SQL_NULL_HSTMT);
        } catch (...) {
            m_checker.forget(m_reader);
            m_reader.reset();
            throw;
        }
    }
    m_readerConn = conn;
    m_drainFirst = false;
    if (m_query.sqlite()) {
        // A reader that holds its lock would block every writer unless the
        // database keeps a write-ahead log: then the keys are read to the end
        // at once and the lock is let go.
        StmtHandle st;
        if (SQL_SUCCEEDED(st.alloc(m_reader))) {
            const QByteArray q("PRAGMA journal_mode");
            char mode[32] = {0};
            SQLLEN ind = 0;
            if (SQL_SUCCEEDED(SQLExecDirect(st, text(q), SQL_NTS)) && SQL_SUCCEEDED(SQLFetch(st)) &&
                SQL_SUCCEEDED(SQLGetData(st, 1, SQL_C_CHAR, mode, sizeof mode, &ind)) && ind != SQL_NULL_DATA)
                m_drainFirst = QString::fromUtf8(mode).compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0;
        }
    }
}

void TKeysetReader::openStream()
{
    closeStream();
    // The stream stays prepared with its columns bound from one execution to
    // the next (a grid shown again for another user, say): only the
    // parameters, whose copies move, are bound again.
    const bool reuse = m_stream && m_streamPrepared == m_query.streamSql() &&
                       TKeysetBuffer::fits(m_streamBuf.get(), m_query, m_rows);
    if (reuse) {
        m_checker.check(SQLFreeStmt(m_stream, SQL_RESET_PARAMS), m_reader, m_stream);
    } else {
        closeCompanionStream();
        m_checker.check(m_stream.alloc(m_reader), m_reader, SQL_NULL_HSTMT);
        const QByteArray sql = m_query.streamSql().toUtf8();
        m_checker.check(SQLPrepare(m_stream, text(sql), SQLINTEGER(sql.size())), m_reader, m_stream);
    }
    m_params.bind(m_stream, m_checker);
    const SQLRETURN rc = SQLExecute(m_stream);
    if (rc != SQL_NO_DATA) m_checker.check(rc, m_reader, m_stream);
    m_streamOpen = true;
    if (!reuse) {
        m_streamBuf = std::make_unique<TKeysetBuffer>(*m_resultCols, m_query, m_rows);
        m_checker.check(m_streamBuf->bind(m_stream), m_reader, m_stream);
        m_streamPrepared = m_query.streamSql();
    }
    m_streamEnded = false;
}

void TKeysetReader::openReaderStream()
{
    try {
        ensureReader();
        openStream();
    } catch (...) {
        m_readerConn.clear();  // a broken reader is connected anew next time
        throw;
    }
}

void TKeysetReader::closeStream()
{
    // Either way the reader's lock or transaction goes with the cursor. A
    // stream read to its end stays prepared for the next execution; one left
    // before its end is freed: a driver may go on from where it stopped when
    // the statement runs again (the SQLite driver's step mode does).
    if (m_streamOpen && !m_streamEnded) {
        closeCompanionStream();
        return;
    }
    if (m_stream && m_streamOpen) SQLFreeStmt(m_stream, SQL_CLOSE);
    m_streamOpen = false;
}

void TKeysetReader::closeCompanionStream()
{
    m_stream.reset();
    m_streamOpen = false;
    m_streamPrepared.clear();
    m_streamBuf.reset();
}

bool TKeysetReader::probe(bool hasLongData)
{
    m_probeReady = false;
    const int r = m_rows;
    // Only a statement with parameters (one user's rows, say) or one in the
    // order of its table's key (which the key's index gives at once) is read
    // ahead this way: a whole table sorted without an index would be sorted
    // twice. Long data is read a row at a time; a comment could swallow the
    // limit.
    if (m_probeRefused || (m_params.isEmpty() && !m_query.orderedByKey()) || hasLongData ||
        m_query.streamHasComment())
        return false;
    const QString sql = m_query.streamSql() + QStringLiteral("\nLIMIT ") + QString::number(r + 1);
    const bool reuse = m_probe && m_probePrepared == sql && TKeysetBuffer::fits(m_probeBuf.get(), m_query, r + 1);
    const auto refuse = [&] {
        // A database without LIMIT: the stream alone from now on.
        dropProbe();
        m_probeRefused = true;
        return false;
    };
    if (!reuse) {
        dropProbe();
        if (!SQL_SUCCEEDED(m_probe.alloc(m_main->Handle()))) return refuse();
        const QByteArray q = sql.toUtf8();
        if (!SQL_SUCCEEDED(SQLPrepare(m_probe, text(q), SQLINTEGER(q.size())))) return refuse();
        m_probeBuf = std::make_unique<TKeysetBuffer>(*m_resultCols, m_query, r + 1);
        if (!SQL_SUCCEEDED(m_probeBuf->bind(m_probe))) return refuse();
        m_probePrepared = sql;
    } else {
        SQLFreeStmt(m_probe, SQL_RESET_PARAMS);
    }
    m_params.bind(m_probe, m_checker);
    SQLRETURN rc = SQLExecute(m_probe);
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) return refuse();
    m_probeBuf->fetched = 0;
    rc = rc == SQL_NO_DATA
             ? rc
             : SQLExtendedFetch(m_probe, SQL_FETCH_NEXT, 0, &m_probeBuf->fetched, m_probeBuf->status.data());
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) return refuse();
    if (rc == SQL_NO_DATA) m_probeBuf->fetched = 0;
    const bool whole = int(m_probeBuf->fetched) <= r;
    // Read to its end before closing: a driver may otherwise go on from where
    // it stopped when the statement runs again.
    if (!whole) {
        SQLULEN more = 0;
        std::vector<SQLUSMALLINT> st(size_t(r + 1));
        while (SQL_SUCCEEDED(SQLExtendedFetch(m_probe, SQL_FETCH_NEXT, 0, &more, st.data()))) {
        }
    }
    SQLFreeStmt(m_probe, SQL_CLOSE);
    // Rows that sort alike (or a result in no stated order) may come in
    // another order without the limit: only the key's order lets the stream
    // go on from these rows; any other longer result is streamed from its start.
    if (!whole && !m_query.orderedByKey()) return false;
    m_probeReady = true;
    m_probeWhole = whole;
    m_streamEnded = false;
    return true;
}

void TKeysetReader::dropProbe()
{
    m_probe.reset();
    m_probeBuf.reset();
    m_probePrepared.clear();
    m_probeReady = false;
}

void TKeysetReader::pause()
{
    if (m_streamEnded || !m_streamOpen) return;
    // Read on as far again as read so far (so resuming costs little over a
    // whole scroll), then let go of the reader's cursor and with it its read
    // transaction: an open grid holds no lock and no snapshot while idle.
    const qint64 ahead = std::clamp<qint64>(m_keys.size(), m_rows, kMaxReadAhead);
    readTo(m_keys.size() + ahead, 0, {});
    closeStream();
}

void TKeysetReader::resume()
{
    // The statement runs again and the rows already read are passed over up to
    // the last of them still there: the keys of the last rows read mark the
    // place, so rows deleted or inserted meanwhile (by this statement or
    // another) neither repeat nor hide the rows that follow.
    const qint64 have = m_keys.size();
    const qint64 tail = std::min<qint64>(have, kResumeTail);
    QSet<QByteArray> tailKeys;
    for (qint64 i = have - tail; i < have; ++i) tailKeys.insert(m_keys.packed(i));
    // The first time, after the probe's rows, the reader is connected here.
    openReaderStream();
    qint64 seen = 0;
    bool matched = false;
    QList<QByteArray> pending;  // rows after the place found so far
    QByteArray packed;
    while (!m_streamEnded && seen < have + tail) {
        const int fetched = fetchStream();
        for (int j = 0; j < fetched; ++j) {
            ++seen;
            m_streamBuf->packKey(j, packed);
            if (tailKeys.contains(packed)) {
                matched = true;
                pending.clear();
            } else if (matched || seen > have - tail) {
                // None of the last rows read is left (so far): by count of the
                // rows read before them.
                pending.append(packed);
            }
        }
    }
    for (const QByteArray& k : pending) m_keys.appendPacked(k, 0);
    if (m_streamEnded) closeStream();
}

int TKeysetReader::fetchStream()
{
    SQLULEN fetched = 0;
    const SQLRETURN rc = SQLExtendedFetch(m_stream, SQL_FETCH_NEXT, 0, &fetched, m_streamBuf->status.data());
    if (rc == SQL_NO_DATA) {
        m_streamEnded = true;
        return 0;
    }
    m_checker.check(rc, m_reader, m_stream);
    if (int(fetched) < m_streamBuf->rows) m_streamEnded = true;
    return int(fetched);
}

void TKeysetReader::readTo(qint64 last, qint64 from, const RowSink& sink)
{
    const int r = m_rows;
    QByteArray packed;
    // Row j of s is the next row of the result.
    const auto take = [&](const TKeysetBuffer& s, int j) {
        const qint64 idx = m_keys.size() + 1;
        quint64 version = 0;
        if (from > 0 && idx >= from && idx < from + r) version = sink(s, j, int(idx - from));
        s.packKey(j, packed);
        m_keys.appendPacked(packed, version);
    };
    if (m_probeReady && m_keys.size() < last) {
        // The result's first rows (or all of it), read by the probe; the
        // stream goes on from them only when rows past them are wanted.
        m_probeReady = false;
        for (int j = 0; j < int(m_probeBuf->fetched); ++j) take(*m_probeBuf, j);
        m_streamEnded = m_probeWhole;
    }
    if (!m_streamEnded && !m_streamOpen && m_keys.size() < last) resume();
    while (!m_streamEnded && m_keys.size() < last) {
        const int fetched = fetchStream();
        for (int j = 0; j < fetched; ++j) take(*m_streamBuf, j);
    }
    // Let go of the reader's cursor (and its lock or transaction) at once.
    if (m_streamEnded) closeStream();
}
