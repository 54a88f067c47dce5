#pragma once
// The two workloads, each done once through the layer and once with direct
// ODBC calls on a connection of its own: a scan of a large table in rowsets of
// 64 rows, and single-row inserts through one prepared statement (autocommit).
#include "RawOdbc.h"

#include <QString>

#include <memory>

class QObject;
class THdbc;

class OdbcWork {
public:
    explicit OdbcWork(const QString& dsn);
    ~OdbcWork();

    // "sqlite" or "postgresql"; throws for any other database.
    QString kind() const { return m_kind; }
    QString dbmsName() const { return m_dbms; }

    void makeScanTable(int rows);
    void dropTables();

    struct Scan {
        qint64 rows = 0;
        qint64 checksum = 0;
        double seconds = 0;
    };
    static constexpr int RowSetSize = 64;
    Scan scanRaw();
    Scan scanLayer();

    // count inserts each way, in chunks that alternate between the two (and
    // which goes first), into two tables of their own: both meet the same
    // checkpoints, vacuum and machine load. Times are the sums of the chunks.
    struct InsertTimes {
        double raw = 0;
        double layer = 0;
    };
    InsertTimes inserts(int count, int chunks);

private:
    QString m_dsn, m_kind, m_dbms;
    std::unique_ptr<RawOdbc> m_raw;
    std::unique_ptr<QObject> m_owner;
    THdbc* m_dbc = nullptr;
};
