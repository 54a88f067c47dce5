#pragma once
// Counts the authentication errors of each "Attack Check Time" period and,
// when they reach "Attack Error Threshold", raises the alarm "AlarmType"
// chooses: a line in the service log (the beep), a mail, a page. The check
// and the sending run on a thread of their own with time-outs, so a mail
// server that hangs never holds up an answer; at most one alarm per period.
#include "RadiusSettings.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <memory>
#include <unordered_map>

class QThread;
class TSMTP;

class RadiusAttackAlarm {
public:
    enum Type { Beep = 0, Page = 1, Mail = 2, All = 3 };
    static constexpr int MaxSources = 10000;   // addresses counted per period
    static constexpr int TopSources = 10;      // named in the mail
    static constexpr int MailTimeOutSeconds = 30;
    static constexpr int PollMs = 1000;        // how often the thread looks at the clock

    struct Alarm {
        quint64 errors = 0;
        int minutes = 0;
        QList<QPair<QString, quint64>> sources;  // the most errors first
    };

    // log: the service's log, where every alarm and every failure to send one goes.
    RadiusAttackAlarm(const RadiusSettings& settings, std::function<void(const QString&)> log);
    ~RadiusAttackAlarm();

    // The first period starts now (by the project's clock).
    void start();
    // Cancels a mail in progress, so a server that does not answer cannot hold up the service's stop.
    void stop();
    // Called for every error of the service, from any thread.
    void noteError(quint32 source);
    // At the end of a period (by the project's clock): the alarm when the
    // period counted enough errors; the next period starts empty.
    std::optional<Alarm> endPeriod(qint64 nowMs);
    // Raises it the chosen ways, on the calling thread.
    void raise(const Alarm& alarm);

    QString subject() const;
    QStringList body(const Alarm& alarm) const;

    // The paging library the page goes through; beside the program unless set before start().
    QString PagingLibraryPath;

private:
    void run();
    void sendMail(const Alarm& alarm);
    void page(const Alarm& alarm);

    const RadiusSettings& m_settings;
    std::function<void(const QString&)> m_log;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    qint64 m_periodStart = -1;
    quint64 m_errors = 0;
    std::unordered_map<quint32, quint64> m_bySource;
    TSMTP* m_mail = nullptr;  // the mail being sent, under m_mutex
    // A Qt thread: the mail client's socket needs its event dispatcher.
    std::unique_ptr<QThread> m_thread;
};
