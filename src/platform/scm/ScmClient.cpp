/*
 * Client calls to the service manager, each turning one operation into a JSON request over a
 * socket connection. The outcome is reported through LastError plus a per-thread detail text. A
 * handle is a heap-allocated ScHandle holding its own connection: openSCManager opens one bound to
 * the manager, and openService and createService each open a further connection bound by an
 * OpenService request. Service calls go through call, which refuses manager handles, and then
 * exchange, which sends the request and checks the reply. A handle stays alive until
 * closeServiceHandle deletes it.
 */
#include "ScmClient.h"

#include "ScmConnection.h"
#include "ScmMessage.h"
#include "ScmSocketPath.h"

#include "Accounts.h"
#include "LastError.h"
#include "SystemMessages.h"

#include <QJsonArray>

#include <cstring>
#include <memory>

// isManager tells the two kinds of handle apart, since both hold the same kind of connection.
class ScHandle {
public:
    ScmConnection conn;
    bool isManager = false;
};

namespace {
// Holds the text behind this thread's last failure, read back through lastErrorDetail. Each
// exchange clears it first, so a success leaves it empty.
thread_local QString t_detail;

bool fail(quint32 code) { return LastError::fail(code); }

// One request on a connection; a transport failure or a failed reply sets the last error.
bool exchange(ScmConnection& conn, const QJsonObject& request, QJsonObject* reply,
              int timeoutMs = ScmClient::RequestTimeoutMs)
{
    QString error;
    t_detail.clear();
    // A transport failure becomes RpcServerUnavailable with the connection's own error text; a
    // reply that is not ok supplies its own error code and detail.
    if (!conn.request(request, reply, timeoutMs, &error)) {
        t_detail = error;
        return fail(SysErr::RpcServerUnavailable);
    }
    if (!ScmMessage::isOk(*reply)) {
        t_detail = reply->value(QStringLiteral("detail")).toString();
        return fail(ScmMessage::errorOf(*reply));
    }
    // Success is set explicitly, so a caller that reads the last error after a true return never
    // sees an older failure.
    LastError::set(SysErr::Success);
    return true;
}

// Opens a new connection and sends the request that binds it to its object.
std::unique_ptr<ScHandle> connectAndOpen(const QJsonObject& openRequest, bool isManager)
{
    // The unique_ptr owns the handle until it is fully open, so every early return frees it;
    // callers release it only on success.
    auto h = std::make_unique<ScHandle>();
    h->isManager = isManager;
    QString error;
    if (!h->conn.open(ScmSocketPath::path(), &error)) {
        t_detail = error;
        fail(SysErr::RpcServerUnavailable);
        return nullptr;
    }
    QJsonObject reply;
    if (!exchange(h->conn, openRequest, &reply)) return nullptr;
    return h;
}

// One request on an open service handle.
bool call(ScHandle* h, const QJsonObject& request, QJsonObject* reply, int timeoutMs = ScmClient::RequestTimeoutMs)
{
    // Null handles and manager handles are refused before anything is sent.
    if (!h || h->isManager) return fail(SysErr::InvalidHandle);
    return exchange(h->conn, request, reply, timeoutMs);
}

QString text(const char* s) { return s ? QString::fromUtf8(s) : QString(); }
}  // namespace

QString ScmClient::lastErrorDetail() { return t_detail; }

ScHandle* ScmClient::openSCManager(const QString& machine, const QString& database, quint32 access)
{
    if (!Accounts::isLocalSystem(machine)) {
        t_detail = QStringLiteral("Only the local machine's service manager can be reached");
        fail(SysErr::RpcServerUnavailable);
        return nullptr;
    }
    // An empty name or ServicesActive, in any case, selects the only database; any other name
    // fails without opening a connection.
    if (!database.isEmpty() && database.compare(QLatin1String("ServicesActive"), Qt::CaseInsensitive) != 0) {
        fail(SysErr::DatabaseDoesNotExist);
        return nullptr;
    }
    // access is sent as a double because JSON numbers are doubles, and every quint32 fits exactly.
    return connectAndOpen(QJsonObject{{QStringLiteral("op"), ScmOp::OpenManager},
                                      {QStringLiteral("access"), double(access)}},
                          true)
        .release();
}

ScHandle* ScmClient::openService(ScHandle* manager, const QString& name, quint32 access)
{
    if (!manager || !manager->isManager || !manager->conn.isOpen()) {
        fail(SysErr::InvalidHandle);
        return nullptr;
    }
    // Each service handle gets its own ScHandle and connection rather than sharing the manager's,
    // so deleting the manager handle leaves it usable.
    return connectAndOpen(QJsonObject{{QStringLiteral("op"), ScmOp::OpenService},
                                      {QStringLiteral("name"), name},
                                      {QStringLiteral("access"), double(access)}},
                          false)
        .release();
}

