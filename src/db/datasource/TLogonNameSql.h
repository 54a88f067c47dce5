#pragma once
// The table and column names of the logon names as the settings hold them
// (NameTable, NameCol and the description column found at loading), checked
// before any statement is built from them: an empty name, or one holding
// control characters, would only give the driver's syntax error.
#include <QString>

class TLogonNameSql {
public:
    // Raises EODBCBadName with a message naming the unusable setting.
    // nameDescCol is empty or ", " followed by the description column.
    static void Check(const QString& nameTable, const QString& nameCol, const QString& nameDescCol = {});

    // The statement listing every logon name in order, from checked names
    // (the schema passes them as identifiers).
    static QString Select(const QString& nameTable, const QString& nameCol, const QString& nameDescCol);

private:
    static void checkOne(const QString& name, const QString& what);
};
