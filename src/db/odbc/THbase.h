#pragma once
// Base of the ODBC handle components (environment, connection, statement).
// Components belong to their owner (the QObject parent) and are destroyed with it.
#include <QObject>

#include <sql.h>
#include <sqlext.h>

class TODBCError;

class THbase : public QObject {
    Q_OBJECT
public:
    explicit THbase(QObject* owner = nullptr);

    bool Active() const { return m_active; }
    // Return code of the last ODBC call made through this object.
    SQLRETURN RetCode() const { return m_retCode; }
    // The handle as it stands (null while not allocated); never allocates.
    SQLHANDLE RawHandle() const { return m_handle; }

    // Gives the handle (and those of the children) back. True when no handle is held.
    virtual bool Release() = 0;

    // The diagnostic object of this handle's environment; nullptr when unlinked.
    virtual TODBCError* Error() const = 0;
    // The handles a failure through this object records, as they stand.
    virtual void RecordHandles(SQLHENV& henv, SQLHDBC& hdbc, SQLHSTMT& hstmt) const = 0;

protected:
    // Stores rc as RetCode; anything but SQL_SUCCESS / SQL_SUCCESS_WITH_INFO goes
    // through the environment's Check, which raises.
    // context says what was tried, for the error display (see TODBCError::Context).
    SQLRETURN Checked(SQLRETURN rc, const QString& context = QString());
    // Stores rc as RetCode without checking it.
    SQLRETURN Note(SQLRETURN rc) { m_retCode = rc; return rc; }

    // The first component of type T among the owner's other components.
    template <class T>
    T* FirstSibling() const
    {
        if (!parent()) return nullptr;
        for (QObject* o : parent()->children())
            if (o != this)
                if (T* t = qobject_cast<T*>(o)) return t;
        return nullptr;
    }

    SQLHANDLE m_handle = SQL_NULL_HANDLE;
    bool m_active = false;
    SQLRETURN m_retCode = SQL_SUCCESS;
};
