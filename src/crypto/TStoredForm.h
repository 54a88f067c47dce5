#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class TBlowFish;

// The stored form of password attribute values under one password, for many
// values: the key schedule runs once, on first use, instead of once per value.
// Gives exactly what EncryptAttributeValue, DecryptAttributeValue and
// PlainAttributeValue give for the same password.
class TStoredForm
{
public:
    explicit TStoredForm(const QString& password);
    ~TStoredForm();
    TStoredForm(const TStoredForm&) = delete;
    TStoredForm& operator=(const TStoredForm&) = delete;

    // False for the empty password, under which values are kept as given.
    bool HasPassword() const { return m_cipher != nullptr; }

    QString Encrypt(const QString& value);
    QByteArray Decrypt(const QString& stored);
    QString Plain(const QString& stored);

    // Hexadecimal digits of the stored form of a value of byteCount UTF-8
    // bytes under a password.
    static int EncryptedLength(int byteCount) { return 2 * ((byteCount + 7) / 8) * 8; }

private:
    QByteArray run(const QByteArray& input, bool encrypt);

    std::unique_ptr<TBlowFish> m_cipher;  // keyed with the password; none for the empty one
    bool m_keyed = false;
};
