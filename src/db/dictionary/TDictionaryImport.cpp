/*
 * Imports a parsed dictionary file into the RADIUS tables in two passes. A Plan first loads the
 * vendors, layouts, attributes and value names already stored. It then resolves the parser's
 * definitions against them and against one another, collecting new vendors, changed layouts, new
 * attributes and new values in lists, with one report line or one skip per definition. Run writes
 * those lists with up to four prepared statements inside one transaction, vendors first. On any
 * exception it rolls back and empties the added part of the report.
 */
#include "TDictionaryImport.h"

#include "RadiusSchema.h"
#include "TDbcTransaction.h"
#include "TDictionaryParser.h"
#include "THdbc.h"
#include "THstmt.h"
#include "TODBCError.h"
#include "VendorLayout.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringBuilder>

#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace {
// Columns are read by position in readDatabase: 1 ATTID, 2 name, 3 type, 4 vendor, 5 encoding.
const char kExistingAttributes[] = "SELECT ALL ATTID, ATTName, ATTType, ATTVendor, ATTEncoding FROM ATTDB";
const char kExistingValues[] = "SELECT ALL ATTID, ATTValues, ATTValueName FROM ATTVALUE";
const char kExistingLayouts[] = "SELECT ALL VendorID, VendorFormat FROM VENDOR";
const char kInsertVendor[] = "INSERT INTO VENDOR (VendorID, VendorName, VendorFormat) VALUES (?, ?, ?)";
const char kUpdateLayout[] = "UPDATE VENDOR SET VendorFormat = ? WHERE VendorID = ?";
const char kInsertAttribute[] =
    "INSERT INTO ATTDB (ATTID, ATTEncoding, ATTVendor, ATTName, ATTType) VALUES (?, ?, ?, ?, ?)";
const char kInsertValue[] = "INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (?, ?, ?, ?)";

// Each text buffer holds kMaxText bytes plus the terminating zero; fits() keeps every vendor,
// attribute and value name within that.
constexpr int kMaxText = 254;  // bytes a bound text parameter carries
// Attribute numbers and value numbers above this are skipped, because they are bound as signed
// 32-bit integers.
constexpr qint64 kMaxInteger = std::numeric_limits<qint32>::max();

// An attribute as the plan knows it: id is the ATTID, encoding the number from the file, stored in
// ATTEncoding.
struct Attr {
    int id;
    qint64 encoding;
    QString name;
    QString type;
};
struct NewAttr {
    Attr attr;
    int vendor;
};
struct NewVendor {
    int id;
    QString name;
    QString layout;
};
struct NewValue {
    int attId;
    qint64 encoding;
    qint64 number;
    QString name;
};

// Names compare without letter case, so "Acme" and "ACME" give one key. vendorAttrKey(9,
// "User-Name") gives "9|USER-NAME", so one name may exist once per vendor.
QString key(const QString& name) { return name.toUpper(); }
QString vendorAttrKey(int vendor, const QString& name) { return QString::number(vendor) + QLatin1Char('|') + key(name); }

// Text into a bound parameter buffer of kMaxText + 1 bytes.
void putText(char* buffer, const QString& text)
{
    // The copy relies on the caller: the text must take at most kMaxText bytes of UTF-8, which the
    // names in the plan lists were checked for by fits().
    const QByteArray b = text.toUtf8();
    std::memcpy(buffer, b.constData(), size_t(b.size()));
    buffer[b.size()] = '\0';
}

// The four public lists are what Run writes. The private tables mirror the database plus
// everything accepted so far, so a later definition in the same file sees an earlier one.
class Plan {
public:
    explicit Plan(TDictionaryImportReport& r) : report(r) {}

    void readDatabase(THstmt& st);
    void resolve(const TDictionaryParser& p);

    QList<NewVendor> vendors;
    QList<NewVendor> relaid;  // vendors already there whose layout the file gives otherwise
    QList<NewAttr> attrs;
    QList<NewValue> values;

private:
    // error false marks a line left out for a reason that is no fault of the file; ErrorCount does
    // not count it.
    void skip(const TDictSource& at, const QString& reason, bool error = true)
    {
        report.Skipped.append({at, reason, error});
    }
    // Example: 84 UTF-16 units make at most 252 bytes, which is within 254, so nothing is encoded;
    // a 100-unit name is encoded and its bytes are counted.
    bool fits(const TDictSource& at, const QString& text, const char* what)
    {
        // UTF-8 takes at most three bytes per UTF-16 unit: most names need no count.
        if (text.size() * 3 <= kMaxText || text.toUtf8().size() <= kMaxText) return true;
        skip(at, QStringLiteral("error: the %1 is longer than %2 bytes").arg(QLatin1String(what)).arg(kMaxText));
        return false;
    }
    void addVendor(const TDictVendorDef& v);
    void addAttribute(const TDictAttributeDef& a);
    void addValue(const TDictValueDef& v);
    const Attr* findAttribute(const QString& vendorName, const QString& name) const;

