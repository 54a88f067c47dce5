#pragma once
// The rules of a user import, without a window: users files, comma-delimited
// files and system accounts, line by line into the database, every problem of
// a single user into the error list while the import goes on. The window and
// the qrsdb command both run it; the error list becomes the conversion log.
//
// Lines go in batches (see TImportDatabase); between lines the import reports
// its progress (at most every ProgressIntervalMs) and asks whether to stop.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TImportDatabase;
class TLanManager;
struct TImportItem;

struct TAccountEntry {
    QString name;
    QString server;  // the server the account was listed from
};

class TUserImport {
public:
    explicit TUserImport(TImportDatabase& db) : m_db(db) {}

    // Called with the index of the line about to be handled and the count of
    // lines; at the end once more with index == count.
    std::function<void(int index, int count)> Progress;
    // Asked between lines; true stops the import there (what is done stays).
    std::function<bool()> StopRequested;

    void ImportUsersFile(const QStringList& lines);
    void ImportCommaFile(const QStringList& lines);
    // passwords: the account's password field goes in as USER-PASSWORD;
    // otherwise the server as attribute 94.
    void ImportAccounts(const QList<TAccountEntry>& entries, bool passwords, TLanManager& accounts);

    const QStringList& Errors() const { return m_errors; }
    bool Stopped() const { return m_stopped; }

    // The lines of an import file: UTF-8 (a byte order mark is dropped) or,
    // when it is not valid UTF-8, Latin-1; LF or CR LF line ends, the last
    // line with or without one.
    static QStringList SplitLines(const QByteArray& data);
    static bool ReadLines(const QString& path, QStringList* lines, QString* error);

    // Lines per batch: a clean batch doubles the next one, so a large clean
    // file pays few commits; a broken one starts again small, so running a
    // batch again statement by statement stays short.
    static constexpr int FirstBatchLines = 256;
    static constexpr int MaxBatchLines = 16384;
    static constexpr int ProgressIntervalMs = 50;

private:
    // Where a users file stands between lines (copied to run a batch again).
    struct EntryState {
        QString user;
        bool skipping = false;     // reply lines of an entry that was not imported
        QHash<int, int> nextOrder;  // by attribute, within the entry
    };

    void run(int count, const std::function<void(int)>& handle);
    void usersLine(int index, const QString& line);
    void item(const TImportItem& it, bool checkItem);
    void commaLine(int index, const QString& line);
    void account(const TAccountEntry& entry, bool passwords, TLanManager& accounts);
    void error(const QString& line) { m_pending.append(line); }

    TImportDatabase& m_db;
    QStringList m_errors;
    QStringList m_pending;  // the current batch's, kept once it is committed
    bool m_stopped = false;
    EntryState m_entry;
    EntryState m_batchStart;
    QHash<QString, QList<QPair<QString, QString>>> m_passwords;  // server -> (account, password field)
};
