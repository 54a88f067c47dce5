#pragma once

// The stored form of password attribute values: Blowfish in ECB mode keyed
// with the database encryption password, zero padding to whole blocks, written
// as upper-case hexadecimal. With no password a value is stored as given.
//
// Values and passwords are turned into bytes as UTF-8 (identical to their
// characters for ASCII text).

#include <QByteArray>
#include <QString>

// The longest value (in bytes) that is encrypted into the stored form.
constexpr int MaxEncryptedValueLength = 256;

// Each byte as two upper-case hexadecimal digits, high nibble first.
QString BytesToHex(const QByteArray& bytes);
QString BytesToHex(const quint8* bytes, int n);

// Reads the text two digits at a time (either case); an odd last digit is
// ignored. Throws EConvertError for a pair that is not hexadecimal.
QByteArray HexToBytes(const QString& text);

// The stored form of value under password: 16 digits for every started group
// of 8 bytes, the empty text for an empty value, the value itself for an empty
// password. Throws ECryptError for a value longer than
// MaxEncryptedValueLength bytes when a password is set.
QString EncryptAttributeValue(const QString& value, const QString& password);

// Every deciphered byte of a stored value, trailing zero padding included.
// Stored text that is not hexadecimal (written while no password was set),
// and any text under an empty password, comes back unchanged. A wrong
// password is not detected: the bytes come out as they are. Throws
// ECryptError for stored text beyond the cipher's buffer (over 8192 digits).
QByteArray DecryptAttributeValue(const QString& stored, const QString& password);

// The plain value as an edit field shows it: the deciphered bytes up to the
// first zero byte.
QString PlainAttributeValue(const QString& stored, const QString& password);
