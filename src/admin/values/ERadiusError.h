#pragma once
// A RADIUS value the database cannot take (a name or password too long for
// its column), or a failure of a user import; the message is shown to the
// administrator as it is. An import's errors carry a code: UnknownAttribute
// for an attribute name the dictionary does not know, DatabaseFailure with
// the driver's diagnostic as the message.
#include "EMessageError.h"

class ERadiusError : public EMessageError {
public:
    enum Code { NoCode = 0, DatabaseFailure = 1006, UnknownAttribute = 1025 };

    explicit ERadiusError(const QString& message, int code = NoCode)
        : EMessageError(message), m_code(code)
    {
    }
    int code() const { return m_code; }

private:
    int m_code;
};
