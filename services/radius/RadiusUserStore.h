#pragma once
// The service's reading of the RADIUS database through the ODBC layer: NAS
// clients, and a user's attribute rows with those of the user's groups. One
// per thread (own environment and connections); the statements are prepared
// once and run with bound parameters. A user's rows and those of the user's
// groups come in one statement, with the logon name too when both data
// sources are one.
#include "RadiusClients.h"
#include "RadiusSettings.h"

#include <QList>
#include <QString>

#include <memory>
#include <stdexcept>

class THenv;
class THdbc;
class THstmt;

struct RadiusAttributeRow {
    int attId = 0;
    QString value;
    bool required = false;  // a check item; otherwise a reply item
    int encoding = 0;       // the number on the wire (vendor type for vendors)
    QString type;           // "string", "integer", "ipaddr", "date"
    int vendor = 0;
    bool isGroup = false;   // the attribute names a group of ATTGRP
    int fromGroup = -1;     // the group the row came from; -1 for the user's own
};

// The database could not be read; what the driver said.
class RadiusStoreError : public std::runtime_error {
public:
    explicit RadiusStoreError(const QString& m) : std::runtime_error(m.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

class RadiusUserStore {
public:
    explicit RadiusUserStore(const RadiusSettings& settings);
    ~RadiusUserStore();

    QList<RadiusClient> loadClients();
    // False when the logon name is not in the logon-name table. Rows: the
    // user's own, then for each group row that group's rows.
    bool lookup(const QString& user, QList<RadiusAttributeRow>* rows);

    // Gives up the connections after a failure; the next call connects anew.
    void reset();

private:
    struct Session;
    template <class F>
    auto guarded(F&& work) -> decltype(work());
    void open();
    // Rows fetched (those skipped included).
    int readRows(THstmt* stmt, QList<RadiusAttributeRow>* rows);
    struct DictionaryEntry {
        int encoding = 0;
        QString type;
        int vendor = 0;
    };
    // The dictionary entry of an attribute; null when there is none.
    const DictionaryEntry* attribute(int attId);

    const RadiusSettings& m_settings;
    std::unique_ptr<Session> m_s;
};
