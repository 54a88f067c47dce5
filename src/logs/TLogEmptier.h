#pragma once
// Empties one log table in one statement. The last RequestID is taken when
// the administrator is asked, and only rows up to it are deleted, so entries
// the service logs while the question is open or the delete runs are kept.
// ODBC failures raise the ODBC layer's exceptions; nothing is deleted then.
#include "RadiusSchema.h"

#include <QString>

class THdbc;

class TLogEmptier {
public:
    TLogEmptier(THdbc* hdbc, RadiusSchema::Log log) : m_hdbc(hdbc), m_log(log) {}

    // "DELETE FROM REQLOG Where RequestID > 0 And RequestID <= ?" and the like.
    static QString statement(RadiusSchema::Log log);

    // The highest RequestID now in the log, 0 when it is empty.
    qint64 takeBound();
    // Deletes the rows with a RequestID from 1 to bound.
    void empty(qint64 bound);

private:
    THdbc* m_hdbc;
    RadiusSchema::Log m_log;
};
