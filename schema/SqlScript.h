#pragma once
// A .sql file as a list of statements: split at semicolons that end a
// statement, leaving those inside quoted text or names and dropping
// "--" comments.
#include <QString>
#include <QStringList>

class SqlScript {
public:
    static QStringList statements(const QString& script);
    // The table an "INSERT INTO name ..." statement writes to, upper-cased; empty otherwise.
    static QString insertTarget(const QString& statement);
};
