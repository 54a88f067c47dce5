#pragma once
// A data source name the driver manager does not list was selected.
#include "ODBCError.h"

class EODBCNoSuchDataSource : public ODBCError {
public:
    explicit EODBCNoSuchDataSource(const QString& name)
        : ODBCError(QStringLiteral("The DataSource \"") + name + QStringLiteral("\" does not exist"))
    {
    }
};
