#pragma once
// A security identifier in its binary form: revision (1), sub-authority count,
// a 6-byte big-endian identifier authority, then the sub-authorities as
// little-endian 32-bit numbers. Its length is 8 + 4 * count bytes.
//
// Accounts of this machine map to identifiers under authority 22:
// S-1-22-1-<uid> for a user, S-1-22-2-<gid> for a group.
#include <QByteArray>
#include <QString>
#include <QVector>

class Sid {
public:
    static constexpr quint8 Revision = 1;
    static constexpr int MaxSubAuthorities = 15;
    static constexpr quint32 HeaderLength = 8;

    static constexpr quint64 WorldAuthority = 1;
    static constexpr quint64 NtAuthority = 5;
    static constexpr quint64 UnixAuthority = 22;
    static constexpr quint32 BuiltinDomainRid = 32;
    static constexpr quint32 AdministratorsRid = 544;
    static constexpr quint32 UnixUserRid = 1;
    static constexpr quint32 UnixGroupRid = 2;

    // Bytes an identifier with count sub-authorities needs.
    static quint32 lengthRequired(quint8 subAuthorityCount);

    Sid() = default;                           // no identifier (not valid)
    explicit Sid(const QByteArray& bytes);     // taken as given; see isValid()

    // Writes revision, count and authority, all sub-authorities 0. Fails with
    // 87 for more than 15 sub-authorities or an authority beyond 48 bits.
    bool initialize(quint64 authority, quint8 subAuthorityCount);
    // Fails with 87 when index is not below the count.
    bool setSubAuthority(int index, quint32 value);

    static Sid make(quint64 authority, const QVector<quint32>& subAuthorities);
    // "S-1-5-32-544"; an identifier that is not valid when the text is not one.
    static Sid fromString(const QString& text);

    static Sid everyone();         // S-1-1-0
    static Sid administrators();   // S-1-5-32-544
    static Sid forUser(quint32 uid);
    static Sid forGroup(quint32 gid);
    bool isUser(quint32* uid = nullptr) const;
    bool isGroup(quint32* gid = nullptr) const;

    // Revision 1, at most 15 sub-authorities, all bytes present. An invalid
    // identifier sets the last error to 1337.
    bool isValid() const;
    // The length its header declares (0 when the header itself is missing).
    quint32 length() const;
    quint8 subAuthorityCount() const;
    quint64 authority() const;
    quint32 subAuthority(int index) const;  // 0 when out of range

    QByteArray bytes() const;  // exactly length() bytes (all there is if shorter)
    QString toString() const;  // "" when not valid

    // Equal when both are valid and have the same bytes.
    bool operator==(const Sid& other) const;
    bool operator!=(const Sid& other) const { return !(*this == other); }

private:
    QByteArray m_bytes;
};
