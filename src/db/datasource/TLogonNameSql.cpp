/*
 * Refuses unusable logon-name table and column names before a select list is built from them. The
 * message names the setting at fault.
 */
#include "TLogonNameSql.h"

#include "EODBCBadName.h"
#include "RadiusSchema.h"

void TLogonNameSql::checkOne(const QString& name, const QString& what)
{
    // A name of blanks alone counts as empty, and a single control character anywhere makes the
    // name unusable.
    bool usable = !name.trimmed().isEmpty();
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control) usable = false;
    if (!usable)
        throw EODBCBadName(QStringLiteral("The %1 \"%2\" is not a usable name. Choose the table and column "
                                          "of the logon names on the ODBC Configuration tab.")
                               .arg(what, name));
}

void TLogonNameSql::Check(const QString& nameTable, const QString& nameCol, const QString& nameDescCol)
{
    checkOne(nameTable, QStringLiteral("logon-name table"));
    checkOne(nameCol, QStringLiteral("logon-name column"));
    if (!nameDescCol.isEmpty()) {
        QString desc = nameDescCol;
        // The description column arrives with its select-list prefix, e.g. ", NameDescription",
        // which is stripped before the check.
        if (desc.startsWith(QLatin1String(", "))) desc = desc.mid(2);
        checkOne(desc, QStringLiteral("description column"));
    }
}

QString TLogonNameSql::Select(const QString& nameTable, const QString& nameCol, const QString& nameDescCol)
{
    // Checking first means the schema never builds a statement from an empty name or one with
    // control characters.
    Check(nameTable, nameCol, nameDescCol);
    return RadiusSchema::logonNameSelectAll(nameCol, nameDescCol, nameTable);
}
