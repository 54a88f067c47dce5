/*
 * Builds and stores attribute rows on the RADIUS connection, running each query through a
 * short-lived TRadiusCommand on m_hdbc. AddAttributeRow ties the pieces together: it looks up the
 * attribute, checks the owner's name, finds a free order number, gets the value, encrypts password
 * attributes with m_password and inserts the row. The token helpers read and write a user's key
 * row and options row.
 */
#include "TAttributeRows.h"

#include "ERadiusError.h"
#include "RadiusSchema.h"
#include "StoredForm.h"
#include "TRadiusCommand.h"
#include "TStoredForm.h"

namespace S = RadiusSchema;

TAttributeRows::TAttributeRows(THdbc* hdbc, const QString& encryptionPassword)
    : m_hdbc(hdbc), m_password(encryptionPassword)
{
}

void TAttributeRows::exec(const QString& sql) { TRadiusCommand(m_hdbc).Exec(sql); }

std::optional<QString> TAttributeRows::firstValue(const QString& sql) { return TRadiusCommand(m_hdbc).FirstValue(sql); }

std::optional<TAttributeInfo> TAttributeRows::Attribute(int attId)
{
    const QList<QStringList> rows = TRadiusCommand(m_hdbc).Rows(S::attributeSelect(attId), 1);
    // A row with fewer than three columns is no usable dictionary entry and is treated like no
    // row.
    if (rows.isEmpty() || rows.first().size() < 3) return std::nullopt;
    return TAttributeInfo{rows.first().at(0), rows.first().at(1), rows.first().at(2).toInt()};
}

int TAttributeRows::NextOrder(const TAttributeOwner& owner, int attId)
{
    // Probes 0, 1, 2 and so on in turn; with orders 0 and 2 in use, the first probe that finds no
    // row is 1, so gaps are reused.
    for (int n = 0;; ++n) {
        const QString probe = owner.group ? S::groupAttributeOrderProbe(owner.groupId, attId, n)
                                          : S::userAttributeOrderProbe(owner.logonName, attId, n);
        if (!firstValue(probe)) return n;
    }
}

int TAttributeRows::RequiredFlag(int attId, int vendor)
{
    return S::isEncryptedAttribute(attId) || vendor == S::ConsoleVendor ? 1 : 0;
}

int TAttributeRows::MaxPasswordBytes() const
{
    if (m_password.isEmpty()) return MaxStoredLength;
    // Starts at half the column width and shrinks until the encrypted form fits in 255 characters;
    // without a password nothing is encrypted and the whole column is usable.
    int n = MaxStoredLength / 2;
    while (TStoredForm::EncryptedLength(n) > MaxStoredLength) --n;
    return n;
}

void TAttributeRows::CheckPassword(const QString& value) const
{
    const int max = MaxPasswordBytes();
    // Counted in UTF-8 bytes, so an accented letter uses two of the allowed bytes.
    if (value.toUtf8().size() > max)
        throw ERadiusError(QStringLiteral("The password is too long: at most %1 characters can be stored.").arg(max));
}

QString TAttributeRows::StoredValue(int attId, const QString& value) const
{
    if (!S::isEncryptedAttribute(attId)) return value;
    CheckPassword(value);
    return EncryptAttributeValue(value, m_password);
}

void TAttributeRows::CheckLogonName(const QString& name)
{
    if (name.toUtf8().size() > MaxStoredLength)
        throw ERadiusError(
            QStringLiteral("The logon name is too long: at most %1 characters can be stored.").arg(MaxStoredLength));
}

bool TAttributeRows::AddAttributeRow(const TAttributeOwner& owner, int attId, int namedValue,
                                     const std::function<QString(const QString& type)>& askValue)
{
    const std::optional<TAttributeInfo> att = Attribute(attId);
    if (!att) return false;
    if (!owner.group) CheckLogonName(owner.logonName);
    const int order = NextOrder(owner, attId);
    // A named value of 0 is stored as "0"; only a negative one makes the callback ask.
    QString value = namedValue >= 0 ? QString::number(namedValue) : askValue(att->type);
    // Nothing has been written yet, so an empty answer leaves the database untouched.
    if (value.isEmpty()) return false;
    value = StoredValue(attId, value);
    const int required = RequiredFlag(attId, att->vendor);
    exec(owner.group ? S::groupAttributeInsert(owner.groupId, attId, value, order, required)
                     : S::userAttributeInsert(owner.logonName, attId, value, order, required));
    return true;
}

TTokenSettings TAttributeRows::TokenSettings(const QString& logonName)
{
    TTokenSettings t;
    t.key = firstValue(S::userAttributeValueSelect(logonName, S::TokenKeyAttribute)).value_or(QString());
    // Only the low byte counts: a stored 300 gives 44, and a missing or non-numeric row gives 0.
    t.options = firstValue(S::userAttributeValueSelect(logonName, S::TokenOptionsAttribute)).value_or(QString()).toInt() & 0xFF;
    // A key of 16 digits or more was stored encrypted.
    if (t.key.size() > 15 && !m_password.isEmpty()) {
        try {
            t.key = PlainAttributeValue(t.key, m_password);
        } catch (const std::exception&) {
            // Not hexadecimal after all: shown as read.
        }
    }
    return t;
}

void TAttributeRows::StoreTokenKey(const QString& logonName, const QString& key, int options)
{
    const QString encrypted = EncryptAttributeValue(key, m_password);
    const QString code = QString::number(options);
    // Each row on its own: a user may have a key row without an options row,
    // and an update of a missing row would store nothing.
    const QPair<int, QString> rows[] = {{S::TokenKeyAttribute, encrypted}, {S::TokenOptionsAttribute, code}};
    // The key row is written first, then the options row; a failure on the options row leaves the
    // key row already stored.
    for (const auto& row : rows) {
        try {
            exec(S::tokenRowInsert(logonName, row.first, row.second));
        } catch (const std::exception&) {
            // The row exists already: it takes the new value.
            exec(S::tokenRowUpdate(logonName, row.first, row.second));
        }
    }
}
