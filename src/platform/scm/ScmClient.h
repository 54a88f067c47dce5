#pragma once
// The client side of the service manager, shaped like the platform calls the
// console was written against: handles, boolean results and the per-thread
// last error code of LastError (the platform layers' one). Every handle is its
// own connection; the manager identifies the caller from the connection itself
// and checks the access asked for when the handle is opened.
#include "ScmTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class ScHandle;  // opaque

class ScmClient {
public:
    // machine: empty, "localhost" or this host's name; database: empty or "ServicesActive".
    static ScHandle* openSCManager(const QString& machine, const QString& database, quint32 access);
    static ScHandle* openService(ScHandle* manager, const QString& name, quint32 access);
    static ScHandle* createService(ScHandle* manager, const QString& name, const QString& displayName,
                                   quint32 access, quint32 serviceType, quint32 startType,
                                   quint32 errorControl, const QString& binaryPathName);
    static bool deleteService(ScHandle* service);
    static bool closeServiceHandle(ScHandle* handle);

    static bool queryServiceStatus(ScHandle* service, Scm::ServiceStatus* status);
    static bool controlService(ScHandle* service, quint32 control, Scm::ServiceStatus* status);
    static bool startService(ScHandle* service, const QStringList& args = {});

    // Fills buffer (header, then the texts) when bufSize is large enough;
    // otherwise fails with 122 and sets bytesNeeded.
    static bool queryServiceConfig(ScHandle* service, Scm::ServiceConfigBuffer* buffer, quint32 bufSize,
                                   quint32* bytesNeeded);
    // Null pointers and Scm::NoChange leave a field as it is.
    static bool changeServiceConfig(ScHandle* service, quint32 serviceType, quint32 startType,
                                    quint32 errorControl, const char* binaryPathName,
                                    const char* loadOrderGroup, quint32* tagId, const char* dependencies,
                                    const char* serviceStartName, const char* password,
                                    const char* displayName);

    // Self-relative descriptor bytes of the parts named by info (only the
    // discretionary list is kept by the manager).
    static bool queryServiceObjectSecurity(ScHandle* service, quint32 info, void* descriptor,
                                           quint32 bufSize, quint32* bytesNeeded);
    static bool setServiceObjectSecurity(ScHandle* service, quint32 info, const QByteArray& selfRelative);

    // Why the manager could not be reached (set with 1722), or why it refused
    // a request when it said (a refused program path), for messages.
    static QString lastErrorDetail();

    // Time a request may take; a start waits for the service to sign on.
    static constexpr int RequestTimeoutMs = 35000;
    static constexpr int StartTimeoutMs = 45000;
};
