#pragma once
// The attribute rows of a user (ATTUSEDB) or a group (ATTGRPDT) on the RADIUS
// connection: adding one with its order number, stored value and required
// flag, and the token key and options rows of a user. No window: the value
// entry is asked through a callback.
#include <QString>

#include <functional>
#include <optional>

class THdbc;

struct TAttributeOwner {
    bool group = false;
    QString logonName;  // a user
    int groupId = 0;    // a group

    static TAttributeOwner user(const QString& name) { return {false, name, 0}; }
    static TAttributeOwner ofGroup(int id) { return {true, QString(), id}; }
};

struct TAttributeInfo {
    QString name;
    QString type;
    int vendor = 0;
};

struct TTokenSettings {
    QString key;      // as stored, or deciphered when it looked encrypted
    int options = 0;  // low byte of the options row, 0 without one
};

class TAttributeRows {
public:
    // Longest text ATTValue and a logon name hold.
    static constexpr int MaxStoredLength = 255;

    TAttributeRows(THdbc* hdbc, const QString& encryptionPassword);

    // The dictionary entry, or none.
    std::optional<TAttributeInfo> Attribute(int attId);
    // The lowest order number the owner does not use yet for the attribute.
    int NextOrder(const TAttributeOwner& owner, int attId);
    // 1 for the encrypted attributes and the console's own vendor, else 0.
    static int RequiredFlag(int attId, int vendor);
    // The value as stored: encrypted for the password attributes. Raises
    // ERadiusError when the stored form would not fit ATTValue.
    QString StoredValue(int attId, const QString& value) const;
    // Longest password (in UTF-8 bytes) whose stored form fits ATTValue.
    int MaxPasswordBytes() const;
    // Raises ERadiusError for a password too long to store.
    void CheckPassword(const QString& value) const;

    // Adds one row. namedValue >= 0 is stored as its number; otherwise
    // askValue(type) gives the value, and an empty answer adds nothing.
    // Returns whether a row was added. Database failures raise ERadiusError.
    bool AddAttributeRow(const TAttributeOwner& owner, int attId, int namedValue,
                         const std::function<QString(const QString& type)>& askValue);

    // The key (76) and options (49) rows of a user, for the token initializer.
    TTokenSettings TokenSettings(const QString& logonName);
    // Stores the key encrypted and the options code, each row inserted or,
    // when it exists already (its insert fails), updated. Failures of an
    // update raise ERadiusError.
    void StoreTokenKey(const QString& logonName, const QString& key, int options);

    // Raises ERadiusError for a logon name that does not fit its column.
    static void CheckLogonName(const QString& name);

private:
    void exec(const QString& sql);
    // First column of the first row; no value when there is no row.
    std::optional<QString> firstValue(const QString& sql);

    THdbc* m_hdbc;
    QString m_password;
};
