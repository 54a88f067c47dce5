#pragma once
// The text of a socket error code, from the system's own error strings; a
// code the system has no text for reads "Winsock Error No. " and the number.
// Qt reports socket failures as its own kinds; codeOf maps them back to the
// system's error numbers so the administrator reads the system's words.
#include <QAbstractSocket>
#include <QString>

class SocketErrorText {
public:
    static QString text(int code);
    // The system error number for a Qt socket error kind, 0 when there is none.
    static int codeOf(QAbstractSocket::SocketError error);
    // text(codeOf(error)), or Qt's own description when no number fits.
    static QString describe(const QAbstractSocket& socket);
};