ScHandle* ScmClient::createService(ScHandle* manager, const QString& name, const QString& displayName,
                                   quint32 access, quint32 serviceType, quint32 startType,
                                   quint32 errorControl, const QString& binaryPathName)
{
    if (!manager || !manager->isManager || !manager->conn.isOpen()) {
        fail(SysErr::InvalidHandle);
        return nullptr;
    }
    QJsonObject reply;
    const QJsonObject req{{QStringLiteral("op"), ScmOp::CreateService},
                          {QStringLiteral("name"), name},
                          {QStringLiteral("displayName"), displayName},
                          {QStringLiteral("serviceType"), double(serviceType)},
                          {QStringLiteral("startType"), double(startType)},
                          {QStringLiteral("errorControl"), double(errorControl)},
                          {QStringLiteral("binaryPathName"), binaryPathName}};
    // The service is created over the manager's connection, and a separate handle with the
    // requested access is opened afterwards. If that open fails, null is returned even though the
    // service was created.
    if (!exchange(manager->conn, req, &reply)) return nullptr;
    return openService(manager, name, access);
}

bool ScmClient::deleteService(ScHandle* service)
{
    QJsonObject reply;
    return call(service, QJsonObject{{QStringLiteral("op"), ScmOp::DeleteService}}, &reply);
}

bool ScmClient::closeServiceHandle(ScHandle* handle)
{
    if (!handle) return fail(SysErr::InvalidHandle);
    // Works for both kinds of handle; the pointer must not be used after this.
    delete handle;
    LastError::set(SysErr::Success);
    return true;
}

bool ScmClient::queryServiceStatus(ScHandle* service, Scm::ServiceStatus* status)
{
    QJsonObject reply;
    // Checked before the request, so a null pointer sends nothing.
    if (!status) return fail(SysErr::InvalidParameter);
    if (!call(service, QJsonObject{{QStringLiteral("op"), ScmOp::QueryStatus}}, &reply)) return false;
    *status = ScmMessage::toStatus(reply.value(QStringLiteral("status")).toObject());
    return true;
}

bool ScmClient::controlService(ScHandle* service, quint32 control, Scm::ServiceStatus* status)
{
    QJsonObject reply;
    if (!status) return fail(SysErr::InvalidParameter);
    const bool ok = call(service,
                         QJsonObject{{QStringLiteral("op"), ScmOp::Control},
                                     {QStringLiteral("control"), double(control)}},
                         &reply);
    // Like the platform, a refused control still reports the latest status when there is one.
    if (reply.contains(QStringLiteral("status")))
        *status = ScmMessage::toStatus(reply.value(QStringLiteral("status")).toObject());
    return ok;
}

bool ScmClient::startService(ScHandle* service, const QStringList& args)
{
    QJsonObject reply;
    return call(service,
                QJsonObject{{QStringLiteral("op"), ScmOp::Start},
                            {QStringLiteral("args"), QJsonArray::fromStringList(args)}},
                &reply, StartTimeoutMs);
}

bool ScmClient::queryServiceConfig(ScHandle* service, Scm::ServiceConfigBuffer* buffer, quint32 bufSize,
                                   quint32* bytesNeeded)
{
    QJsonObject reply;
    if (!bytesNeeded) return fail(SysErr::InvalidParameter);
    if (!call(service, QJsonObject{{QStringLiteral("op"), ScmOp::QueryConfig}}, &reply)) return false;
    const QJsonObject c = reply.value(QStringLiteral("config")).toObject();
    const QByteArray binary = c.value(QStringLiteral("binaryPathName")).toString().toUtf8();
    const QByteArray group = c.value(QStringLiteral("loadOrderGroup")).toString().toUtf8();
    const QByteArray startName = c.value(QStringLiteral("serviceStartName")).toString().toUtf8();
    const QByteArray display = c.value(QStringLiteral("displayName")).toString().toUtf8();
    // Dependencies are stored as NUL-terminated names closed by one more NUL. Empty names are
    // skipped because an empty name would end the list early. Names a and b give a\0b\0\0, and no
    // names give a single \0.
    QByteArray deps;
    for (const QJsonValue& d : c.value(QStringLiteral("dependencies")).toArray()) {
        const QByteArray name = d.toString().toUtf8();
        if (name.isEmpty()) continue;
        deps += name;
        deps += '\0';
    }
    deps += '\0';
    // The fixed structure is followed by the texts. A 5-byte binary path, an empty group, an empty
    // start name, a 1-byte display name and no dependencies need sizeof(ServiceConfigBuffer) + 6 +
    // 1 + 1 + 2 + 1 bytes.
    const quint32 needed = quint32(sizeof(Scm::ServiceConfigBuffer)) + quint32(binary.size() + 1)
                           + quint32(group.size() + 1) + quint32(startName.size() + 1)
                           + quint32(display.size() + 1) + quint32(deps.size());
    *bytesNeeded = needed;
    // bytesNeeded is set before this check, so a caller with a null or too-small buffer can
    // allocate that many bytes and call again.
    if (!buffer || bufSize < needed) return fail(SysErr::InsufficientBuffer);

    char* base = reinterpret_cast<char*>(buffer);
    char* p = base + sizeof(Scm::ServiceConfigBuffer);
    // Copies a text into the tail of the caller's buffer and returns where it starts, so the
    // structure's pointers all point into that same buffer.
    auto put = [&p](const QByteArray& s, bool zeroTerminate) {
        char* at = p;
        std::memcpy(p, s.constData(), size_t(s.size()));
        p += s.size();
        if (zeroTerminate) *p++ = '\0';
        return at;
    };
    buffer->serviceType = ScmMessage::u32(c, QStringLiteral("serviceType"));
    buffer->startType = ScmMessage::u32(c, QStringLiteral("startType"));
    buffer->errorControl = ScmMessage::u32(c, QStringLiteral("errorControl"));
    buffer->tagId = ScmMessage::u32(c, QStringLiteral("tagId"));
    buffer->binaryPathName = put(binary, true);
    buffer->loadOrderGroup = put(group, true);
    buffer->serviceStartName = put(startName, true);
    buffer->displayName = put(display, true);
    // Not terminated again, because deps already ends with its own closing NUL.
    buffer->dependencies = put(deps, false);
    return true;
}

