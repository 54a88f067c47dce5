#pragma once
// Re-encrypts every stored value of the password attributes (2, 3 and 76),
// first in the group rows (ATTGRPDT), then in the user rows (ATTUSEDB), from
// the old database encryption password to the new one, through positioned
// updates on the given connection.
//
// Both tables change in one transaction: a failure anywhere rolls every row
// back, so the stored values always agree with one password, the one still in
// the registry. A value that does not decipher under the old password to
// typed text ends the run the same way, before anything is lost.
#include <QString>

#include <exception>
#include <functional>

class THdbc;
class TStoredForm;
class TWholeTextStmt;

class TPasswordReencryptor {
public:
    // hdbc: the connection to the RADIUS database (the data module's Hdbc1).
    explicit TPasswordReencryptor(THdbc* hdbc);

    // Called after each row written (progress; the window repaints here).
    std::function<void()> OnRow;
    // Called when every row is written, just before the commit; what it
    // raises rolls everything back.
    std::function<void()> BeforeCommit;
    // Names the caller in the ODBC layer's messages.
    QString OwnerName = QStringLiteral("TNewPassFrm");

    // An empty old password means the values are plain text now; an empty new
    // one that they are to be stored as plain text. True when everything was
    // committed; false after a rollback, with ErrorText set.
    bool Run(const QString& oldPassword, const QString& newPassword);

    // Hexadecimal text, as a password sets it down; anything else is plain text
    // under any password.
    static bool InStoredForm(const QString& stored);
    // True when the value is in stored form and deciphers under the form's
    // password to text a person typed: the sign that it was stored under that
    // password. Always false for the empty password.
    static bool DeciphersToTypedText(TStoredForm& form, const QString& stored);

    // The driver's diagnostic of an ODBC failure, else the failure's own text.
    QString ErrorText() const { return m_error; }
    // Rows written by the last Run (also those rolled back).
    int RowsWritten() const { return m_rows; }

private:
    enum class Owner { Group, User };
    void reencryptTable(TWholeTextStmt& stmt, const char* sql, Owner owner, TStoredForm& from,
                        TStoredForm& to);
    QString describe(const std::exception& e) const;

    THdbc* m_hdbc;
    QString m_error;
    int m_rows = 0;
};
