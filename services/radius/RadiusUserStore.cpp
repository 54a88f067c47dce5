#include "RadiusUserStore.h"

#include "RadiusSchema.h"
#include "ColumnBinding.h"
#include "SqlText.h"
#include "THdbc.h"
#include "THenv.h"
#include "THstmt.h"
#include "TODBCError.h"

#include <QHash>
#include <QSet>

#include <cstring>

namespace {
constexpr int TextSize = 256;  // a logon name is at most 255 characters

void setText(char* buf, const QString& text)
{
    const QByteArray b = text.toUtf8().left(TextSize - 1);
    std::memcpy(buf, b.constData(), size_t(b.size()));
    buf[b.size()] = '\0';
}

// 1, 2, 4 ... MaxBatch names per statement: unused places repeat the first
// name, which adds no row.
constexpr int SizeClasses = 7;
static_assert(1 << (SizeClasses - 1) == RadiusUserStore::MaxBatch, "size classes cover a whole batch");

int sizeClass(int names)
{
    int k = 0;
    while ((1 << k) < names) ++k;
    return k;
}

QString marks(int n)
{
    QString out;
    out.reserve(n * 3);
    for (int i = 0; i < n; ++i) out += i ? QLatin1String(", ?") : QLatin1String("?");
    return out;
}

// An integer column of the current row, read from its buffer without making
// its text; other buffer types go through the text as before.
int colInt(THstmt* st, int n)
{
    ColumnBinding* c = st->ColRecord(n);
    if (!c || c->Long || c->Indicators.empty() || c->Indicators[0] == SQL_NULL_DATA) return st->ColString(n).toInt();
    const void* e = c->Element(0);
    switch (c->CType) {
    case SQL_C_SSHORT: return *static_cast<const SQLSMALLINT*>(e);
    case SQL_C_USHORT: return *static_cast<const SQLUSMALLINT*>(e);
    case SQL_C_SLONG: return *static_cast<const SQLINTEGER*>(e);
    case SQL_C_STINYINT: return *static_cast<const SQLSCHAR*>(e);
    case SQL_C_UTINYINT: return *static_cast<const SQLCHAR*>(e);
    default: return st->ColString(n).toInt();
    }
}

// How a database that ignores case or trailing blanks may have matched a name.
QString loose(const QString& name)
{
    qsizetype end = name.size();
    while (end > 0 && name.at(end - 1) == QLatin1Char(' ')) --end;
    return name.left(end).toCaseFolded();
}
}  // namespace

struct RadiusUserStore::RawRow {
    RadiusAttributeRow row;
    bool namesGroup = false;  // a user's row whose attribute is a group
};

struct RadiusUserStore::Session {
    THenv env;
    THdbc radius;
    THdbc names;  // the logon-name source; unused when it is the RADIUS source
    bool oneSource = true;
    QString col, table;  // the logon-name table's key column and name, quoted
    THstmt* logon[SizeClasses] = {};  // own logon-name source only
    THstmt* rows[SizeClasses] = {};
    THstmt* attribute = nullptr;  // one dictionary entry
    char nameBuf[MaxBatch][TextSize] = {};
    SQLINTEGER attId = 0;
    // The attribute dictionary, read with the connection: it describes
    // attributes, not users, so it need not be read per request. An
    // attribute added since is looked up when a row names it.
    QHash<int, DictionaryEntry> dictionary;
};

RadiusUserStore::RadiusUserStore(const RadiusSettings& settings) : m_settings(settings) {}

RadiusUserStore::~RadiusUserStore() = default;

void RadiusUserStore::reset()
{
    m_s.reset();
}

template <class F>
auto RadiusUserStore::guarded(F&& work) -> decltype(work())
{
    try {
        if (!m_s) open();
        return work();
    } catch (const std::exception& e) {
        const RadiusStoreError failure = RadiusStoreError::fromFailure(e);
        reset();
        throw failure;
    }
}

RadiusStoreError RadiusStoreError::fromFailure(const std::exception& e)
{
    return RadiusStoreError(TODBCError::DiagnosticFor(e));
}

void RadiusUserStore::open()
{
    auto s = std::make_unique<Session>();
    m_s = std::move(s);
    Session& d = *m_s;
    d.radius.SetHenv(&d.env);
    d.names.SetHenv(&d.env);
    for (THdbc* c : {&d.radius, &d.names}) {
        c->SetUserName(m_settings.dsUserName);
        c->SetPassword(m_settings.dsPassword);
    }
    d.radius.SetDataSource(m_settings.radiusDS);
    d.radius.Connect();
    THdbc* names = &d.radius;
    if (m_settings.nameDS != m_settings.radiusDS) {
        d.names.SetDataSource(m_settings.nameDS);
        d.names.Connect();
        names = &d.names;
    }
    d.oneSource = names == &d.radius;
    {
        THstmt st(&d.radius);
        st.SetHdbc(&d.radius);
        st.ExecSQL(QLatin1String(DictionarySelect));
        while (st.FetchNext()) {
            if (st.ColIsNull(1)) continue;
            d.dictionary.insert(st.ColString(1).toInt(), dictionaryEntry(st, 2));
        }
        st.Close();
    }
    d.col = SqlText::identifier(m_settings.nameCol);
    d.table = SqlText::identifier(m_settings.nameTable);
    d.attribute = new THstmt(&d.radius);
    d.attribute->SetHdbc(&d.radius);
    d.attribute->SetSQL(QLatin1String(DictionarySelect) + QStringLiteral(" WHERE A.ATTID = ?"));
    d.attribute->Prepare();
    d.attribute->BindParamTyped(1, SQL_C_SLONG, &d.attId, SQL_INTEGER);
}

