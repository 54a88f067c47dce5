#pragma once
// Where the service manager listens: QRS_SVCMGR_SOCKET when set (a path other
// local users can reach, e.g. under /tmp or /run), otherwise
// <instance>/svcmgr.sock.
#include <QString>

class ScmSocketPath {
public:
    static constexpr const char* EnvVar = "QRS_SVCMGR_SOCKET";
    static QString path();
    // The lock file a running manager holds, beside its socket.
    static QString lockPath() { return path() + QStringLiteral(".lock"); }
};
