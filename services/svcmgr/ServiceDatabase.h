#pragma once
// The manager's service database: one JSON file in the instance directory,
// replaced atomically on every change so that a crash never leaves half of it.
// A damaged file is reported and never overwritten.
#include "ServiceEntry.h"

#include <QMap>
#include <QString>

class ServiceDatabase {
public:
    explicit ServiceDatabase(const QString& file);

    QString file() const { return m_file; }
    // A missing file is an empty database. False with a reason for a damaged one.
    bool load(QString* error);
    bool save(QString* error);

    // Service names are matched without regard to case and keep their spelling.
    ServiceEntry* find(const QString& name);
    ServiceEntry* findByDisplayName(const QString& displayName);
    ServiceEntry& add(const ServiceEntry& entry);
    void remove(const QString& name);
    QList<ServiceEntry*> all();

    // The manager's own descriptor (who may connect, create services, ...).
    QByteArray managerSecurity;

private:
    static QString key(const QString& name) { return name.toLower(); }
    QString m_file;
    QMap<QString, ServiceEntry> m_entries;
    quint64 m_nextId = 1;
};
