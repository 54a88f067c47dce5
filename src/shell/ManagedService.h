#pragma once
// A service opened through the service manager (TServiceManager), as the
// main window polls and restarts it.
#include "ServiceControl.h"

#include <memory>

class TServiceManager;

class ManagedService : public ServiceControl {
public:
    explicit ManagedService(std::unique_ptr<TServiceManager> manager);
    ~ManagedService() override;

    void QueryStatus() override;
    quint32 State() const override;
    QString StateName() const override;
    void Start() override;
    void Stop() override;

    TServiceManager& manager() { return *m_manager; }

private:
    std::unique_ptr<TServiceManager> m_manager;
};
