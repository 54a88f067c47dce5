#pragma once
// A temporary SQLite data source for a run without arguments: the project's
// driver entries and a user data source in a temporary directory, this
// process's ODBC pointed at them, the RADIUS tables created in it. Removed
// with the object.
#include <QString>
#include <QTemporaryDir>

class BenchSqliteSource {
public:
    BenchSqliteSource();
    // Creates the source and its tables; returns its name. Throws
    // std::runtime_error when something cannot be set up.
    QString make();

private:
    QTemporaryDir m_dir;
};
