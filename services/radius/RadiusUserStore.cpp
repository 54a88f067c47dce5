#include "RadiusUserStore.h"

#include "RadiusSchema.h"
#include "SqlText.h"
#include "THdbc.h"
#include "THenv.h"
#include "THstmt.h"
#include "TODBCError.h"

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
    THstmt* groupRows = nullptr;
    char nameBuf[TextSize] = {};
    SQLSMALLINT groupId = 0;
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
    const QString col = SqlText::identifier(m_settings.nameCol);
    const QString table = SqlText::identifier(m_settings.nameTable);
    const QString rowColumns = QStringLiteral(
        "U.ATTID, U.ATTValue, U.ATTRequired, A.ATTEncoding, A.ATTType, A.ATTVendor, G.GroupID, A.ATTID");
    if (names == &d.radius) {
        // One round trip: the logon name and its rows (none: a user without attributes).
        d.userRows = prepare(&d.radius,
                             QStringLiteral("SELECT %1 FROM %2 L LEFT JOIN ATTUSEDB U ON U.LOGONNAME = L.%3 "
                                            "LEFT JOIN ATTDB A ON U.ATTID = A.ATTID "
                                            "LEFT JOIN ATTGRP G ON G.GroupID = U.ATTID "
                                            "WHERE L.%3 = ? ORDER BY U.ATTID, U.AttOrder")
                                 .arg(rowColumns, table, col));
    } else {
        d.logon = prepare(names, QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(col, table));
        d.logon->BindParam(1, SQL_C_CHAR, d.nameBuf, SQL_VARCHAR, TextSize - 1, 0);
        d.userRows = prepare(&d.radius, QStringLiteral("SELECT %1 FROM ATTUSEDB U INNER JOIN ATTDB A ON U.ATTID = A.ATTID "
                                                       "LEFT JOIN ATTGRP G ON G.GroupID = U.ATTID "
                                                       "WHERE U.LOGONNAME = ? ORDER BY U.ATTID, U.AttOrder")
                                            .arg(rowColumns));
    }
    d.userRows->BindParam(1, SQL_C_CHAR, d.nameBuf, SQL_VARCHAR, TextSize - 1, 0);
    d.groupRows = prepare(&d.radius, QStringLiteral(
        "SELECT G.ATTID, G.ATTValue, G.ATTRequired, A.ATTEncoding, A.ATTType, A.ATTVendor, NULL, A.ATTID "
        "FROM ATTGRPDT G INNER JOIN ATTDB A ON G.ATTID = A.ATTID "
        "WHERE G.GroupID = ? ORDER BY G.ATTID, G.AttOrder"));
    d.groupRows->BindParamTyped(1, SQL_C_SSHORT, &d.groupId, SQL_SMALLINT);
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

int RadiusUserStore::readRows(THstmt* stmt, QList<RadiusAttributeRow>* rows, int group)
{
    stmt->Execute();
    int fetched = 0;
    while (stmt->FetchNext()) {
        ++fetched;
        // The logon name without rows, or a row whose attribute is not in the dictionary.
        if (stmt->ColIsNull(1) || stmt->ColIsNull(8)) continue;
        RadiusAttributeRow r;
        r.attId = stmt->ColString(1).toInt();
        r.value = stmt->ColIsNull(2) ? QString() : stmt->ColString(2);
        r.required = stmt->ColString(3).toInt() == 1;
        r.encoding = stmt->ColString(4).toInt();
        r.type = stmt->ColString(5).trimmed();
        r.vendor = stmt->ColString(6).toInt();
        r.isGroup = group < 0 && !stmt->ColIsNull(7);
        r.fromGroup = group;
        rows->append(r);
    }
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
            readRows(m_s->userRows, rows, -1);
        } else if (readRows(m_s->userRows, rows, -1) == 0) {
            return false;
        }
        const QList<RadiusAttributeRow> own = *rows;
        for (const RadiusAttributeRow& r : own) {
            if (!r.isGroup) continue;
            m_s->groupId = SQLSMALLINT(r.attId);
            readRows(m_s->groupRows, rows, r.attId);
        }
        return true;
    });
}
