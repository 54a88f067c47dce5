#pragma once
// Accounts of this machine, from its own account database (the name service:
// passwd and group). A user is S-1-22-1-<uid>, a group S-1-22-2-<gid>; the
// well-known "Everyone" (S-1-1-0) and "Administrators" (S-1-5-32-544, held by
// root) are known too.
//
// Only the local system answers: an empty system name, ".", "localhost" or
// this host's name (with or without leading backslashes, any case). Any other
// system fails with 1722, as when the remote system cannot be reached.
// An unknown name or identifier fails with 1332.
#include "Sid.h"

#include <QString>
#include <QVector>

enum class SidNameUse { User = 1, Group = 2, Domain = 3, Alias = 4, WellKnownGroup = 5 };

class Accounts {
public:
    static QString computerName();  // this host's name, upper-case
    static bool isLocalSystem(const QString& systemName);

    // account may be "name" or "DOMAIN\name" with DOMAIN this computer's name,
    // "." or "BUILTIN" (for the built-in names). The well-known names match in
    // any case; user and group names exactly. A name that is both a user and a
    // group is the user.
    static bool lookupName(const QString& systemName, const QString& account, Sid* sid,
                           QString* domain = nullptr, SidNameUse* use = nullptr);
    static bool lookupSid(const QString& systemName, const Sid& sid, QString* name,
                          QString* domain = nullptr, SidNameUse* use = nullptr);

    // The identifiers a process of that user holds: the user, its primary
    // group gid and the groups the account database lists for it, Everyone,
    // and Administrators for root. An uid without an account still holds its
    // user identifier, gid's group and Everyone.
    static QVector<Sid> identifiersOf(quint32 uid, quint32 gid);
    static QVector<Sid> identifiersOf(quint32 uid);  // primary group from the database
    static QVector<Sid> identifiersOfCurrentProcess();
};
