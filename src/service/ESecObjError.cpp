#include "ESecObjError.h"

#include "SystemMessages.h"

ESecObjError::ESecObjError(const QString& text, quint32 errorCode)
    : std::runtime_error(formatMessage(text, errorCode).toStdString()),
      ErrorCode(errorCode),
      m_message(formatMessage(text, errorCode))
{
}

QString ESecObjError::formatMessage(const QString& text, quint32 errorCode)
{
    return text + QLatin1Char(' ') + SystemMessages::trimmedText(errorCode)
           + QStringLiteral(" (0x") + QString::number(errorCode, 16) + QLatin1Char(')');
}
