#pragma once
// Where the service manager listens: QRS_SVCMGR_SOCKET when set (a path other
// local users can reach, e.g. under /run), otherwise for root's machine
// instance /run/quillmarsh-radius/svcmgr.sock, otherwise <instance>/svcmgr.sock.
// The manager refuses a socket directory that others may write.
#include <QString>

class ScmSocketPath {
public:
    static constexpr const char* EnvVar = "QRS_SVCMGR_SOCKET";
    static QString path();
    // The lock file a running manager holds, beside its socket.
    static QString lockPath() { return path() + QStringLiteral(".lock"); }
};
