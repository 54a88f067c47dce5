/*
 * Changes the RADIUS dictionary tables on the connection given to the editor. Single inserts and
 * updates go through runOne on a statement of their own. Deletions go through runAll, which runs
 * them in one transaction and commits. On any failure runAll releases the statement, rolls back
 * and raises EDictionaryError with the driver's diagnostic when one can be read. The vendor and
 * attribute lists are each read on a new statement.
 */
#include "TDictionaryEditor.h"

#include "EDictionaryError.h"
#include "RadiusSchema.h"
#include "TDbcTransaction.h"
#include "THdbc.h"
#include "THstmt.h"
#include "TODBCError.h"

#include <algorithm>
#include <optional>

namespace RS = RadiusSchema;

int TDictionaryEditor::NextAttributeId()
{
    // The highest, not merely the last row read: without an order the last
    // row need not hold the highest identifier, and its successor may be taken.
    THstmt st;
    st.SetOwnerName(OwnerName);
    st.SetHdbc(m_hdbc);
    st.ExecSQL(QString::fromLatin1(RS::AttributeIdsOrdered));
    int highest = 0;
    while (st.FetchNext()) highest = std::max(highest, st.ColString(1).toInt());
    return highest + 1;
}

int TDictionaryEditor::AddAttribute(const QString& name, int encoding)
{
    const int id = NextAttributeId();
    runOne(RS::attributeInsert(id, encoding, name));
    // The identifier is returned so that the caller can refer to the new attribute.
    return id;
}

void TDictionaryEditor::DeleteAttribute(int attId)
{
    // A group's identifier is its attribute's, so the group goes with it; the
    // group rows that use the attribute go too, rather than linger unseen.
    runAll({RS::userRowsOfAttributeDelete(attId), RS::groupRowsOfGroupDelete(attId), RS::groupDelete(attId),
            RS::groupRowsOfAttributeDelete(attId), RS::attributeDelete(attId), RS::valuesOfAttributeDelete(attId)});
}

void TDictionaryEditor::ChangeVendor(int attId, int vendorId) { runOne(RS::attributeVendorUpdate(vendorId, attId)); }

void TDictionaryEditor::AddValue(int attId, int attEncoding, int value, const QString& name)
{
    runOne(RS::valueInsert(attId, attEncoding, value, name));
}

void TDictionaryEditor::DeleteValue(int attId, int value) { runAll({RS::valueDelete(attId, value)}); }

void TDictionaryEditor::AddVendor(int vendorId, const QString& name) { runOne(RS::vendorInsert(vendorId, name)); }

QString TDictionaryEditor::StandardVendorRefusal()
{
    return QStringLiteral("The vendor \"Standard RADIUS\" (0) cannot be deleted: the standard attributes and "
                          "the NAS clients depend on it.");
}

void TDictionaryEditor::DeleteVendor(int vendorId)
{
    // Checked before any statement runs, so refusing the standard vendor changes nothing.
    if (vendorId == RS::StandardVendor) throw EDictionaryError(StandardVendorRefusal());
    QList<QString> statements{RS::vendorDelete(vendorId), RS::nasVendorReset(vendorId)};
    // The vendor's attributes are read before anything is deleted, so that their user, value and
    // group rows can be removed; the attributes themselves go last.
    for (int a : attributesOfVendor(vendorId))
        statements << RS::userRowsOfAttributeDelete(a) << RS::valuesOfAttributeDelete(a)
                   << RS::groupRowsOfAttributeDelete(a);
    statements << RS::attributesOfVendorDelete(vendorId);
    runAll(statements);
}

QList<int> TDictionaryEditor::attributesOfVendor(int vendorId)
{
    THstmt st;
    st.SetOwnerName(OwnerName);
    st.SetHdbc(m_hdbc);
    st.ExecSQL(RS::attributesOfVendorSelect(vendorId));
    QList<int> ids;
    while (st.FetchNext()) ids << st.ColString(1).toInt();
    return ids;
}

QList<QPair<int, QString>> TDictionaryEditor::Vendors()
{
    THstmt st;
    st.SetOwnerName(OwnerName);
    st.SetHdbc(m_hdbc);
    st.ExecSQL(QString::fromLatin1(RS::VendorMenu));
    QList<QPair<int, QString>> vendors;
    while (st.FetchNext()) vendors.append({st.ColString(1).toInt(), st.ColString(2)});
    return vendors;
}

void TDictionaryEditor::runOne(const QString& sql)
{
    THstmt st;
    st.SetOwnerName(OwnerName);
    st.SetHdbc(m_hdbc);
    st.ExecSQL(sql);
}

void TDictionaryEditor::runAll(const QList<QString>& statements)
{
    THstmt st;
    st.SetOwnerName(OwnerName);
    st.SetHdbc(m_hdbc);
    std::optional<TDbcTransaction> transaction;
    QString failure;
    try {
        // Begun inside the try, so a failure to begin is also raised as EDictionaryError; the
        // optional then stays empty and no rollback is tried.
        transaction.emplace(m_hdbc, OwnerName);
        for (const QString& sql : statements) st.ExecSQL(sql);
        st.Release();
        transaction->Commit();
        return;
    } catch (const std::exception& e) {
        // Read while the failing handles still exist.
        TODBCError* err = m_hdbc ? m_hdbc->Error() : nullptr;
        // When GetErrorFor finds no driver diagnostic for e, or there is no connection, the
        // exception's own text is used.
        failure = err && err->GetErrorFor(e) ? err->ErrorMsg : QString::fromStdString(e.what());
    }
    try {
        // Releasing the failed statement may throw as well; that is ignored so the rollback still
        // runs.
        st.Release();
    } catch (const std::exception&) {
    }
    // A rollback is only tried when the transaction was begun.
    if (transaction) transaction->Rollback();
    throw EDictionaryError(failure);
}