    TDictionaryImportReport& report;
    QMap<int, QString> vendorById;
    QHash<int, QString> layoutById;
    QHash<QString, int> vendorByName;  // upper-cased name
    QHash<QString, Attr> attrByKey;    // vendor|NAME
    // Updated for each attribute read or resolved, even one already present, so a value can fall
    // back to the most recent attribute of its name.
    QHash<QString, QString> lastKeyOfName;  // NAME -> the key of its latest definition
    QSet<QString> unsupportedNames;
    // (ATTID, value number) to name, from the database and from the values accepted so far;
    // duplicate values are found here.
    QHash<QPair<int, qint64>, QString> valueNames;
    // The highest ATTID seen; new attributes take maxId + 1 onward.
    int maxId = 0;
    // The attribute name and block of the previous VALUE line, with the attribute they resolved to
    // (null when none).
    QString m_lastValueAttribute, m_lastValueBlock;
    const Attr* m_lastValueAttr = nullptr;
};

// One statement serves four queries, each closed before the next. Layouts are trimmed so that
// blanks around a stored layout do not make it differ from the file's text in addVendor.
void Plan::readDatabase(THstmt& st)
{
    st.ExecSQL(QString::fromLatin1(RadiusSchema::VendorMenu));
    while (st.FetchNext()) {
        const int id = st.ColString(1).toInt();
        vendorById.insert(id, st.ColString(2));
        vendorByName.insert(key(st.ColString(2)), id);
    }
    st.Close();
    st.ExecSQL(QString::fromLatin1(kExistingLayouts));
    while (st.FetchNext()) layoutById.insert(st.ColString(1).toInt(), st.ColString(2).trimmed());
    st.Close();
    st.ExecSQL(QString::fromLatin1(kExistingAttributes));
    while (st.FetchNext()) {
        const int id = st.ColString(1).toInt();
        const Attr a{id, st.ColString(5).toLongLong(), st.ColString(2), st.ColString(3)};
        const QString k = vendorAttrKey(st.ColString(4).toInt(), a.name);
        attrByKey.insert(k, a);
        // When two stored attributes share a name, the one read last becomes the latest
        // definition.
        lastKeyOfName.insert(key(a.name), k);
        maxId = std::max(maxId, id);
    }
    st.Close();
    st.ExecSQL(QString::fromLatin1(kExistingValues));
    while (st.FetchNext())
        valueNames.insert({st.ColString(1).toInt(), st.ColString(2).toLongLong()}, st.ColString(3));
    st.Close();
}

// Attributes are resolved before values, so a VALUE line may come before the ATTRIBUTE it names.
void Plan::resolve(const TDictionaryParser& p)
{
    valueNames.reserve(valueNames.size() + p.Values.size());
    values.reserve(p.Values.size());
    report.Added.reserve(p.Vendors.size() + p.Attributes.size() + p.Values.size());
    // Vendors first, so that an attribute may name a vendor declared further on.
    for (const TDictVendorDef& v : p.Vendors) addVendor(v);
    for (const TDictAttributeDef& a : p.Attributes) addAttribute(a);
    for (const TDictValueDef& v : p.Values) addValue(v);
}

void Plan::addVendor(const TDictVendorDef& v)
{
    if (v.number > TDictionaryImport::MaxVendorId) {
        skip(v.at, QStringLiteral("error: vendor number %1 is above %2, the highest this database holds")
                       .arg(v.number)
                       .arg(TDictionaryImport::MaxVendorId));
        return;
    }
    const int id = int(v.number);
    const auto named = vendorByName.constFind(key(v.name));
    // The same name with the same number is allowed: declaring a vendor again is no clash.
    if (named != vendorByName.constEnd() && *named != id) {
        skip(v.at, QStringLiteral("error: the name %1 already belongs to vendor %2").arg(v.name).arg(*named));
        return;
    }
    if (!fits(v.at, v.name, "vendor name")) return;
    vendorByName.insert(key(v.name), id);
    // The report line mentions the layout only when it differs from the default one.
    const QString layoutNote = v.layout == QLatin1String(RadiusSchema::Vendor::DefaultFormat)
                                   ? QString()
                                   : QStringLiteral(" (format=%1)").arg(v.layout);
    // For a vendor already there, an equal layout counts as present. A different one is queued in
    // relaid for an UPDATE and replaces layoutById, so attributes resolved afterwards are checked
    // against the new layout.
    if (vendorById.contains(id)) {
        // A vendor imported before its layout was kept has the plain one.
        if (layoutById.value(id) == v.layout) {
            ++report.Present;
            return;
        }
        layoutById.insert(id, v.layout);
        relaid.append({id, v.name, v.layout});
        report.Added << QStringLiteral("Changed the layout of vendor %1 \"%2\" to format=%3").arg(id).arg(v.name, v.layout);
        return;
    }
    vendorById.insert(id, v.name);
    layoutById.insert(id, v.layout);
    vendors.append({id, v.name, v.layout});
    report.Added << QStringLiteral("Added vendor %1 \"%2\"%3").arg(id).arg(v.name, layoutNote);
    ++report.VendorsAdded;
}

