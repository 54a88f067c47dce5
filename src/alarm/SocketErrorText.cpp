/*
 * Turns socket failures into text. Qt socket error kinds are mapped to system error numbers, and
 * strerror_r supplies their text; kinds with no number fall back to Qt's own description.
 */
#include "SocketErrorText.h"

#include <cerrno>
#include <cstring>

QString SocketErrorText::text(int code)
{
    char buffer[256] = {};
    // GNU strerror_r: returns the text, which may not be the buffer.
    const char* t = ::strerror_r(code, buffer, sizeof buffer);
    const QString s = t ? QString::fromLocal8Bit(t) : QString();
    // Zero, negative codes and glibc's "Unknown error N" text all get the numbered fallback
    // instead, e.g. code 9999 gives "Winsock Error No. 9999".
    if (code <= 0 || s.isEmpty() || s.startsWith(QLatin1String("Unknown error")))
        return QStringLiteral("Winsock Error No. ") + QString::number(code);
    return s;
}

int SocketErrorText::codeOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return ECONNREFUSED;
    case QAbstractSocket::RemoteHostClosedError: return ECONNRESET;
    case QAbstractSocket::SocketAccessError: return EACCES;
    case QAbstractSocket::SocketResourceError: return EMFILE;
    case QAbstractSocket::SocketTimeoutError: return ETIMEDOUT;
    case QAbstractSocket::NetworkError: return ENETUNREACH;
    case QAbstractSocket::AddressInUseError: return EADDRINUSE;
    case QAbstractSocket::SocketAddressNotAvailableError: return EADDRNOTAVAIL;
    case QAbstractSocket::UnsupportedSocketOperationError: return EOPNOTSUPP;
    // Other kinds, such as a host that was not found, have no system number.
    default: return 0;
    }
}

QString SocketErrorText::describe(const QAbstractSocket& socket)
{
    const int code = codeOf(socket.error());
    return code ? text(code) : socket.errorString();
}
