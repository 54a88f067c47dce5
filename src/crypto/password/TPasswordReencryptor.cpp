#include "TPasswordReencryptor.h"

#include "EConvertError.h"
#include "EReencryptError.h"
#include "RadiusSchema.h"
#include "StoredForm.h"
#include "TDbcTransaction.h"
#include "THdbc.h"
#include "TODBCError.h"
#include "TStoredForm.h"
#include "TWholeTextStmt.h"

#include <QStringDecoder>

#include <optional>

namespace {
// Columns of both statements: ATTID, owner, AttOrder, ATTValue.
constexpr int kAttIdCol = 1;
constexpr int kOwnerCol = 2;
constexpr int kOrderCol = 3;
constexpr int kValueCol = 4;

// Deciphered bytes up to the first zero are text a person typed: UTF-8
// without control characters.
bool typedText(const QByteArray& deciphered)
{
    const qsizetype end = deciphered.indexOf('\0');
    const QByteArray text = end < 0 ? deciphered : deciphered.left(end);
    for (const char c : text)
        if ((uchar(c) < 0x20 && c != '\t') || uchar(c) == 0x7F) return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    [[maybe_unused]] const QString s = utf8(text);
    return !utf8.hasError();
}
}  // namespace

TPasswordReencryptor::TPasswordReencryptor(THdbc* hdbc) : m_hdbc(hdbc) {}

bool TPasswordReencryptor::InStoredForm(const QString& stored)
{
    if (stored.isEmpty()) return false;
    try {
        HexToBytes(stored);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

bool TPasswordReencryptor::DeciphersToTypedText(TStoredForm& form, const QString& stored)
{
    return form.HasPassword() && InStoredForm(stored) && typedText(form.Decrypt(stored));
}

bool TPasswordReencryptor::Run(const QString& oldPassword, const QString& newPassword)
{
    m_error.clear();
    m_rows = 0;
    TStoredForm from(oldPassword);
    TStoredForm to(newPassword);
    TWholeTextStmt stmt;
    stmt.SetOwnerName(OwnerName);
    stmt.SetHdbc(m_hdbc);
    // Once, before the first allocation: the driver manager refuses them on a
    // prepared statement.
    stmt.SetExtendedFetch(true);
    stmt.SetConcurrencyType(SQL_CONCUR_LOCK);
    stmt.SetCursorType(SQL_CURSOR_DYNAMIC);
    std::optional<TDbcTransaction> transaction;
    try {
        transaction.emplace(m_hdbc, OwnerName);
        reencryptTable(stmt, RadiusSchema::GroupPasswordRows, Owner::Group, from, to);
        reencryptTable(stmt, RadiusSchema::UserPasswordRows, Owner::User, from, to);
        // No cursor stays open across the end of the transaction.
        stmt.Release();
        if (BeforeCommit) BeforeCommit();
        transaction->Commit();
        return true;
    } catch (const std::exception& e) {
        // Read while the failing handles still exist.
        m_error = describe(e);
    }
    try {
        stmt.Release();
    } catch (const std::exception&) {
    }
    if (transaction) transaction->Rollback();
    return false;
}

void TPasswordReencryptor::reencryptTable(TWholeTextStmt& stmt, const char* sql, Owner owner,
                                          TStoredForm& from, TStoredForm& to)
{
    stmt.ExecSQL(QString::fromLatin1(sql));
    const SQLULEN columnSize = stmt.ColumnSize(kValueCol);
    const auto where = [&] {
        return QStringLiteral("attribute %1 of %2 \"%3\" (order %4)")
            .arg(stmt.ColString(kAttIdCol), owner == Owner::Group ? "group" : "user",
                 stmt.ColString(kOwnerCol), stmt.ColString(kOrderCol));
    };
    while (stmt.FetchNext()) {
        bool whole = true;
        const QString stored = stmt.ColWholeText(kValueCol, &whole);
        // A NULL holds no password: it stays NULL rather than becoming the text "NULL".
        if (stored.isNull()) continue;
        if (!whole)
            throw EReencryptError(QStringLiteral("The stored value of %1 is longer than it can be read. "
                                                 "No stored password was changed.")
                                      .arg(where()));
        // The plain text as the users window shows it: deciphered up to the
        // first zero byte, and text that is not hexadecimal taken as it is.
        const QString plain = from.Plain(stored);
        // A value that deciphers to something no one typed was stored under
        // another password: re-encrypting it would lose it for good.
        if (from.HasPassword() && plain != stored && !DeciphersToTypedText(from, stored))
            throw EReencryptError(QStringLiteral("The stored value of %1 does not decipher under the old password. "
                                                 "No stored password was changed.")
                                      .arg(where()));
        const int newLength = to.HasPassword() ? TStoredForm::EncryptedLength(int(plain.toUtf8().size()))
                                               : int(plain.size());
        // Refused rather than cut: a shortened stored form deciphers to garbage.
        if (columnSize > 0 && SQLULEN(newLength) > columnSize)
            throw EReencryptError(QStringLiteral("The new stored value of %1 needs %2 characters, but the "
                                                 "column holds %3. No stored password was changed.")
                                      .arg(where())
                                      .arg(newLength)
                                      .arg(columnSize));
        const QString next = to.Encrypt(plain);
        for (int c : {kAttIdCol, kOwnerCol, kOrderCol}) stmt.ColRecord(c)->Indicators[0] = SQL_IGNORE;
        if (!stmt.PutWholeText(kValueCol, next))
            throw EReencryptError(QStringLiteral("The new stored value of %1 cannot be written. "
                                                 "No stored password was changed.")
                                      .arg(where()));
        stmt.UpdateRow(1);
        ++m_rows;
        if (OnRow) OnRow();
    }
    stmt.Close();
}

QString TPasswordReencryptor::describe(const std::exception& e) const
{
    TODBCError* err = m_hdbc ? m_hdbc->Error() : nullptr;
    if (err && err->GetErrorFor(e)) return err->ErrorMsg;
    return QString::fromStdString(e.what());
}
