#include "TLogonNameSql.h"

#include "EODBCBadName.h"
#include "SqlText.h"

QString TLogonNameSql::Checked(const QString& name, const QString& what)
{
    bool usable = !name.trimmed().isEmpty();
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control) usable = false;
    if (!usable)
        throw EODBCBadName(QStringLiteral("The %1 \"%2\" is not a usable name. Choose the table and column "
                                          "of the logon names on the ODBC Configuration tab.")
                               .arg(what, name));
    return SqlText::identifier(name);
}

QString TLogonNameSql::Select(const QString& nameTable, const QString& nameCol, const QString& nameDescCol)
{
    const QString table = Checked(nameTable, QStringLiteral("logon-name table"));
    const QString col = Checked(nameCol, QStringLiteral("logon-name column"));
    QString desc;
    if (!nameDescCol.isEmpty()) {
        QString descName = nameDescCol;
        if (descName.startsWith(QLatin1String(", "))) descName = descName.mid(2);
        desc = QStringLiteral(", ") + Checked(descName, QStringLiteral("description column"));
    }
    return QStringLiteral("SELECT ") + col + desc + QStringLiteral(" FROM ") + table +
           QStringLiteral(" ORDER BY ") + col;
}
