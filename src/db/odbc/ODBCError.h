#pragma once
// A failing ODBC call (SQL_ERROR). The driver's diagnostic is read with
// TODBCError::GetError on the environment's Error.
#include <QString>

#include <stdexcept>

class ODBCError : public std::runtime_error {
public:
    explicit ODBCError(const QString& msg) : std::runtime_error(msg.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};
