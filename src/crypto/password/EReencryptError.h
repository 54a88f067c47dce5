#pragma once
// A stored password that cannot be re-encrypted as it is (its new stored form
// does not fit the column, or it cannot be read whole).
#include <QString>

#include <stdexcept>

class EReencryptError : public std::runtime_error {
public:
    explicit EReencryptError(const QString& msg) : std::runtime_error(msg.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};
