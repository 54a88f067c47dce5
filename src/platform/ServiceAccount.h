#pragma once
// The unprivileged system account the RADIUS services run under when the
// service manager runs as root ("quillmarsh", or $QRS_SERVICE_ACCOUNT), made
// by the set-up. The files the services need are shared with its group.
#include <QString>

#include <sys/types.h>
#include <vector>

class ServiceAccount {
public:
    static constexpr const char* EnvVar = "QRS_SERVICE_ACCOUNT";
    static QString defaultName();

    struct Identity {
        QString name;
        uid_t uid = 0;
        gid_t gid = 0;
        QString home;
        std::vector<gid_t> groups;  // supplementary groups, the primary one included
    };
    // False with a reason when the account is unknown.
    static bool lookup(const QString& name, Identity* out, QString* error);
};