void Plan::addAttribute(const TDictAttributeDef& a)
{
    // The name is remembered so that the attribute's values are skipped later without being
    // counted as errors.
    if (a.type.isEmpty()) {  // already reported by the parser
        unsupportedNames.insert(key(a.name));
        return;
    }
    // The field after the type is a vendor when a flags field follows it or
    // when it names a vendor; otherwise it holds flags, which this database
    // does not keep.
    QString vendorName = a.blockVendor;
    // Example: "ATTRIBUTE X 5 integer Acme" takes vendor Acme when Acme is known. "ATTRIBUTE X 5
    // integer has_tag" keeps the block vendor and drops the flags. With six fields, the fourth is
    // taken as a vendor even when unknown, and the lookup below then skips the line.
    if (a.fourthIsVendor || vendorByName.contains(key(a.fourth))) vendorName = a.fourth;
    int vendor = RadiusSchema::StandardVendor;
    if (!vendorName.isEmpty()) {
        const auto found = vendorByName.constFind(key(vendorName));
        if (found == vendorByName.constEnd()) {
            skip(a.at, QStringLiteral("error: unknown vendor \"%1\"").arg(vendorName));
            return;
        }
        vendor = *found;
    }
    if (a.number > kMaxInteger) {
        skip(a.at, QStringLiteral("error: attribute number %1 is too large").arg(a.number));
        return;
    }
    // Standard attributes get no layout check, and neither does a vendor whose stored layout does
    // not parse.
    if (vendor != RadiusSchema::StandardVendor) {
        const auto layout = VendorLayout::parse(layoutById.value(vendor));
        if (layout && !layout->holdsType(a.number)) {
            skip(a.at, QStringLiteral("error: attribute number %1 does not fit the %2-byte type field of vendor "
                                      "\"%3\" (format=%4)")
                           .arg(a.number)
                           .arg(layout->typeSize)
                           .arg(vendorName, layout->text()));
            return;
        }
    }
    if (!fits(a.at, a.name, "attribute name")) return;
    const QString k = vendorAttrKey(vendor, a.name);
    // Recorded before the present check, so an attribute already stored still becomes the latest
    // of its name for the values that follow.
    lastKeyOfName.insert(key(a.name), k);
    if (attrByKey.contains(k)) {
        ++report.Present;
        return;
    }
    // Tested after the present check, so a full identifier range still lets stored attributes
    // count as present. With maxId 32766 a new attribute gets 32767; with maxId 32767 it is
    // skipped.
    if (maxId >= TDictionaryImport::MaxAttId) {
        skip(a.at, QStringLiteral("error: no attribute identifier is left (the highest is %1)")
                       .arg(TDictionaryImport::MaxAttId));
        return;
    }
    const Attr added{++maxId, a.number, a.name, a.type};
    attrByKey.insert(k, added);
    attrs.append({added, vendor});
    // Built in one piece: thousands of these lines are made on every import.
    report.Added << (QLatin1String("Added attribute ") % QString::number(added.id) % QLatin1String(" \"") % a.name %
                     QLatin1String("\" (vendor ") % QString::number(vendor) % QLatin1String(", encoding ") %
                     QString::number(a.number) % QLatin1String(", ") % a.type % QLatin1Char(')'));
    ++report.AttributesAdded;
}

const Attr* Plan::findAttribute(const QString& vendorName, const QString& name) const
{
    // The attribute of the block's vendor (or a standard one outside a block),
    // else the latest definition of that name under any vendor.
    const int vendor = vendorName.isEmpty() ? RadiusSchema::StandardVendor : vendorByName.value(key(vendorName), -1);
    auto it = attrByKey.constFind(vendorAttrKey(vendor, name));
    if (it == attrByKey.constEnd()) it = attrByKey.constFind(lastKeyOfName.value(key(name)));
    return it == attrByKey.constEnd() ? nullptr : &*it;
}

