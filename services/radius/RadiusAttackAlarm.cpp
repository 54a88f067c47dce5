/*
 * Implements the attack alarm. Service threads call noteError, which adds to a total and to a
 * per-source table under m_mutex. A Qt thread started by start() wakes every PollMs and asks
 * endPeriod whether the period is over. When the period's total reached the threshold, raise
 * reports it as a log line, a mail and a page, as alarmType chooses. endPeriod swaps the counters
 * out under the lock and ranks the sources outside it, so noteError waits only for the swap.
 * stop() sets m_stopping, cancels a mail in progress through m_mail and joins the thread; the
 * destructor calls it.
 */
#include "RadiusAttackAlarm.h"

#include "Clock.h"
#include "TPagingLibrary.h"
#include "TSMTP.h"

#include <QHostAddress>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <pthread.h>
#include <vector>

RadiusAttackAlarm::RadiusAttackAlarm(const RadiusSettings& settings, std::function<void(const QString&)> log)
    : m_settings(settings), m_log(std::move(log))
{
}

RadiusAttackAlarm::~RadiusAttackAlarm()
{
    stop();
}

void RadiusAttackAlarm::start()
{
    // A second start, or a period or threshold of zero or less, starts no thread; noteError then
    // still counts, but no thread calls endPeriod.
    if (m_thread || m_settings.attackCheckMinutes <= 0 || m_settings.attackThreshold <= 0) return;
    // Cleared so that a start after stop() runs again, since stop leaves m_stopping true.
    m_stopping = false;
    m_periodStart = Clock::instance().nowMs();
    m_thread.reset(QThread::create([this] {
        // Names the thread so it can be told apart in process listings; the name fits the
        // 15-character limit of pthread names.
        pthread_setname_np(pthread_self(), "auth-alarm");
        run();
    }));
    m_thread->start();
}

void RadiusAttackAlarm::stop()
{
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_stopping = true;
        // Run by the mail's own wait, on its thread.
        if (m_mail) QMetaObject::invokeMethod(m_mail, [mail = m_mail] { mail->Cancel(); }, Qt::QueuedConnection);
    }
    m_wake.notify_all();
    // run sees m_stopping after the notify and leaves its loop, so this wait ends unless a page is
    // in progress.
    if (m_thread) m_thread->wait();
    m_thread.reset();
}

void RadiusAttackAlarm::noteError(quint32 source)
{
    std::lock_guard<std::mutex> l(m_mutex);
    ++m_errors;
    // A flood from forged addresses must not grow the table without end; the total still counts.
    if (m_bySource.size() < size_t(MaxSources) || m_bySource.count(source)) ++m_bySource[source];
}

std::optional<RadiusAttackAlarm::Alarm> RadiusAttackAlarm::endPeriod(qint64 nowMs)
{
    const qint64 periodMs = qint64(m_settings.attackCheckMinutes) * 60000;
    std::unordered_map<quint32, quint64> bySource;
    quint64 errors = 0;
    {
        std::lock_guard<std::mutex> l(m_mutex);
        // Only when start() did not set it, as when endPeriod is called directly: the first call
        // opens the period.
        if (m_periodStart < 0) m_periodStart = nowMs;
        // Example: 5 minutes gives 300000 ms; a call 299999 ms after the start returns nothing and
        // one at 300000 ms ends the period. The next period starts at this call's time, so with
        // PollMs of 1000 a period can run up to a second long.
        if (periodMs <= 0 || nowMs - m_periodStart < periodMs) return std::nullopt;
        m_periodStart = nowMs;
        errors = m_errors;
        m_errors = 0;
        // The swap leaves the table empty for the next period, so counts never carry over, even
        // when this period stays below the threshold.
        bySource.swap(m_bySource);
    }
    if (m_settings.attackThreshold <= 0 || errors < quint64(m_settings.attackThreshold)) return std::nullopt;
    std::vector<std::pair<quint32, quint64>> ranked(bySource.begin(), bySource.end());
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        // Most errors first; equal counts are ordered by the lower address, so the same counts
        // always give the same list.
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    Alarm a;
    a.errors = errors;
    a.minutes = m_settings.attackCheckMinutes;
    for (size_t i = 0; i < ranked.size() && i < size_t(TopSources); ++i)
        a.sources.append({QHostAddress(ranked[i].first).toString(), ranked[i].second});
    return a;
}

void RadiusAttackAlarm::run()
{
    std::unique_lock<std::mutex> l(m_mutex);
    while (!m_stopping) {
        // Wakes once a second at most: nothing runs between checks.
        m_wake.wait_for(l, std::chrono::milliseconds(PollMs), [this] { return m_stopping; });
        if (m_stopping) break;
        // The lock is released for the check and the sending: endPeriod takes m_mutex itself, and
        // a mail can last MailTimeOutSeconds, during which noteError and stop() must still get the
        // lock.
        l.unlock();
        if (const auto alarm = endPeriod(Clock::instance().nowMs())) raise(*alarm);
        l.lock();
    }
}

