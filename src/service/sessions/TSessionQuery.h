#pragma once
// The session query of the accounting window: its statement and its three
// parameter buffers (the logon name, and the two dates as ODBC dates). Both
// dates are included: From 01/01 To 01/31 lists the sessions of the 1st and
// of the 31st too.
#include <QDate>
#include <QString>
#include <functional>

#include <sql.h>
#include <sqlext.h>

class TSessionQuery {
public:
    static QString statement();

    // Binds the three buffers: (parameter, C type, buffer, SQL type) as a
    // grid's or a statement's BindParam takes them.
    using Binder = std::function<bool(SQLUSMALLINT, SQLSMALLINT, void*, SQLSMALLINT)>;
    bool bind(const Binder& bindParam);

    // Fills the buffers; false, with the buffers unchanged, when a date text
    // is not a date (read month/day/year) or the name does not fit.
    bool setParams(const QString& logonName, const QString& fromText, const QString& toText);

    char LogonNameParam[256] = {};
    DATE_STRUCT FromDateParam{};
    DATE_STRUCT ToDateParam{};
};
