#include "TAcctServiceControl.h"

#include "Clock.h"
#include "ConfigValues.h"
#include "EServiceMgrError.h"
#include "ServiceContract.h"
#include "TNewReg.h"
#include "TServiceManager.h"

namespace {
constexpr quint32 Stopped = 1;
constexpr quint32 Running = 4;
constexpr int WaitMs = 2000;
}  // namespace

TAcctServiceControl::TAcctServiceControl() = default;
TAcctServiceControl::~TAcctServiceControl() = default;

TAcctServiceControl::Opened TAcctServiceControl::Open()
{
    Opened r;
    try {
        m_manager = std::make_unique<TServiceManager>(QString::fromLatin1(ServiceContract::Accounting.serviceName));
        r.ok = true;
    } catch (const EServiceMgrError& e) {
        m_manager.reset();
        if (e.ErrorCode == 5) {
            r.text = QStringLiteral("You do not have the necessary privilege to configure the service.");
            r.caption = QStringLiteral("ACCESS-DENIED");
        } else {
            r.text = QStringLiteral("The Service Could not be opened.  Please ensure you have installed it.");
            r.caption = QStringLiteral("Service Error");
            r.notInstalled = true;
        }
    }
    return r;
}

QString TAcctServiceControl::waitFor(quint32 state)
{
    Clock::instance().sleep(WaitMs);
    m_manager->QueryStatus();
    if (m_manager->State() != state) {
        Clock::instance().sleep(WaitMs);
        m_manager->QueryStatus();
    }
    return m_manager->StateName();
}

QString TAcctServiceControl::Start()
{
    m_manager->Start();
    return waitFor(Running);
}

QString TAcctServiceControl::Stop()
{
    m_manager->Stop();
    return waitFor(Stopped);
}

QString TAcctServiceControl::StartDebug()
{
    m_manager->StartDebug(QStringLiteral("-debug"));
    m_manager->QueryStatus();
    return m_manager->StateName();
}

QString TAcctServiceControl::RestartIfRunning()
{
    if (!m_manager) return QString();
    m_manager->QueryStatus();
    if (m_manager->State() != Running) return QString();
    m_manager->Stop();
    m_manager->Start();
    return waitFor(Running);
}

TAcctServiceControl::Settings TAcctServiceControl::ReadSettings()
{
    const TNewReg reg(ConfigFamily::AcctService);
    return {reg.ReadInteger(ConfigValues::AcctUDPPort), reg.ReadInteger(ConfigValues::AcctThreads)};
}

void TAcctServiceControl::WriteSettings(const Settings& s)
{
    TNewReg reg(ConfigFamily::AcctService);
    reg.WriteInteger(ConfigValues::AcctUDPPort.sectionName(), ConfigValues::AcctUDPPort.identName(), s.port);
    reg.WriteInteger(ConfigValues::AcctThreads.sectionName(), ConfigValues::AcctThreads.identName(), s.threads);
}
