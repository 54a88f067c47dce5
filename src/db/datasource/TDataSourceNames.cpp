#include "TDataSourceNames.h"

#include "EODBCNoHenv.h"
#include "THenv.h"
#include "TValueText.h"

#include <sqlext.h>

QStringList TDataSourceNames::List(THenv* henv)
{
    if (!henv) throw EODBCNoHenv();
    QStringList names;
    SQLCHAR name[255];
    SQLCHAR description[255];
    SQLSMALLINT nameLen = 0, descriptionLen = 0;
    // The driver manager starts a new enumeration after it has reported the end,
    // so each listing runs to SQL_NO_DATA.
    for (;;) {
        const SQLRETURN rc = SQLDataSources(henv->Handle(), SQL_FETCH_NEXT, name, sizeof name, &nameLen,
                                            description, sizeof description, &descriptionLen);
        if (!SQL_SUCCEEDED(rc)) break;
        names << TValueText::FromDriverText(reinterpret_cast<const char*>(name),
                                            qstrnlen(reinterpret_cast<const char*>(name), sizeof name));
    }
    return names;
}

QStringList TDataSourceNames::Sorted(THenv* henv)
{
    QStringList names = List(henv);
    names.sort(Qt::CaseInsensitive);
    return names;
}
