#pragma once
// The NAS clients the service answers (the NAS table, read at start) and the
// blocked IP address file. Thread-safe after loading.
#include "RadiusSecurity.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QReadWriteLock>
#include <QSet>
#include <QString>
#include <QStringList>

struct RadiusClient {
    QString address;
    QString name;
    QByteArray secret;
    RadiusSecurity::SharedSecret key = {};  // made from secret by setClients
    int vendorId = 0;
    bool requireMessageAuthenticator = false;
    // It has sent a valid Message-Authenticator since the service started:
    // a request of it without one is forged (the BlastRADIUS rule).
    bool sentMessageAuthenticator = false;
};

class RadiusClients {
public:
    void setClients(const QList<RadiusClient>& clients);
    bool loaded() const;
    // The client for a source address, or false when the address is no NAS.
    bool find(const QHostAddress& source, RadiusClient* client) const;
    // The NAS at source (IPv4, host order) has sent a valid Message-Authenticator.
    void markMessageAuthenticator(quint32 source);

    // One entry per line, as the settings window writes it. An entry matches
    // a source when it is that dotted address, an address/prefix subnet, or
    // ends in "*" and the dotted source starts with the text before it; other
    // text matches nothing. False when the file cannot be read.
    bool loadBlocked(const QString& file);
    void setBlocked(const QStringList& entries);
    bool isBlocked(const QHostAddress& source) const;

private:
    mutable QReadWriteLock m_lock;
    bool m_loaded = false;
    QHash<quint32, RadiusClient> m_clients;
    QSet<quint32> m_sentMessageAuthenticator;  // kept when the NAS table is read again
    QSet<quint32> m_blockedAddresses;
    QList<QPair<QHostAddress, int>> m_blockedSubnets;
    QStringList m_blockedPrefixes;
};
