/*
 * Wraps one TServiceManager for a settings window. Open turns failures into a message, and each
 * start, stop or start-type change is followed by a status read so the call can return a state
 * name. Every method except Open and RestartIfRunning uses the manager without checking it, so
 * Open must have succeeded first.
 */
#include "TSettingsService.h"

#include "Clock.h"
#include "EServiceMgrError.h"
#include "TServiceManager.h"

namespace {
constexpr quint32 Stopped = 1;
constexpr quint32 Running = 4;
constexpr quint32 AutoStart = 2;
constexpr quint32 DemandStart = 3;
constexpr quint32 AccessDenied = 5;
}  // namespace

TSettingsService::TSettingsService(const QString& serviceName) : m_name(serviceName) {}
TSettingsService::~TSettingsService() = default;

TSettingsService::Opened TSettingsService::Open()
{
    Opened r;
    try {
        // Access denied gets its own message. Any other manager error is treated as a missing
        // service, and any earlier manager is dropped.
        m_manager = std::make_unique<TServiceManager>(m_name);
        r.ok = true;
    } catch (const EServiceMgrError& e) {
        m_manager.reset();
        if (e.ErrorCode == AccessDenied) {
            r.text = QStringLiteral("You do not have the necessary privilege to configure the service.");
            r.caption = QStringLiteral("ACCESS-DENIED");
            r.accessDenied = true;
        } else {
            r.text = QStringLiteral("The Service Could not be opened.  Please ensure you have installed it.");
            r.caption = QStringLiteral("Service Error");
            r.notInstalled = true;
        }
    }
    return r;
}

// Checks once after 2000 ms and, if the state differs, once more after another 2000 ms. It then
// returns whatever state name was read, whether the state was reached or not.
QString TSettingsService::waitFor(quint32 state)
{
    Clock::instance().sleep(WaitMs);
    m_manager->QueryStatus();
    if (m_manager->State() != state) {
        Clock::instance().sleep(WaitMs);
        m_manager->QueryStatus();
    }
    return m_manager->StateName();
}

QString TSettingsService::Start()
{
    m_manager->Start();
    return waitFor(Running);
}

QString TSettingsService::Stop()
{
    m_manager->Stop();
    return waitFor(Stopped);
}

TServiceManager::DebugCommand TSettingsService::PrepareDebug()
{
    return m_manager->PrepareDebug(QStringLiteral("-debug"));
}

QString TSettingsService::QueryState()
{
    m_manager->QueryStatus();
    return m_manager->StateName();
}

QString TSettingsService::RestartIfRunning()
{
    if (!m_manager) return QString();
    m_manager->QueryStatus();
    if (m_manager->State() != Running) return QString();
    m_manager->Stop();
    m_manager->Start();
    return waitFor(Running);
}

// SetStartType keeps the new StartType, so the test below sees the requested type. Only a stopped
// service set to start automatically is started.
QString TSettingsService::SetAutoStart(bool automatic)
{
    m_manager->SetStartType(automatic ? AutoStart : DemandStart);
    m_manager->QueryStatus();
    if (m_manager->State() == Stopped && m_manager->StartType == AutoStart) return Start();
    return m_manager->StateName();
}
