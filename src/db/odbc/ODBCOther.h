#pragma once
// Any other failing return code, and the layer's own failures (a missing
// Henv or Hdbc link, long data in a multi-row rowset, memory for long data).
#include <QString>

#include <stdexcept>

class ODBCOther : public std::runtime_error {
public:
    explicit ODBCOther(const QString& msg) : std::runtime_error(msg.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};
