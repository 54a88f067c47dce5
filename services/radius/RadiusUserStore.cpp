#include "RadiusUserStore.h"

#include "RadiusSchema.h"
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
}  // namespace

struct RadiusUserStore::Session {
    THenv env;
    THdbc radius;
    THdbc names;  // the logon-name source; unused when it is the RADIUS source
    THstmt* logon = nullptr;
    THstmt* userRows = nullptr;
    THstmt* attribute = nullptr;  // one dictionary entry
    char nameBuf[TextSize] = {};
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
        QString text = QString::fromUtf8(e.what());
        if (m_s && m_s->env.Error() && m_s->env.Error()->GetErrorFor(e))
            text = m_s->env.Error()->SqlState + QLatin1Char(' ') + m_s->env.Error()->ErrorMsg.trimmed();
        reset();
        throw RadiusStoreError(text);
    }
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
    auto prepare = [](THdbc* c, const QString& sql) {
        auto* st = new THstmt(c);
        st->SetHdbc(c);
        st->SetSQL(sql);
        st->Prepare();
        return st;
    };
    {
        THstmt st(&d.radius);
        st.SetHdbc(&d.radius);
        st.ExecSQL(QStringLiteral("SELECT ATTID, ATTEncoding, ATTType, ATTVendor FROM ATTDB"));
        while (st.FetchNext()) {
            if (st.ColIsNull(1)) continue;
            d.dictionary.insert(st.ColString(1).toInt(),
                                {st.ColString(2).toInt(), st.ColString(3).trimmed(), st.ColString(4).toInt()});
        }
        st.Close();
    }
    const QString col = SqlText::identifier(m_settings.nameCol);
    const QString table = SqlText::identifier(m_settings.nameTable);
    // One round trip per request: the user's rows (column 4: the group a row
    // names) and then the rows of those groups (column 5: the group), in the
    // order of the groups' attribute numbers, which is the order of the
    // user's rows naming them.
    const QString groupRows = QStringLiteral(
        "SELECT D.ATTID, D.ATTValue, D.ATTRequired, NULL, D.GroupID, D.AttOrder FROM ATTUSEDB U "
        "INNER JOIN ATTGRP G ON G.GroupID = U.ATTID INNER JOIN ATTGRPDT D ON D.GroupID = G.GroupID "
        "WHERE U.LOGONNAME = ? ORDER BY 5, 1, 6");
    if (names == &d.radius) {
        // The logon name comes in the same statement: a row of nulls for a user without attributes.
        d.userRows = prepare(&d.radius,
                             QStringLiteral("SELECT U.ATTID, U.ATTValue, U.ATTRequired, G.GroupID, -1, U.AttOrder "
                                            "FROM %1 L LEFT JOIN ATTUSEDB U ON U.LOGONNAME = L.%2 "
                                            "LEFT JOIN ATTGRP G ON G.GroupID = U.ATTID WHERE L.%2 = ? UNION ALL %3")
                                 .arg(table, col, groupRows));
    } else {
        d.logon = prepare(names, QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(col, table));
        d.logon->BindParam(1, SQL_C_CHAR, d.nameBuf, SQL_VARCHAR, TextSize - 1, 0);
        d.userRows = prepare(&d.radius,
                             QStringLiteral("SELECT U.ATTID, U.ATTValue, U.ATTRequired, G.GroupID, -1, U.AttOrder "
                                            "FROM ATTUSEDB U LEFT JOIN ATTGRP G ON G.GroupID = U.ATTID "
                                            "WHERE U.LOGONNAME = ? UNION ALL %1")
                                 .arg(groupRows));
    }
    d.userRows->BindParam(1, SQL_C_CHAR, d.nameBuf, SQL_VARCHAR, TextSize - 1, 0);
    d.userRows->BindParam(2, SQL_C_CHAR, d.nameBuf, SQL_VARCHAR, TextSize - 1, 0);
    d.attribute = prepare(&d.radius, QStringLiteral("SELECT ATTEncoding, ATTType, ATTVendor FROM ATTDB WHERE ATTID = ?"));
    d.attribute->BindParamTyped(1, SQL_C_SLONG, &d.attId, SQL_INTEGER);
}

const RadiusUserStore::DictionaryEntry* RadiusUserStore::attribute(int attId)
{
    const auto known = m_s->dictionary.constFind(attId);
    if (known != m_s->dictionary.constEnd()) return &*known;
    THstmt* st = m_s->attribute;
    m_s->attId = attId;
    st->Execute();
    if (!st->FetchNext()) return nullptr;
    DictionaryEntry a{st->ColString(1).toInt(), st->ColString(2).trimmed(), st->ColString(3).toInt()};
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

int RadiusUserStore::readRows(THstmt* stmt, QList<RadiusAttributeRow>* rows)
{
    stmt->Execute();
    int fetched = 0;
    QList<bool> namesGroup;
    while (stmt->FetchNext()) {
        ++fetched;
        // The logon name without rows.
        if (stmt->ColIsNull(1)) continue;
        RadiusAttributeRow r;
        r.attId = stmt->ColString(1).toInt();
        r.value = stmt->ColIsNull(2) ? QString() : stmt->ColString(2);
        r.required = stmt->ColString(3).toInt() == 1;
        r.fromGroup = stmt->ColString(5).toInt();
        namesGroup << (r.fromGroup < 0 && !stmt->ColIsNull(4));
        rows->append(r);
    }
    // The dictionary after the statement is read: a missing entry may need a statement of its own.
    QSet<int> expanded;  // groups whose own attribute is in the dictionary
    QList<RadiusAttributeRow> kept;
    kept.reserve(rows->size());
    for (qsizetype i = 0; i < rows->size(); ++i) {
        RadiusAttributeRow r = rows->at(i);
        if (r.fromGroup >= 0 && !expanded.contains(r.fromGroup)) continue;
        // A row whose attribute is not in the dictionary.
        const DictionaryEntry* a = attribute(r.attId);
        if (!a) continue;
        r.encoding = a->encoding;
        r.type = a->type;
        r.vendor = a->vendor;
        r.isGroup = namesGroup.at(i);
        if (r.isGroup) expanded.insert(r.attId);
        kept.append(r);
    }
    *rows = kept;
    return fetched;
}

bool RadiusUserStore::lookup(const QString& user, QList<RadiusAttributeRow>* rows)
{
    return guarded([&] {
        rows->clear();
        setText(m_s->nameBuf, user);
        if (m_s->logon) {
            m_s->logon->Execute();
            const bool found = m_s->logon->FetchNext();
            // Reading to the end ends the statement, so no read lock outlives it.
            while (found && m_s->logon->FetchNext()) {
            }
            if (!found) return false;
            readRows(m_s->userRows, rows);
            return true;
        }
        return readRows(m_s->userRows, rows) > 0;
    });
}
