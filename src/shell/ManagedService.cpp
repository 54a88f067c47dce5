/*
 * Forwards each ServiceControl call unchanged to the TServiceManager it owns; manager() reaches
 * that object for calls the interface lacks.
 */
#include "ManagedService.h"

#include "TServiceManager.h"

ManagedService::ManagedService(std::unique_ptr<TServiceManager> manager) : m_manager(std::move(manager)) {}

ManagedService::~ManagedService() = default;

void ManagedService::QueryStatus() { m_manager->QueryStatus(); }

quint32 ManagedService::State() const { return m_manager->State(); }

QString ManagedService::StateName() const { return m_manager->StateName(); }

void ManagedService::Start() { m_manager->Start(); }

void ManagedService::Stop() { m_manager->Stop(); }
