#pragma once
// An ODBC call answered SQL_INVALID_HANDLE.
#include <QString>

#include <stdexcept>

class ODBCInvalidHandle : public std::runtime_error {
public:
    explicit ODBCInvalidHandle(const QString& msg) : std::runtime_error(msg.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};
