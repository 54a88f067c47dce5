/*
 * Stores attribute values encrypted under one password using a single Blowfish component in ECB
 * mode. Encrypt gives the hexadecimal text of the enciphered UTF-8 bytes. Decrypt reverses that,
 * and Plain also cuts the result at the first zero byte. run passes m_keyed, so the key schedule
 * runs only on the first call. An empty password creates no cipher, and values then pass through
 * unchanged.
 */
#include "TStoredForm.h"

#include "EConvertError.h"
#include "ECryptError.h"
#include "StoredForm.h"
#include "TBlowFish.h"

TStoredForm::TStoredForm(const QString& password)
{
    if (password.isEmpty())
        return;
    m_cipher = std::make_unique<TBlowFish>();
    m_cipher->CipherMode = TCipherMode::ECBMode;
    m_cipher->InputType = TSourceType::SourceByteArray;
    m_cipher->setKey(password);
}

TStoredForm::~TStoredForm() = default;

QByteArray TStoredForm::run(const QByteArray& input, bool encrypt)
{
    m_cipher->InputArray = input;
    // The size fits in 16 bits here because Encrypt and Decrypt bound their inputs first.
    m_cipher->InputLength = quint16(input.size());
    // The schedule depends on the key alone, so later values reuse it.
    if (encrypt)
        m_cipher->Encipher(m_keyed);
    else
        m_cipher->Decipher(m_keyed);
    // This is set only after the call returns, so if a call throws first, the next call runs the
    // schedule again.
    m_keyed = true;
    return m_cipher->OutputArray;
}

QString TStoredForm::Encrypt(const QString& value)
{
    if (!m_cipher)
        return value;
    const QByteArray bytes = value.toUtf8();
    // Bounded so that the stored form keeps its documented size.
    if (bytes.size() > MaxEncryptedValueLength)
        throw ECryptError(QStringLiteral("The value is too long to be encrypted: %1 bytes, at most %2.")
                              .arg(bytes.size())
                              .arg(MaxEncryptedValueLength));
    return BytesToHex(run(bytes, true));
}

QByteArray TStoredForm::Decrypt(const QString& stored)
{
    if (!m_cipher)
        return stored.toUtf8();
    QByteArray bytes;
    try {
        bytes = HexToBytes(stored);
    } catch (const EConvertError&) {
        // Text that is not hexadecimal is returned as its own bytes.
        return stored.toUtf8();
    }
    if (bytes.size() > TBlowFish::DataBufferSize)
        throw ECryptError(QStringLiteral("The stored value of %1 characters is too long to be decrypted.")
                              .arg(stored.size()));
    return run(bytes, false);
}

QString TStoredForm::Plain(const QString& stored)
{
    const QByteArray bytes = Decrypt(stored);
    // ECB pads to whole blocks with zero bytes, and those are dropped here. A 5-byte value comes
    // back as 8 bytes and loses the last 3.
    const qsizetype end = bytes.indexOf('\0');
    return QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
}