THstmt* RadiusUserStore::batchStatement(bool logon, int k)
{
    Session& d = *m_s;
    THstmt*& st = (logon ? d.logon : d.rows)[k];
    if (st) return st;
    const int n = 1 << k;
    const QString in = marks(n);
    QString sql;
    if (logon) {
        sql = QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (%3)").arg(d.col, d.table, in);
    } else {
        // Column 1 names the user a row belongs to. The users' own rows
        // (column 5: the group a row names), then the rows of those groups
        // (column 6: the group), in the order of the groups' attribute
        // numbers, which is the order of the users' rows naming them.
        const QString groupRows = QStringLiteral(
            "SELECT U.LOGONNAME, D.ATTID, D.ATTValue, D.ATTRequired, NULL, D.GroupID, D.AttOrder FROM ATTUSEDB U "
            "INNER JOIN ATTGRP G ON G.GroupID = U.ATTID INNER JOIN ATTGRPDT D ON D.GroupID = G.GroupID "
            "WHERE U.LOGONNAME IN (%1) ORDER BY 6, 2, 7").arg(in);
        if (d.oneSource)
            // The logon names come in the same statement: a row of nulls for a user without attributes.
            sql = QStringLiteral("SELECT L.%1, U.ATTID, U.ATTValue, U.ATTRequired, G.GroupID, -1, U.AttOrder "
                                 "FROM %2 L LEFT JOIN ATTUSEDB U ON U.LOGONNAME = L.%1 "
                                 "LEFT JOIN ATTGRP G ON G.GroupID = U.ATTID WHERE L.%1 IN (%3) UNION ALL %4")
                      .arg(d.col, d.table, in, groupRows);
        else
            sql = QStringLiteral("SELECT U.LOGONNAME, U.ATTID, U.ATTValue, U.ATTRequired, G.GroupID, -1, U.AttOrder "
                                 "FROM ATTUSEDB U LEFT JOIN ATTGRP G ON G.GroupID = U.ATTID "
                                 "WHERE U.LOGONNAME IN (%1) UNION ALL %2")
                      .arg(in, groupRows);
    }
    THdbc* c = logon ? &d.names : &d.radius;
    auto made = std::make_unique<THstmt>(c);
    made->SetHdbc(c);
    made->SetSQL(sql);
    made->Prepare();
    const int lists = logon ? 1 : 2;
    for (int list = 0; list < lists; ++list)
        for (int i = 0; i < n; ++i)
            made->BindParam(SQLUSMALLINT(list * n + i + 1), SQL_C_CHAR, d.nameBuf[i], SQL_VARCHAR, TextSize - 1, 0);
    st = made.release();  // owned by its connection
    return st;
}

RadiusUserStore::DictionaryEntry RadiusUserStore::dictionaryEntry(THstmt& st, int first)
{
    return {st.ColString(first).toInt(), st.ColString(first + 1).trimmed(), st.ColString(first + 2).toInt(),
            st.ColIsNull(first + 3) ? QString() : st.ColString(first + 3).trimmed()};
}

const RadiusUserStore::DictionaryEntry* RadiusUserStore::attribute(int attId)
{
    const auto known = m_s->dictionary.constFind(attId);
    if (known != m_s->dictionary.constEnd()) return &*known;
    THstmt* st = m_s->attribute;
    m_s->attId = attId;
    st->Execute();
    if (!st->FetchNext()) return nullptr;
    const DictionaryEntry a = dictionaryEntry(*st, 2);
    while (st->FetchNext()) {
    }
    return &*m_s->dictionary.insert(attId, a);
}

QList<RadiusClient> RadiusUserStore::loadClients()
{
    return guarded([&] {
        THstmt st(&m_s->radius);
        st.SetHdbc(&m_s->radius);
        st.ExecSQL(QStringLiteral("SELECT NASIPAddress, NASName, Secret, NASVendorID FROM NAS"));
        QList<RadiusClient> clients;
        while (st.FetchNext()) {
            RadiusClient c;
            c.address = st.ColString(1).trimmed();
            c.name = st.ColString(2);
            c.secret = st.ColIsNull(3) ? QByteArray() : st.ColString(3).toUtf8();
            c.vendorId = st.ColString(4).toInt();
            c.requireMessageAuthenticator = m_settings.requireMessageAuthenticator
                                            || m_settings.requireMessageAuthenticatorNas.contains(c.address);
            clients << c;
        }
        st.Close();
        return clients;
    });
}

