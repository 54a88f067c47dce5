#pragma once
// The ODBC environment: allocated at creation, owns the diagnostic record and
// the list of connections allocated on it. One per program.
#include "TChildren.h"
#include "THbase.h"
#include "TODBCError.h"

#include <memory>

class THenv : public THbase {
    Q_OBJECT
public:
    // Warns "You only need one environment class." when the owner already has
    // one, and allocates its own environment all the same.
    explicit THenv(QObject* owner = nullptr);
    ~THenv() override;

    SQLHENV Handle() const { return m_handle; }
    TChildren& Children() { return m_children; }

    // Releases every connection; the environment handle itself is freed only
    // when the object is destroyed. True when no connection remains allocated.
    bool Release() override;

    TODBCError* Error() const override { return m_error.get(); }
    void RecordHandles(SQLHENV& henv, SQLHDBC& hdbc, SQLHSTMT& hstmt) const override;

private:
    std::unique_ptr<TODBCError> m_error;
    TChildren m_children;
};
