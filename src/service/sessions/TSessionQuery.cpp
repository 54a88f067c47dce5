/*
 * Holds the session query's SQL and its three parameter buffers. bind hands their addresses to a
 * binder once, and setParams refills them before each run, so they must keep their addresses while
 * bound.
 */
#include "TSessionQuery.h"

#include "TDateText.h"

#include <cstring>

QString TSessionQuery::statement()
{
    return QStringLiteral(
        "Select S.LogonName, S.SessionID, S.SessionDate, S.SessionStartTime, S.SessionTime FROM SSTIME S "
        "WHERE  S.LogonName = ? AND S.SessionDate >= ? AND S.SessionDate <= ?");
}

bool TSessionQuery::bind(const Binder& bindParam)
{
    // The && chain stops at the first binder that fails.
    return bindParam(1, SQL_C_CHAR, LogonNameParam, SQL_CHAR) && bindParam(2, SQL_C_DATE, &FromDateParam, SQL_DATE) &&
           bindParam(3, SQL_C_DATE, &ToDateParam, SQL_DATE);
}

namespace {
void put(const QDate& d, DATE_STRUCT& out)
{
    out.year = SQLSMALLINT(d.year());
    out.month = SQLUSMALLINT(d.month());
    out.day = SQLUSMALLINT(d.day());
}
}  // namespace

bool TSessionQuery::setParams(const QString& logonName, const QString& fromText, const QString& toText)
{
    const QByteArray name = logonName.toUtf8();
    const QDate from = TDateText::readShortDate(fromText);
    const QDate to = TDateText::readShortDate(toText);
    // The name needs room for its terminator. A 255-byte UTF-8 name fits, while a 256-byte one is
    // refused and no buffer is touched.
    if (!from.isValid() || !to.isValid() || name.size() >= int(sizeof LogonNameParam)) return false;
    std::memcpy(LogonNameParam, name.constData(), size_t(name.size()));
    LogonNameParam[name.size()] = '\0';
    put(from, FromDateParam);
    put(to, ToDateParam);
    return true;
}