void Plan::addValue(const TDictValueDef& v)
{
    // Values come in runs for one attribute: look it up once per run. No
    // attribute is added while values are resolved, so the entry stays put.
    if (v.attribute != m_lastValueAttribute || v.blockVendor != m_lastValueBlock) {
        m_lastValueAttribute = v.attribute;
        m_lastValueBlock = v.blockVendor;
        m_lastValueAttr = findAttribute(v.blockVendor, v.attribute);
    }
    const Attr* a = m_lastValueAttr;
    // A value of an attribute dropped for its type is left out without being an error; an unknown
    // attribute is an error.
    if (!a) {
        if (unsupportedNames.contains(key(v.attribute)))
            skip(v.at, QStringLiteral("its attribute %1 was skipped").arg(v.attribute), false);
        else
            skip(v.at, QStringLiteral("error: unknown attribute \"%1\"").arg(v.attribute));
        return;
    }
    // Type names compare without letter case. A value of a non-integer attribute is a skip, not an
    // error.
    if (a->type.compare(QLatin1String(RadiusSchema::AttType::Integer), Qt::CaseInsensitive) != 0) {
        skip(v.at, QStringLiteral("%1 is of type %2; only integer attributes have named values").arg(a->name, a->type),
             false);
        return;
    }
    if (v.number > kMaxInteger) {
        skip(v.at, QStringLiteral("error: value %1 is too large").arg(v.number));
        return;
    }
    if (!fits(v.at, v.name, "value name")) return;
    // A value is identified by ATTID and number. The same name again counts as present; a
    // different name is a non-error skip, and the stored name stays.
    const QPair<int, qint64> k{a->id, v.number};
    const auto named = valueNames.constFind(k);
    if (named != valueNames.constEnd()) {
        if (named->compare(v.name, Qt::CaseInsensitive) == 0)
            ++report.Present;
        else
            skip(v.at, QStringLiteral("value %1 of %2 is already named %3").arg(v.number).arg(a->name, *named), false);
        return;
    }
    valueNames.insert(k, v.name);
    // The row repeats the attribute's encoding, which ATTVALUE keeps in ATTEncoding.
    values.append({a->id, a->encoding, v.number, v.name});
    report.Added << (QLatin1String("Added value ") % QString::number(v.number) % QLatin1String(" \"") % v.name %
                     QLatin1String("\" of \"") % a->name % QLatin1Char('"'));
    ++report.ValuesAdded;
}
}  // namespace

