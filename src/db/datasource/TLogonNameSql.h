#pragma once
// The statement that lists the logon names, composed from the table and column
// names kept in the settings. The names are checked and passed as identifiers,
// so a name read from the registry can only ever name a table or column.
#include <QString>

class TLogonNameSql {
public:
    // "SELECT col[, desc] FROM table ORDER BY col". nameDescCol is empty or ", "
    // followed by the description column. Raises EODBCBadName with a message
    // that says which setting is unusable (empty, or holding control characters).
    static QString Select(const QString& nameTable, const QString& nameCol, const QString& nameDescCol);

    // The identifier form of one name; what names the setting goes in the message.
    static QString Checked(const QString& name, const QString& what);
};
