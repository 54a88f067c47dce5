/*
 * Keeps service entries in a map keyed by the lower-cased name and stores them as one JSON
 * document. The document holds a format name, a version, the manager's descriptor in base64 and an
 * array of entries. load rebuilds the map and gives each entry a fresh run-time id, as add does
 * for new entries. save writes everything through QSaveFile, so the old file stays until commit
 * succeeds.
 */
#include "ServiceDatabase.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace {
const QString FormatName = QStringLiteral("quillmarsh-svcmgr");
constexpr int FormatVersion = 1;
}  // namespace

ServiceDatabase::ServiceDatabase(const QString& file) : m_file(file) {}

bool ServiceDatabase::load(QString* error)
{
    // Both are cleared first, so a failed load leaves no mix of old and new entries, and a missing
    // file leaves an empty database.
    m_entries.clear();
    managerSecurity.clear();
    QFile f(m_file);
    if (!f.exists()) return true;
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read the service database %1: %2").arg(m_file, f.errorString());
        return false;
    }
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &perr);
    const QJsonObject root = doc.object();
    if (perr.error != QJsonParseError::NoError || !doc.isObject()
        || root.value(QStringLiteral("format")).toString() != FormatName) {
        *error = QStringLiteral("The service database %1 is damaged (not a service database file)").arg(m_file);
        return false;
    }
    if (root.value(QStringLiteral("version")).toInt() != FormatVersion) {
        *error = QStringLiteral("The service database %1 has an unknown version").arg(m_file);
        return false;
    }
    // A missing or non-string field decodes to an empty descriptor rather than failing the load.
    managerSecurity = QByteArray::fromBase64(root.value(QStringLiteral("managerSecurity")).toString().toLatin1());
    for (const QJsonValue& v : root.value(QStringLiteral("services")).toArray()) {
        ServiceEntry e;
        if (!ServiceEntry::fromJson(v.toObject(), &e)) {
            *error = QStringLiteral("The service database %1 is damaged (a service entry is incomplete)").arg(m_file);
            // One bad entry discards all entries read so far, so the caller never works from part
            // of the file.
            m_entries.clear();
            return false;
        }
        e.id = m_nextId++;
        // Two entries whose names differ only in case share one key; the later one replaces the
        // earlier.
        m_entries.insert(key(e.name), e);
    }
    return true;
}

bool ServiceDatabase::save(QString* error)
{
    QJsonArray services;
    for (const ServiceEntry& e : std::as_const(m_entries)) services.append(e.toJson());
    const QJsonObject root{{QStringLiteral("format"), FormatName},
                           {QStringLiteral("version"), FormatVersion},
                           {QStringLiteral("managerSecurity"), QString::fromLatin1(managerSecurity.toBase64())},
                           {QStringLiteral("services"), services}};
    QSaveFile f(m_file);
    if (!f.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("Cannot write the service database %1: %2").arg(m_file, f.errorString());
        return false;
    }
    // Owner-only read and write, since the file holds every service's descriptor and binary path.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    if (!f.commit()) {
        *error = QStringLiteral("Cannot write the service database %1: %2").arg(m_file, f.errorString());
        return false;
    }
    return true;
}

ServiceEntry* ServiceDatabase::find(const QString& name)
{
    auto it = m_entries.find(key(name));
    return it == m_entries.end() ? nullptr : &it.value();
}

ServiceEntry* ServiceDatabase::findByDisplayName(const QString& displayName)
{
    // A linear scan, case-insensitive like the name lookup; the first match in key order wins.
    for (ServiceEntry& e : m_entries)
        if (e.displayName.compare(displayName, Qt::CaseInsensitive) == 0) return &e;
    return nullptr;
}

ServiceEntry& ServiceDatabase::add(const ServiceEntry& entry)
{
    // insert replaces any entry with the same lower-cased name, and the entry always gets a new
    // id, so it counts as another service than any former holder of that name.
    ServiceEntry& e = *m_entries.insert(key(entry.name), entry);
    e.id = m_nextId++;
    return e;
}

void ServiceDatabase::remove(const QString& name) { m_entries.remove(key(name)); }

QList<ServiceEntry*> ServiceDatabase::all()
{
    QList<ServiceEntry*> out;
    for (ServiceEntry& e : m_entries) out << &e;
    return out;
}