bool ScmClient::changeServiceConfig(ScHandle* service, quint32 serviceType, quint32 startType,
                                    quint32 errorControl, const char* binaryPathName,
                                    const char* loadOrderGroup, quint32* tagId, const char* dependencies,
                                    const char* serviceStartName, const char* password,
                                    const char* displayName)
{
    QJsonObject req{{QStringLiteral("op"), ScmOp::ChangeConfig},
                    {QStringLiteral("serviceType"), double(serviceType)},
                    {QStringLiteral("startType"), double(startType)},
                    {QStringLiteral("errorControl"), double(errorControl)}};
    // A null text leaves the field alone. Services run under the manager's own
    // account, so a password has nothing to change and is never sent.
    auto setText = [&req](const char* key, const char* value) {
        if (value) req.insert(QLatin1String(key), QString::fromUtf8(value));
    };
    setText("binaryPathName", binaryPathName);
    setText("loadOrderGroup", loadOrderGroup);
    setText("serviceStartName", serviceStartName);
    setText("displayName", displayName);
    Q_UNUSED(password);
    if (dependencies) {
        QJsonArray deps;
        // Walks the double-NUL list: each step skips one name and its NUL, and an empty name ends
        // the walk. So a\0b\0\0 sends [a, b], and a lone \0 sends an empty list.
        for (const char* d = dependencies; *d; d += std::strlen(d) + 1) deps.append(text(d));
        req.insert(QStringLiteral("dependencies"), deps);
    }
    QJsonObject reply;
    if (!call(service, req, &reply)) return false;
    // tagId is filled only after a successful reply, from that reply's tagId field.
    if (tagId) *tagId = ScmMessage::u32(reply, QStringLiteral("tagId"));
    return true;
}

bool ScmClient::queryServiceObjectSecurity(ScHandle* service, quint32 info, void* descriptor,
                                           quint32 bufSize, quint32* bytesNeeded)
{
    QJsonObject reply;
    if (!bytesNeeded) return fail(SysErr::InvalidParameter);
    if (!call(service,
              QJsonObject{{QStringLiteral("op"), ScmOp::QuerySecurity}, {QStringLiteral("info"), double(info)}},
              &reply))
        return false;
    // The descriptor travels as base64. bytesNeeded reports its decoded size whether or not it
    // fits the buffer.
    const QByteArray sd = QByteArray::fromBase64(reply.value(QStringLiteral("descriptor")).toString().toLatin1());
    *bytesNeeded = quint32(sd.size());
    if (!descriptor || bufSize < quint32(sd.size())) return fail(SysErr::InsufficientBuffer);
    std::memcpy(descriptor, sd.constData(), size_t(sd.size()));
    return true;
}

bool ScmClient::setServiceObjectSecurity(ScHandle* service, quint32 info, const QByteArray& selfRelative)
{
    QJsonObject reply;
    return call(service,
                QJsonObject{{QStringLiteral("op"), ScmOp::SetSecurity},
                            {QStringLiteral("info"), double(info)},
                            {QStringLiteral("descriptor"), QString::fromLatin1(selfRelative.toBase64())}},
                &reply);
}
