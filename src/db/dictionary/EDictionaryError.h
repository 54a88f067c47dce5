#pragma once
// A dictionary command that was refused or undone; the text is what the
// administrator is shown (for a database failure, the driver's diagnostic).
#include <QString>

#include <stdexcept>

class EDictionaryError : public std::runtime_error {
public:
    explicit EDictionaryError(const QString& message);
    QString message() const { return QString::fromStdString(what()); }
};
