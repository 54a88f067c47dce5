#pragma once
// The service program's side of the manager: a program the manager started
// signs on with the name and one-time token it was given, reports its status
// (start pending, running, stop pending with advancing check points, stopped
// with an exit code) and receives the stop and interrogate controls.
//
// Controls arrive through the event loop; the handler reacts (typically by
// calling setStatus) and the status it leaves is the control's answer.
#include "ScmTypes.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QLocalSocket;

class ScmServiceHost : public QObject {
    Q_OBJECT
public:
    explicit ScmServiceHost(QObject* parent = nullptr);
    ~ScmServiceHost() override;

    // True when this process was started by the manager as a service.
    static bool startedByManager();
    static QString serviceNameFromEnvironment();

    // Connects and signs on; waits up to timeoutMs. False with a reason.
    bool connectToManager(QString* error, int timeoutMs = 10000);

    // Reports a new status; the service type is filled in.
    void setStatus(const Scm::ServiceStatus& status);
    void setState(quint32 state, quint32 checkPoint = 0, quint32 waitHint = 0, quint32 win32ExitCode = 0,
                  quint32 serviceSpecificExitCode = 0);
    Scm::ServiceStatus status() const { return m_status; }

    // Called for every control the manager sends (stop, interrogate, ...).
    std::function<void(quint32 control)> controlHandler;

    // Waits (processing events) until what was reported has been written.
    void flush(int timeoutMs = 3000);

signals:
    void managerLost();

private:
    void onReadyRead();
    void send(const QByteArray& frame);

    QLocalSocket* m_socket = nullptr;
    QByteArray m_buffer;
    Scm::ServiceStatus m_status;
    bool m_inControl = false;
};
