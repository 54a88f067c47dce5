#pragma once
// Reads the keys of a keyed statement's result, and the rows of the rowset
// being fetched, in result order: forward-only on a second, streaming
// connection to the same data source (SQLite StepAPI, PostgreSQL
// declare/fetch), or first by a probe on the main connection with a limit
// (a statement with parameters, or one in its table's key order). Between
// fetches it lets go of the reader's cursor, and with it any lock or read
// transaction, and later resumes from the last keys it read.
#include "DbcHandle.h"
#include "StmtHandle.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct ColumnBinding;
class TKeyset;
class TKeysetBuffer;
class TKeysetChecker;
class TKeysetParams;
class TKeysetQuery;
class THdbc;

class TKeysetReader {
public:
    // Takes result row srow of from as rowset row row; gives the row's version.
    using RowSink = std::function<quint64(const TKeysetBuffer& from, int srow, int row)>;

    TKeysetReader(const TKeysetQuery& query, TKeysetParams& params, TKeyset& keys, TKeysetChecker& checker);
    ~TKeysetReader();
    TKeysetReader(const TKeysetReader&) = delete;
    TKeysetReader& operator=(const TKeysetReader&) = delete;

    // A statement prepared anew: a database that refused a probe is asked again.
    void prepared() { m_probeRefused = false; }
    // Starts reading the statement's result, on main, rows to a rowset, with
    // the result columns resultCols (which must outlive the reading). The
    // keys read so far must have been cleared.
    void execute(THdbc& main, const std::vector<ColumnBinding>& resultCols, int rows, bool hasLongData);
    // Reads on until last keys are known or the result ends; result rows from
    // from (> 0) to the end of that rowset go to sink.
    void readTo(qint64 last, qint64 from, const RowSink& sink);
    // Reads ahead a little, then lets go of the reader's cursor.
    void pause();
    bool ended() const { return m_streamEnded; }
    // Frees the statements; the reader's connection stays for the next execution.
    void close();
    // Frees the statements and the reader's connection.
    void release();

    // For tests: whether the reader's connection is made, and whether the
    // rows of the last execution came from a probe.
    bool connected() const { return m_reader; }
    bool probed() const { return m_probeUsed; }

private:
    void ensureReader();
    void openStream();
    // Connects the reader when needed and opens the stream; a failure leaves
    // the reader to be connected anew.
    void openReaderStream();
    // Closes the stream's cursor, keeping the statement prepared.
    void closeStream();
    // Frees the stream's statement and buffers.
    void closeCompanionStream();
    // The result's first rows, up to a row more than a rowset, read in one
    // statement on the main connection; true when they are to be used. A
    // result that fits needs no stream; for a longer one in key order the
    // reader is connected and the stream goes on past these rows only when a
    // fetch wants rows beyond them; any other longer one (false) is streamed
    // from its start.
    bool probe(bool hasLongData);
    void dropProbe();
    void resume();
    // Fetches the stream's next rowset into its buffer; the rows fetched. A
    // short rowset, or none, ends the stream.
    int fetchStream();

    const TKeysetQuery& m_query;
    TKeysetParams& m_params;
    TKeyset& m_keys;
    TKeysetChecker& m_checker;

    QPointer<THdbc> m_main;
    const std::vector<ColumnBinding>* m_resultCols = nullptr;
    int m_rows = 1;

    // The connection before its statements: members go in reverse order.
    DbcHandle m_reader;
    QString m_readerConn;
    bool m_drainFirst = false;  // SQLite without WAL: read on to the end, then let go
    StmtHandle m_stream;
    bool m_streamOpen = false;  // m_stream has a cursor open
    QString m_streamPrepared;   // the text m_stream holds prepared, empty none
    std::unique_ptr<TKeysetBuffer> m_streamBuf;
    bool m_streamEnded = false;
    StmtHandle m_probe;  // on the main connection, kept prepared
    std::unique_ptr<TKeysetBuffer> m_probeBuf;
    QString m_probePrepared;
    bool m_probeReady = false;    // m_probeBuf holds the result's first rows, not yet taken
    bool m_probeWhole = false;    // ... and they are the whole result
    bool m_probeRefused = false;  // the database took no probe of this statement
    bool m_probeUsed = false;
};
