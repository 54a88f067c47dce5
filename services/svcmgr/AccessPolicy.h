#pragma once
// Who may do what with the manager and its services: the caller's identifiers
// from its peer credentials, the default descriptors, and the check of a
// requested access against a descriptor.
#include "Sid.h"

#include <QByteArray>
#include <QVector>

#include <sys/types.h>

class AccessPolicy {
public:
    // The user, its groups, Everyone; Administrators for root and, when the
    // manager itself runs unprivileged (a per-user instance), for its owner.
    static QVector<Sid> identifiersOf(uid_t uid, gid_t gid);

    // Administrators may do everything; everyone else may query and interrogate.
    static QByteArray defaultServiceSecurity();
    // Administrators may do everything; everyone else may connect and look.
    static QByteArray defaultManagerSecurity();

    // 0 when identifiers hold every right of desired (generic rights mapped),
    // otherwise the error code (5 denied, 1338 damaged descriptor, ...).
    // *granted receives what the handle may do. As on the platform, the owner
    // of a descriptor may always read and change its discretionary list, so an
    // administrator can repair a list that shuts everybody out.
    static quint32 checkService(const QByteArray& descriptor, const QVector<Sid>& identifiers, quint32 desired,
                                quint32* granted);
    static quint32 checkManager(const QByteArray& descriptor, const QVector<Sid>& identifiers, quint32 desired,
                                quint32* granted);
};
