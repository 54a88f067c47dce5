#pragma once
// Statements of the users window on one connection, each on a fresh statement
// that is released at the end. A failure raises ERadiusError carrying the
// driver's diagnostic, read while the failing statement still exists.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class THdbc;

class TRadiusCommand {
public:
    explicit TRadiusCommand(THdbc* hdbc) : m_hdbc(hdbc) {}

    void Exec(const QString& sql);
    // All or nothing: one transaction on the connection.
    void ExecAll(const QStringList& statements);
    // Every column of the first maxRows rows (all rows for -1) as text.
    QList<QStringList> Rows(const QString& sql, int maxRows = -1);
    // The first column of the first row; none without a row.
    std::optional<QString> FirstValue(const QString& sql);

private:
    [[noreturn]] void fail(const std::exception& e);

    THdbc* m_hdbc;
};
