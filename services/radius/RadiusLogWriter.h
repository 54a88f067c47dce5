#pragma once
// The four log tables the log viewer reads, written off the packet path: rows
// are queued and a thread of its own inserts them in small batches (one
// transaction each) on its own connection. A database that is away keeps the
// rows queued (up to MaxQueued) until it is back; stop() writes what is left.
#include "RadiusSettings.h"

#include <QDateTime>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct RadiusLogRow {
    enum Kind { Request, Accept, Error, Challenge };
    Kind kind = Request;
    QString user;
    QString text;      // ACCLOG AType, CHALLOG2 Challenge, ERRUSE2 ErrorStr
    int errorId = 0;   // ERRUSE2 ErrorID
    int port = 0;      // REQLOG Port, ERRUSE2 UDPPort
    QString address;   // the NAS's address
    QDateTime time;
};

class RadiusLogWriter {
public:
    static constexpr int BatchSize = 1024;
    static constexpr int FlushIntervalMs = 100;
    static constexpr size_t MaxQueued = 200000;

    // problem: where a failure to write is reported (the service's log).
    RadiusLogWriter(const RadiusSettings& settings, std::function<void(const QString&)> problem);
    ~RadiusLogWriter();

    void start();
    // Writes every queued row (when the database lets it) and ends the thread.
    void stop();
    void add(RadiusLogRow row);
    // Queues every row (one lock for all) and empties rows.
    void addAll(std::vector<RadiusLogRow>& rows);
    quint64 written() const;

private:
    struct Db;
    void run();
    bool writeBatch(std::deque<RadiusLogRow>& batch);
    // Under m_mutex; true when the queue just became a batch.
    bool push(RadiusLogRow&& row);

    const RadiusSettings& m_settings;
    std::function<void(const QString&)> m_problem;
    std::unique_ptr<Db> m_db;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<RadiusLogRow> m_queue;
    bool m_stopping = false;
    bool m_failing = false;
    quint64 m_written = 0;
    quint64 m_lost = 0;
    std::thread m_thread;
};
