/*
 * Converts between bytes and upper-case hexadecimal text. Encrypting, decrypting and recovering
 * plain attribute values is handed to a TStoredForm built from the password.
 */
#include "StoredForm.h"

#include "EConvertError.h"
#include "TStoredForm.h"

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
    // Two characters per byte, and a negative count gives the empty text. For example, bytes 0x0A
    // 0xFF give "0AFF".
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
    // Integer division drops an odd last digit: "ABC" gives the single byte 0xAB.
    const int count = int(text.size() / 2);
    QByteArray bytes(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        const int high = hexDigit(text[2 * i]);
        const int low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            throw EConvertError::notAnInteger(text.mid(2 * i, 2));
        // The high digit fills the upper nibble: "3F" gives 0x3F.
        bytes[i] = char((high << 4) | low);
    }
    return bytes;
}

QString EncryptAttributeValue(const QString& value, const QString& password)
{
    return TStoredForm(password).Encrypt(value);
}

QByteArray DecryptAttributeValue(const QString& stored, const QString& password)
{
    return TStoredForm(password).Decrypt(stored);
}

QString PlainAttributeValue(const QString& stored, const QString& password)
{
    return TStoredForm(password).Plain(stored);
}
