/*
 * Builds the exception's message from the operation text and the code, e.g. code 1314 ends the
 * message with "(0x522)".
 */
#include "ESecObjError.h"

#include "SystemMessages.h"

ESecObjError::ESecObjError(const QString& text, quint32 errorCode)
    : EMessageError(formatMessage(text, errorCode)), ErrorCode(errorCode)
{
}

QString ESecObjError::formatMessage(const QString& text, quint32 errorCode)
{
    return text + QLatin1Char(' ') + SystemMessages::trimmedText(errorCode)
           + QStringLiteral(" (0x") + QString::number(errorCode, 16) + QLatin1Char(')');
}
