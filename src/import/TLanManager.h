#pragma once
// The system's accounts and groups as the import's account tab lists them,
// read through NSS (getpwent/getgrent and friends), so local files, LDAP or
// whatever the machine is configured with. The only server is this machine.
// Members of a group are its listed members and the accounts whose primary
// group it is. Results arrive one by one; a callback returning false stops
// the enumeration.
#include <QString>

#include <functional>

struct TAccountRecord {
    QString name;
    // What the platform hands out: always empty, password hashes stay in
    // the shadow database.
    QString password;
    QString fullName;  // the GECOS field up to its first comma
    QString homeDir;
    unsigned uid = 0;
};

class TLanManager {
public:
    // This machine's name.
    static QString LocalServer();

    void EnumServers(const std::function<bool(const QString& server)>& each);
    // Every group of the server; local is always true (the system has one kind).
    void EnumGroups(const QString& server, const std::function<bool(const QString& group, bool local)>& each);
    // Members in name order, each once, with the server they were listed from.
    void EnumGroupMembers(const QString& server, const QString& group, bool local,
                          const std::function<bool(const QString& member, const QString& server)>& each);
    void EnumUsers(const QString& server, const std::function<bool(const TAccountRecord& account)>& each);

private:
    static bool isLocal(const QString& server);
};
