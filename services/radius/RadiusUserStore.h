#pragma once
// The service's reading of the RADIUS database through the ODBC layer: NAS
// clients, and users' attribute rows with those of their groups. One per
// thread (own environment and connections); the statements are prepared once
// and run with bound parameters. The users of requests that wait at the same
// moment are read together: their rows and those of their groups come in one
// statement, with the logon names too when both data sources are one.
#include "EMessageError.h"
#include "RadiusClients.h"
#include "RadiusSettings.h"

#include <QList>
#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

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
    QString vendorLayout;   // VENDOR.VendorFormat of a vendor's attribute
    bool isGroup = false;   // the attribute names a group of ATTGRP
    int fromGroup = -1;     // the group the row came from; -1 for the user's own
};

// What the database says about one user.
struct RadiusUserRecord {
    bool found = false;  // the logon name is in the logon-name table
    // The user's own rows, then for each group row that group's rows.
    QList<RadiusAttributeRow> rows;
};

// The database could not be read; what the driver said.
class RadiusStoreError : public EMessageError {
public:
    using EMessageError::EMessageError;
    // A failure of the ODBC layer with the driver's diagnostic it carries
    // (the failing statement is gone after).
    static RadiusStoreError fromFailure(const std::exception& e);
};

class RadiusUserStore {
public:
    explicit RadiusUserStore(const RadiusSettings& settings);
    ~RadiusUserStore();

    // The most users one statement reads.
    static constexpr int MaxBatch = 64;

    QList<RadiusClient> loadClients();
    // One record per name, in order, read now (never kept between calls).
    void lookupMany(const QStringList& users, std::vector<RadiusUserRecord>* records);

    // Gives up the connections after a failure; the next call connects anew.
    void reset();

    // The dictionary with each vendor's attribute layout (ATTID, then the
    // columns dictionaryEntry reads); an attribute of a vendor missing from
    // VENDOR has none.
    static constexpr char DictionarySelect[] =
        "SELECT A.ATTID, A.ATTEncoding, A.ATTType, A.ATTVendor, V.VendorFormat FROM ATTDB A "
        "LEFT JOIN VENDOR V ON V.VendorID = A.ATTVendor";
    struct DictionaryEntry {
        int encoding = 0;
        QString type;
        int vendor = 0;
        QString vendorLayout;
    };
    // Encoding, type, vendor and layout from the columns at first, first + 1 ...
    static DictionaryEntry dictionaryEntry(THstmt& st, int first);

private:
    struct Session;
    template <class F>
    auto guarded(F&& work) -> decltype(work());
    void open();
    struct RawRow;
    // Up to MaxBatch distinct names; one record each, in order.
    void readBatch(const QStringList& names, RadiusUserRecord* records);
    // The statement for 2^sizeClass names: the logon names found, or the rows.
    THstmt* batchStatement(bool logon, int sizeClass);
    void expand(const QList<RawRow>& raw, QList<RadiusAttributeRow>* rows);
    // The dictionary entry of an attribute; null when there is none.
    const DictionaryEntry* attribute(int attId);

    const RadiusSettings& m_settings;
    std::unique_ptr<Session> m_s;
};