bool TDictionaryImport::Run(const QString& path)
{
    // Reset so that a second Run does not add to the previous report.
    m_report = TDictionaryImportReport();
    TDictionaryParser parser;
    if (!parser.Read(path)) {
        m_report.Failure = parser.Failure;
        return false;
    }
    // Parser problems come first and the plan appends its own skips after them; both are merged by
    // sequence number further on.
    m_report.Skipped = parser.Problems;
    Plan plan(m_report);

    THstmt st;
    st.SetOwnerName(OwnerName);
    st.SetHdbc(m_hdbc);
    THstmt vendorIns, layoutUpd, attrIns, valueIns;
    // Optional, so the catch rolls back only a transaction that began. It is emplaced inside the
    // try, so a failing begin is reported like any other failure.
    std::optional<TDbcTransaction> transaction;
    try {
        transaction.emplace(m_hdbc, OwnerName);
        plan.readDatabase(st);
        plan.resolve(parser);
        // The sort is stable, so a parser problem and a plan skip on the same line keep their
        // order, with the parser's first.
        std::stable_sort(m_report.Skipped.begin(), m_report.Skipped.end(),
                         [](const TDictProblem& a, const TDictProblem& b) { return a.at.seq < b.at.seq; });

        // One buffer per parameter, bound once; each row only fills them.
        SQLSMALLINT id = 0, vendor = 0;
        SQLINTEGER encoding = 0, number = 0;
        // name, id, vendor and encoding are bound by more than one statement. Each loop refills
        // every buffer its statement binds before Execute, so values left by an earlier loop are
        // not sent.
        char name[kMaxText + 1] = {0};
        char type[kMaxText + 1] = {0};
        char layout[kMaxText + 1] = {0};
        for (THstmt* s : {&vendorIns, &layoutUpd, &attrIns, &valueIns}) {
            s->SetOwnerName(OwnerName);
            s->SetHdbc(m_hdbc);
        }
        // Only a non-empty list prepares its statement. Vendors are written first, then layouts,
        // then attributes, which may name a vendor added here, and last the values.
        if (!plan.vendors.isEmpty()) {
            vendorIns.SetSQL(QString::fromLatin1(kInsertVendor));
            vendorIns.Prepare();
            vendorIns.BindParamTyped(1, SQL_C_SSHORT, &vendor, SQL_SMALLINT);
            vendorIns.BindParamTyped(2, SQL_C_CHAR, name, SQL_VARCHAR);
            vendorIns.BindParamTyped(3, SQL_C_CHAR, layout, SQL_VARCHAR);
            for (const NewVendor& v : plan.vendors) {
                // Vendor numbers above MaxVendorId were skipped, so the narrowing cast keeps the
                // value.
                vendor = SQLSMALLINT(v.id);
                putText(name, v.name);
                putText(layout, v.layout);
                vendorIns.Execute();
            }
        }
        if (!plan.relaid.isEmpty()) {
            layoutUpd.SetSQL(QString::fromLatin1(kUpdateLayout));
            layoutUpd.Prepare();
            layoutUpd.BindParamTyped(1, SQL_C_CHAR, layout, SQL_VARCHAR);
            layoutUpd.BindParamTyped(2, SQL_C_SSHORT, &vendor, SQL_SMALLINT);
            for (const NewVendor& v : plan.relaid) {
                vendor = SQLSMALLINT(v.id);
                putText(layout, v.layout);
                layoutUpd.Execute();
            }
        }
        if (!plan.attrs.isEmpty()) {
            attrIns.SetSQL(QString::fromLatin1(kInsertAttribute));
            attrIns.Prepare();
            attrIns.BindParamTyped(1, SQL_C_SSHORT, &id, SQL_SMALLINT);
            attrIns.BindParamTyped(2, SQL_C_SLONG, &encoding, SQL_INTEGER);
            attrIns.BindParamTyped(3, SQL_C_SSHORT, &vendor, SQL_SMALLINT);
            attrIns.BindParamTyped(4, SQL_C_CHAR, name, SQL_VARCHAR);
            attrIns.BindParamTyped(5, SQL_C_CHAR, type, SQL_VARCHAR);
            for (const NewAttr& n : plan.attrs) {
                const Attr& a = n.attr;
                id = SQLSMALLINT(a.id);
                // Numbers above kMaxInteger were skipped and ParseNumber refuses negatives, so the
                // cast to a 32-bit integer keeps the value.
                encoding = SQLINTEGER(a.encoding);
                vendor = SQLSMALLINT(n.vendor);
                putText(name, a.name);
                putText(type, a.type);
                attrIns.Execute();
            }
        }
        if (!plan.values.isEmpty()) {
            valueIns.SetSQL(QString::fromLatin1(kInsertValue));
            valueIns.Prepare();
            valueIns.BindParamTyped(1, SQL_C_SSHORT, &id, SQL_SMALLINT);
            valueIns.BindParamTyped(2, SQL_C_SLONG, &encoding, SQL_INTEGER);
            valueIns.BindParamTyped(3, SQL_C_SLONG, &number, SQL_INTEGER);
            valueIns.BindParamTyped(4, SQL_C_CHAR, name, SQL_VARCHAR);
            for (const NewValue& v : plan.values) {
                id = SQLSMALLINT(v.attId);
                encoding = SQLINTEGER(v.encoding);
                number = SQLINTEGER(v.number);
                putText(name, v.name);
                valueIns.Execute();
            }
        }
        // Every handle is released before the commit.
        for (THstmt* s : {&st, &vendorIns, &layoutUpd, &attrIns, &valueIns}) s->Release();
        transaction->Commit();
    } catch (const std::exception& e) {
        // Read while the failing handles still exist.
        TODBCError* err = m_hdbc ? m_hdbc->Error() : nullptr;
        // The driver's diagnostic is used when the connection's error object matches this
        // exception; otherwise the exception's own text is used.
        m_report.Failure = err && err->GetErrorFor(e) ? err->ErrorMsg : QString::fromStdString(e.what());
        // Each release has its own try, so one failing release cannot stop the other handles or
        // the rollback.
        for (THstmt* s : {&st, &vendorIns, &layoutUpd, &attrIns, &valueIns}) {
            try {
                s->Release();
            } catch (const std::exception&) {
            }
        }
        if (transaction) transaction->Rollback();
        // Skipped and Present are kept, so the report still shows what was read; the added lines
        // and counts are cleared because nothing was written.
        m_report.Added.clear();
        m_report.VendorsAdded = m_report.AttributesAdded = m_report.ValuesAdded = 0;
        return false;
    }
    return true;
}
