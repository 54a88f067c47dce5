#pragma once
// One service in the manager's database: its configuration, its security
// descriptor (self-relative bytes) and its last known status.
#include "ScmTypes.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

struct ServiceEntry {
    QString name;
    QString displayName;
    QString binaryPathName;
    QString loadOrderGroup;
    QStringList dependencies;
    QString serviceStartName = QStringLiteral("LocalSystem");
    quint32 serviceType = Scm::ServiceWin32OwnProcess;
    quint32 startType = Scm::DemandStart;
    quint32 errorControl = Scm::ErrorNormal;
    quint32 tagId = 0;
    QByteArray security;  // self-relative descriptor
    Scm::ServiceStatus status;
    bool markedForDelete = false;
    // Which service this is while the manager runs: a name deleted and created
    // again is another service, and handles opened on the old one fail.
    quint64 id = 0;

    ServiceEntry() { status.serviceType = serviceType; status.currentState = Scm::Stopped; }

    QJsonObject configJson() const;
    QJsonObject toJson() const;
    // False when a required field is missing or malformed.
    static bool fromJson(const QJsonObject& o, ServiceEntry* out);
};
