#pragma once
// Names of the requests and the JSON form of the records that travel between
// the clients, the service programs and the manager.
#include "ScmTypes.h"

#include <QJsonObject>
#include <QString>

namespace ScmOp {
// Client requests; each connection first opens the manager or one service.
inline const QString OpenManager = QStringLiteral("openManager");
inline const QString OpenService = QStringLiteral("openService");
inline const QString CreateService = QStringLiteral("createService");
inline const QString DeleteService = QStringLiteral("deleteService");
inline const QString QueryStatus = QStringLiteral("queryStatus");
inline const QString Control = QStringLiteral("control");
inline const QString Start = QStringLiteral("start");
inline const QString QueryConfig = QStringLiteral("queryConfig");
inline const QString ChangeConfig = QStringLiteral("changeConfig");
inline const QString QuerySecurity = QStringLiteral("querySecurity");
inline const QString SetSecurity = QStringLiteral("setSecurity");
// A service program started by the manager: its registration, its status
// reports (unasked, or as the answer to a control) and the controls it gets.
inline const QString Register = QStringLiteral("register");
inline const QString Status = QStringLiteral("status");
}  // namespace ScmOp

// Environment a service program is started with by the manager.
namespace ScmServiceEnv {
constexpr const char* Name = "QRS_SERVICE_NAME";
constexpr const char* Token = "QRS_SERVICE_TOKEN";
}  // namespace ScmServiceEnv

class ScmMessage {
public:
    static QJsonObject fromStatus(const Scm::ServiceStatus& s);
    static Scm::ServiceStatus toStatus(const QJsonObject& o);

    static QJsonObject ok(QJsonObject extra = {});
    // detail: why, in words, for the caller's message (a refused program path, ...).
    static QJsonObject failure(quint32 code, const QString& detail = QString());
    static bool isOk(const QJsonObject& reply) { return reply.value(QStringLiteral("ok")).toBool(); }
    // The error code of a failed reply (an answer without one is invalid data).
    static quint32 errorOf(const QJsonObject& reply);

    static quint32 u32(const QJsonObject& o, const QString& key, quint32 fallback = 0);
};
