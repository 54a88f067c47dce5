#pragma once
// Registers a unixODBC data source without disturbing the ones already there:
// the section is only written when the odbc.ini it goes to has no data source
// of that name; one that exists is left exactly as it is, unless the database
// file it names is gone (its instance was removed). Root writes a system data
// source, which the services' own account reads too; anybody else a user data
// source, which takes precedence over a system one of the same name.
#include <QList>
#include <QPair>
#include <QString>

class UserDataSource {
public:
    enum class Outcome {
        Added,            // the section was written
        AlreadyPresent,   // it exists and names the same database
        PointsElsewhere,  // it exists and names another database: left unchanged
        Repointed,        // it named a database file that is gone: now this one
        Failed,
    };

    enum class Scope { User, System };
    static Scope defaultScope();  // System for root (unless ODBCINI is set), else User

    // keys are written in the given order; "Database" (with "Servername" and
    // "Port" when given) identifies where it points.
    static Outcome ensure(const QString& name, const QList<QPair<QString, QString>>& keys, QString* message,
                          Scope scope = defaultScope());

    // Removes the data source's section from the odbc.ini of scope.
    static bool remove(const QString& name, Scope scope = defaultScope());

    // A key of an existing data source (user first, then system); empty when absent.
    static QString value(const QString& name, const QString& key);
    static bool exists(const QString& name);
    static bool existsIn(const QString& name, Scope scope);
    static QString valueIn(const QString& name, const QString& key, Scope scope);
};
