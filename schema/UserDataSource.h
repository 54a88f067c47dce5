#pragma once
// Registers a unixODBC user data source without disturbing the ones the user
// already has: the section is only written when no data source of that name
// exists (user or system); one that exists is left exactly as it is, unless
// the database file it names is gone (its instance was removed).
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

    // keys are written in the given order; "Database" identifies where it points.
    static Outcome ensure(const QString& name, const QList<QPair<QString, QString>>& keys, QString* message);

    // A key of an existing data source (user first, then system); empty when absent.
    static QString value(const QString& name, const QString& key);
    static bool exists(const QString& name);
};
