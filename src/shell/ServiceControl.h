#pragma once
// What the main window does with one opened service: poll its state, and stop
// and start it for a restart. The console's implementation wraps
// TServiceManager; failures are thrown as that class's errors (std::exception).
#include <QString>
#include <QtGlobal>

class ServiceControl {
public:
    static constexpr quint32 StateRunning = 4;

    virtual ~ServiceControl() = default;
    virtual void QueryStatus() = 0;
    // From the last status read.
    virtual quint32 State() const = 0;
    virtual QString StateName() const = 0;
    virtual void Start() = 0;
    // Returns when the service has stopped.
    virtual void Stop() = 0;
};
