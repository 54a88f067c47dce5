#include "StoredForm.h"

#include "ECryptError.h"
#include "EConvertError.h"
#include "TBlowFish.h"

namespace {
int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}
} // namespace

QString BytesToHex(const quint8* bytes, int n)
{
    static const char digits[] = "0123456789ABCDEF";
    QString text(2 * qMax(n, 0), Qt::Uninitialized);
    QChar* out = text.data();
    for (int i = 0; i < n; ++i) {
        *out++ = QLatin1Char(digits[bytes[i] >> 4]);
        *out++ = QLatin1Char(digits[bytes[i] & 0x0F]);
    }
    return text;
}

QString BytesToHex(const QByteArray& bytes)
{
    return BytesToHex(reinterpret_cast<const quint8*>(bytes.constData()), int(bytes.size()));
}

QByteArray HexToBytes(const QString& text)
{
    const int count = int(text.size() / 2);
    QByteArray bytes(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        const int high = hexDigit(text[2 * i]);
        const int low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            throw EConvertError::notAnInteger(text.mid(2 * i, 2));
        bytes[i] = char((high << 4) | low);
    }
    return bytes;
}

QString EncryptAttributeValue(const QString& value, const QString& password)
{
    if (password.isEmpty())
        return value;
    const QByteArray bytes = value.toUtf8();
    // Bounded so that the stored form keeps its documented size.
    if (bytes.size() > MaxEncryptedValueLength)
        throw ECryptError(QStringLiteral("The value is too long to be encrypted: %1 bytes, at most %2.")
                              .arg(bytes.size())
                              .arg(MaxEncryptedValueLength));
    TBlowFish cipher;
    cipher.CipherMode = TCipherMode::ECBMode;
    cipher.setKey(password);
    cipher.InputType = TSourceType::SourceByteArray;
    cipher.InputArray = bytes;
    cipher.InputLength = quint16(bytes.size());
    cipher.Encipher(false);
    return BytesToHex(cipher.OutputArray);
}

QByteArray DecryptAttributeValue(const QString& stored, const QString& password)
{
    if (password.isEmpty())
        return stored.toUtf8();
    QByteArray bytes;
    try {
        bytes = HexToBytes(stored);
    } catch (const EConvertError&) {
        return stored.toUtf8();
    }
    TBlowFish cipher;
    cipher.CipherMode = TCipherMode::ECBMode;
    cipher.setKey(password);
    cipher.InputType = TSourceType::SourceByteArray;
    if (bytes.size() > TCrypto::DataBufferSize)
        throw ECryptError(QStringLiteral("The stored value of %1 characters is too long to be decrypted.")
                              .arg(stored.size()));
    cipher.InputArray = bytes;
    cipher.InputLength = quint16(bytes.size());
    cipher.Decipher(false);
    return cipher.OutputArray;
}

QString PlainAttributeValue(const QString& stored, const QString& password)
{
    const QByteArray bytes = DecryptAttributeValue(stored, password);
    const qsizetype end = bytes.indexOf('\0');
    return QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
}
