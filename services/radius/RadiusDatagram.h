#pragma once
// One datagram a worker received and what it sends back (empty: no answer).
#include <QByteArray>

struct RadiusDatagram {
    QByteArray bytes;
    quint32 address = 0;  // IPv4, host order
    quint16 port = 0;
    QByteArray answer;
};