void RadiusUserStore::readBatch(const QStringList& names, RadiusUserRecord* records)
{
    Session& d = *m_s;
    const int n = int(names.size());
    const int k = sizeClass(n);
    for (int i = 0; i < (1 << k); ++i) setText(d.nameBuf[i], names.at(i < n ? i : 0));
    QHash<QString, int> slot;
    slot.reserve(n);
    for (int i = 0; i < n; ++i) slot.insert(names.at(i), i);
    std::vector<QList<RawRow>> raw(static_cast<size_t>(n));
    std::vector<bool> found(size_t(n), false);
    QStringList returned;    // every name the database gave back
    QSet<QString> strays;    // those not asked for as such, loosely
    // With one name asked, whatever the database matched is that user's.
    const auto slotOf = [&](const QString& name) {
        if (n == 1) return 0;
        returned << name;
        const int at = slot.value(name, -1);
        if (at < 0) strays.insert(loose(name));
        return at;
    };
    if (!d.oneSource) {
        THstmt* st = batchStatement(true, k);
        st->Execute();
        while (st->FetchNext()) {
            const int at = slotOf(st->ColString(1));
            if (at >= 0) found[size_t(at)] = true;
        }
    }
    THstmt* st = batchStatement(false, k);
    st->Execute();
    while (st->FetchNext()) {
        const int at = slotOf(st->ColString(1));
        if (at < 0) continue;
        if (d.oneSource) found[size_t(at)] = true;
        // The logon name without rows.
        if (st->ColIsNull(2)) continue;
        RawRow r;
        r.row.attId = colInt(st, 2);
        r.row.value = st->ColIsNull(3) ? QString() : st->ColString(3);
        r.row.required = colInt(st, 4) == 1;
        r.row.fromGroup = colInt(st, 6);
        r.namesGroup = r.row.fromGroup < 0 && !st->ColIsNull(5);
        raw[size_t(at)] << r;
    }
    QSet<QString> looseReturned;  // made only when a name was not found
    for (int i = 0; i < n; ++i) {
        const QString& name = names.at(i);
        // The database may compare names otherwise than byte for byte (case,
        // trailing blanks; the logon-name table and ATTUSEDB may spell a user
        // differently), or the name was cut to fit: a user not found as asked
        // whose name resembles one given back, or who may own rows given back
        // under another spelling, gets a statement of its own, as when it
        // came alone.
        if (n > 1 && !found[size_t(i)] && looseReturned.isEmpty())
            for (const QString& r : returned) looseReturned.insert(loose(r));
        const bool alone = n > 1
                           && (name.toUtf8().size() >= TextSize || (!strays.isEmpty() && strays.contains(loose(name)))
                               || (!found[size_t(i)] && looseReturned.contains(loose(name))));
        if (alone) {
            readBatch(QStringList{name}, &records[i]);
            continue;
        }
        records[i].found = found[size_t(i)];
        records[i].rows.clear();
        if (records[i].found) expand(raw[size_t(i)], &records[i].rows);
    }
}

void RadiusUserStore::expand(const QList<RawRow>& raw, QList<RadiusAttributeRow>* rows)
{
    // The dictionary after the statement is read: a missing entry may need a statement of its own.
    QSet<int> expanded;  // groups whose own attribute is in the dictionary
    rows->reserve(raw.size());
    for (const RawRow& in : raw) {
        RadiusAttributeRow r = in.row;
        if (r.fromGroup >= 0 && !expanded.contains(r.fromGroup)) continue;
        // A row whose attribute is not in the dictionary.
        const DictionaryEntry* a = attribute(r.attId);
        if (!a) continue;
        r.encoding = a->encoding;
        r.type = a->type;
        r.vendor = a->vendor;
        r.vendorLayout = a->vendorLayout;
        r.isGroup = in.namesGroup;
        if (r.isGroup) expanded.insert(r.attId);
        rows->append(r);
    }
}

void RadiusUserStore::lookupMany(const QStringList& users, std::vector<RadiusUserRecord>* records)
{
    guarded([&] {
        records->assign(size_t(users.size()), RadiusUserRecord());
        // Each name once, even when several requests name it.
        QHash<QString, int> first;
        QStringList distinct;
        std::vector<int> of(size_t(users.size()));
        for (qsizetype i = 0; i < users.size(); ++i) {
            auto it = first.constFind(users.at(i));
            if (it == first.constEnd()) {
                it = first.insert(users.at(i), int(distinct.size()));
                distinct << users.at(i);
            }
            of[size_t(i)] = *it;
        }
        std::vector<RadiusUserRecord> read(size_t(distinct.size()));
        for (qsizetype at = 0; at < distinct.size(); at += MaxBatch)
            readBatch(distinct.mid(at, MaxBatch), &read[size_t(at)]);
        for (size_t i = 0; i < of.size(); ++i) (*records)[i] = read[size_t(of[i])];
    });
}