QString RadiusAttackAlarm::subject() const
{
    return QStringLiteral("RADIUS attack alarm on %1").arg(QSysInfo::machineHostName());
}

QStringList RadiusAttackAlarm::body(const Alarm& alarm) const
{
    QStringList lines{
        QStringLiteral("The RADIUS Authentication service on %1 counted %2 errors in the last %3 minute(s); "
                       "the alarm threshold is %4.")
            .arg(QSysInfo::machineHostName())
            .arg(alarm.errors)
            .arg(alarm.minutes)
            .arg(m_settings.attackThreshold),
        QString(), QStringLiteral("Errors by source address:")};
    for (const auto& [address, count] : alarm.sources) lines << QStringLiteral("  %1  %2").arg(address).arg(count);
    return lines;
}

void RadiusAttackAlarm::raise(const Alarm& alarm)
{
    const int type = m_settings.alarmType;
    // The beep of a service with no one at its console: a line in its log, always.
    if (m_log)
        m_log(QStringLiteral("Attack alarm: %1 errors in %2 minute(s) (threshold %3); most from %4")
                  .arg(alarm.errors)
                  .arg(alarm.minutes)
                  .arg(m_settings.attackThreshold)
                  .arg(alarm.sources.isEmpty() ? QStringLiteral("no address") : alarm.sources.first().first));
    // The log line comes first, then the mail, then the page; the m_stopping test between them
    // keeps a stop from waiting for a page as well.
    if (type == Mail || type == All) sendMail(alarm);
    {
        // A stop that cancelled the mail ends the alarm there.
        std::lock_guard<std::mutex> l(m_mutex);
        if (m_stopping) return;
    }
    if (type == Page || type == All) page(alarm);
}

void RadiusAttackAlarm::sendMail(const Alarm& alarm)
{
    if (m_settings.mailTo.isEmpty() || m_settings.mailServer.isEmpty()) {
        if (m_log) m_log(QStringLiteral("cannot mail the attack alarm: no \"Mail Alert To\" or \"Mail Server\" set"));
        return;
    }
    // The client lives on this stack frame; m_mail points at it only while SendMail may run, so
    // stop() can reach it to cancel.
    TSMTP mail;
    mail.Server = m_settings.mailServer;
    // The administrator's port, not the services database's entry for "smtp":
    // a number names no service there, so the client falls back to DefaultPort.
    mail.ServiceName = QString::number(m_settings.mailPort);
    mail.DefaultPort = quint16(m_settings.mailPort);
    mail.TimeOut = MailTimeOutSeconds;
    // Sender and recipient are both the one alert address the settings hold.
    mail.From = m_settings.mailTo;
    mail.Recipient = m_settings.mailTo;
    mail.SetCharSet(TSMTP::csUSASCII);
    mail.Subject = subject();
    mail.Body = body(alarm);
    {
        std::lock_guard<std::mutex> l(m_mutex);
        // A stop that came while the mail was being built ends it before any connection is made.
        if (m_stopping) return;
        m_mail = &mail;
    }
    try {
        mail.SendMail();
        if (m_log) m_log(QStringLiteral("attack alarm mailed to %1").arg(m_settings.mailTo));
    } catch (const std::exception& e) {
        if (m_log)
            m_log(QStringLiteral("cannot mail the attack alarm to %1 through %2: %3")
                      .arg(m_settings.mailTo, m_settings.mailServer, QString::fromUtf8(e.what())));
    }
    // Cleared under the lock before the client goes out of scope, so a later stop() finds no
    // pointer to it.
    std::lock_guard<std::mutex> l(m_mutex);
    m_mail = nullptr;
}

void RadiusAttackAlarm::page(const Alarm&)
{
    if (m_settings.pagerNumber.isEmpty() || m_settings.pagerServiceNumber.isEmpty()) {
        if (m_log) m_log(QStringLiteral("cannot page the attack alarm: no \"Pager Number\" or \"Pager Service Number\" set"));
        return;
    }
    TPagingLibrary::Page p;
    p.commPort = m_settings.modemPort;
    p.baudRate = m_settings.modemBaud;
    p.initString = m_settings.modemInitStr;
    p.dialString = m_settings.modemDialStr;
    p.serviceNumber = m_settings.pagerServiceNumber;
    p.pagerNumber = m_settings.pagerNumber;
    p.status = QStringLiteral("Sending attack alarm...");
    // The library bounds each modem step by the time-out, so a dead modem
    // delays only this thread, never authentication.
    const auto r = TPagingLibrary::Send(PagingLibraryPath.isEmpty() ? TPagingLibrary::DefaultPath() : PagingLibraryPath, p);
    // The outcome is only logged: a page that fails is not tried again.
    if (!m_log) return;
    if (r.outcome == TPagingLibrary::Outcome::Sent)
        m_log(QStringLiteral("attack alarm paged to %1").arg(m_settings.pagerNumber));
    else
        m_log(QStringLiteral("cannot page the attack alarm to %1 through %2: %3")
                  .arg(m_settings.pagerNumber, m_settings.modemPort, TPagingLibrary::MessageText(r)));
}
