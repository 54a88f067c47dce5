#pragma once
// A connection: allocated on its environment on demand and connected when its
// first statement is allocated (or by Connect). Setting DataSource, UserName or
// Password takes effect at the next connect; Release and use switches a
// connection to the data source now set.
#include "TChildren.h"
#include "THbase.h"
#include "THenv.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

class THdbc : public THbase {
    Q_OBJECT
public:
    // Henv defaults to the first THenv among the owner's components.
    explicit THdbc(QObject* owner = nullptr);
    ~THdbc() override;

    THenv* Henv() const { return m_henv; }
    // A different environment for an allocated connection releases it first.
    void SetHenv(THenv* henv);
    QString DataSource() const { return m_dataSource; }
    void SetDataSource(const QString& v) { m_dataSource = v; }
    QString UserName() const { return m_userName; }
    void SetUserName(const QString& v) { m_userName = v; }
    QString Password() const { return m_password; }
    void SetPassword(const QString& v) { m_password = v; }
    SQLUINTEGER IsolationLevel() const { return m_isolationLevel; }
    // Applied at once when the handle is allocated.
    void SetIsolationLevel(SQLUINTEGER level);

    bool Connected() const { return m_connected; }
    TChildren& Children() { return m_children; }

    void Alloc();
    SQLHDBC Handle();  // allocates first when not Active
    bool Connect();
    // Statements cannot outlive a disconnect in ODBC, so they are released first.
    bool Disconnect();
    bool Release() override;

    TODBCError* Error() const override;
    void RecordHandles(SQLHENV& henv, SQLHDBC& hdbc, SQLHSTMT& hstmt) const override;

    // The columns that identify a table's rows, as the catalogue gave them on
    // this connection; kept until it disconnects, so a statement prepared
    // again (a grid sorted anew, a window opened again) does not ask again.
    struct RowKey {
        QStringList columns;
        bool wholeRow = false;  // no key: every comparable column
    };
    const RowKey* CachedRowKey(const QString& table) const;
    void CacheRowKey(const QString& table, const RowKey& key) { m_rowKeys.insert(table, key); }

private:
    void ReleaseStatements();

    QPointer<THenv> m_henv;
    QString m_dataSource, m_userName, m_password;
    SQLUINTEGER m_isolationLevel = SQL_TXN_READ_COMMITTED;
    bool m_connected = false;
    TChildren m_children;
    QHash<QString, RowKey> m_rowKeys;
};
