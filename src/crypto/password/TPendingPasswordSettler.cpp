/*
 * Settles a password left pending when a change committed its rows but the registry refused the
 * new password. Run reads the pending and stored passwords and returns at once when nothing is
 * pending. When the two are equal, it drops the pending value without reading any row. Otherwise
 * check scans the group rows and then the user rows, and records whether any plain text was found,
 * how many values are encrypted, and whether each of them deciphers under each password. When
 * exactly one password fits, it becomes the stored one. Every other case leaves both kept, and
 * each outcome is reported through addLine with a common prefix.
 */
#include "TPendingPasswordSettler.h"

#include "ERegistryError.h"
#include "RadiusSchema.h"
#include "TEncryptionPasswordStore.h"
#include "THdbc.h"
#include "TODBCError.h"
#include "TPasswordReencryptor.h"
#include "TStoredForm.h"
#include "TWholeTextStmt.h"

#include <optional>

namespace {
constexpr int kValueCol = 4;  // ATTValue in both row statements

// Prefixes each reported line; the messages name the passwords only as stored or pending and never
// give their values.
QString line(const QString& text) { return QStringLiteral("Encryption password: ") + text; }
}  // namespace

TPendingPasswordSettler::TPendingPasswordSettler(THdbc* hdbc) : m_hdbc(hdbc) {}

TPendingPasswordSettler::Outcome TPendingPasswordSettler::Run(const std::function<void(const QString&)>& addLine)
{
    std::optional<QString> pending;
    QString stored;
    try {
        pending = TEncryptionPasswordStore::Pending();
        // Nothing pending: Run returns before reading "Password" and reports nothing.
        if (!pending) return Outcome::NothingPending;
        stored = TEncryptionPasswordStore::Stored();
    } catch (const ERegistryError& e) {
        addLine(line(QStringLiteral("a pending password cannot be looked for (%1).").arg(e.message())));
        return Outcome::Failed;
    }

    // Returns false after reporting the registry's refusal. The which argument names the password
    // in the message as stored or pending and never gives its value.
    const auto settle = [&](const QString& password, const QString& which) {
        try {
            TEncryptionPasswordStore::Settle(password);
            return true;
        } catch (const ERegistryError& e) {
            addLine(line(QStringLiteral("the password rows are under the %1 password, but the registry did not "
                                        "take it (%2); the stored and the pending password are both kept.")
                             .arg(which, e.message())));
            return false;
        }
    };

    // The rows cannot tell two equal passwords apart, so this case settles to the stored password
    // with no database access.
    if (*pending == stored) {
        if (!settle(stored, QStringLiteral("stored"))) return Outcome::Failed;
        addLine(line(QStringLiteral("the pending password was the stored one and was dropped.")));
        return Outcome::SettledToStored;
    }

    Fit fit;
    try {
        // Any database failure during the scan leaves the registry untouched and reports Failed.
        fit = check(stored, *pending);
    } catch (const std::exception& e) {
        addLine(line(QStringLiteral("an unfinished change left a pending password, but the password rows cannot "
                                    "be read (%1); the stored and the pending password are both kept.")
                         .arg(describe(e))));
        return Outcome::Failed;
    }
    // A password fits when its own kind of value is there and every encrypted
    // value deciphers under it. The empty password deciphers nothing: it fits
    // when the rows hold plain text, which a change to any other password
    // never leaves behind.
    const auto fits = [&](const QString& password, bool deciphers) {
        // With stored "" and pending "x", and rows holding only the non-hexadecimal value "hello",
        // storedFits is true (plainText) and pendingFits is false (no encrypted row), so the
        // result settles to stored.
        return password.isEmpty() ? fit.plainText : fit.encrypted > 0 && deciphers;
    };
    const bool storedFits = fits(stored, fit.stored);
    const bool pendingFits = fits(*pending, fit.pending);
    // Both fitting or neither fitting is Undecided. The reason chosen tells the two apart from the
    // case with no encrypted row at all.
    if (storedFits == pendingFits) {
        const QString why =
            storedFits          ? QStringLiteral("the password rows fit both the stored and the pending password")
            : fit.encrypted > 0 ? QStringLiteral("the password rows fit neither the stored nor the pending password")
                                : QStringLiteral("no password row is encrypted, so the rows cannot tell which "
                                                 "password they are under");
        addLine(line(QStringLiteral("an unfinished change left a pending password, and %1. The stored and the "
                                    "pending password are both kept; either is taken as the old password at the "
                                    "next change.")
                         .arg(why)));
        return Outcome::Undecided;
    }
    if (pendingFits) {
        if (!settle(*pending, QStringLiteral("pending"))) return Outcome::Failed;
        addLine(line(QStringLiteral("the pending password of an unfinished change is now the stored password; "
                                    "the password rows are under it.")));
        return Outcome::SettledToPending;
    }
    if (!settle(stored, QStringLiteral("stored"))) return Outcome::Failed;
    addLine(line(QStringLiteral("the pending password of an unfinished change was dropped; the password rows "
                                "are under the stored password.")));
    return Outcome::SettledToStored;
}

TPendingPasswordSettler::Fit TPendingPasswordSettler::check(const QString& stored, const QString& pending)
{
    Fit fit;
    // Each password's form is built once and reused for every row of both tables.
    TStoredForm storedForm(stored);
    TStoredForm pendingForm(pending);
    TWholeTextStmt stmt;
    stmt.SetOwnerName(QStringLiteral("TPendingPasswordSettler"));
    stmt.SetHdbc(m_hdbc);
    // A single statement serves both queries, and it is closed after each table so the next
    // ExecSQL starts fresh.
    for (const char* sql : {RadiusSchema::GroupPasswordRows, RadiusSchema::UserPasswordRows}) {
        stmt.ExecSQL(QString::fromLatin1(sql));
        while (stmt.FetchNext()) {
            bool whole = true;
            const QString value = stmt.ColWholeText(kValueCol, &whole);
            // Such values say nothing about which password is in use.
            if (value.isEmpty()) continue;  // NULL or empty: the same under every password
            if (!whole) {
                // Unreadable whole, it can be under neither.
                ++fit.encrypted;
                // Counting the value as encrypted while making both flags false makes the
                // Undecided message say the rows fit neither, instead of saying none is encrypted.
                fit.stored = fit.pending = false;
                continue;
            }
            if (!TPasswordReencryptor::InStoredForm(value)) {
                fit.plainText = true;
                continue;
            }
            ++fit.encrypted;
            // Once a flag is false it stays false, and && skips the deciphering for that password
            // on every later row.
            fit.stored = fit.stored && TPasswordReencryptor::DeciphersToTypedText(storedForm, value);
            fit.pending = fit.pending && TPasswordReencryptor::DeciphersToTypedText(pendingForm, value);
        }
        stmt.Close();
    }
    // The statement is released only after both tables are read, so it stays allocated until the
    // scan is done.
    stmt.Release();
    return fit;
}

QString TPendingPasswordSettler::describe(const std::exception& e) const
{
    TODBCError* err = m_hdbc ? m_hdbc->Error() : nullptr;
    // The connection's ODBC diagnostic is used when it matches this exception; otherwise the
    // exception's own text is.
    if (err && err->GetErrorFor(e)) return err->ErrorMsg;
    return QString::fromStdString(e.what());
}
