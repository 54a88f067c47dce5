#pragma once

#include <QObject>
#include <QString>
#include <array>

// Display formats of a token's response. The ordinal of the first eight is
// the token options code stored with a user; the last four belong to two
// other token models and show the plain hexadecimal text.
enum class TResultType : quint8 {
    FullHex,
    FullHexTele,
    FullDec,
    FullDecTele,
    ReducedHex,
    ReducedHexTele,
    ReducedDec,
    ReducedDecTele,
    OtherModelChallenge,
    OtherModelResponse,
    ThirdModelChallenge,
    ThirdModelResponse,
};

enum class TDesDirection { Encrypt, Decrypt };

using TDesBlock = std::array<quint8, 8>;

// The text a hardware token shows for a DES key: one block enciphered with
// single DES, part of it formatted as an 8-character response.
class TDescrypt : public QObject
{
public:
    explicit TDescrypt(QObject* parent = nullptr);

    TResultType ResultType = TResultType::FullHex;
    QString DESKey;      // 16 hexadecimal characters
    QString Challenge;   // at most 8 characters; used when ZeroBlock is off
    bool ZeroBlock = false;

    const QString& Result() const { return m_result; }
    const QString& NextChallenge() const { return m_nextChallenge; }

    // Throws EConvertError when DESKey holds fewer than 16 characters or a
    // pair that is not hexadecimal, ECryptError for a challenge that does not
    // fit one block.
    void Calculate();

    // The standard DES block function (bit 1 is the top bit of byte 0).
    static TDesBlock DesBlock(const TDesBlock& input, const TDesBlock& key, TDesDirection direction);

    // One of the 4 weak or 12 semi-weak DES keys, parity bits ignored.
    static bool IsWeakKey(const TDesBlock& key);

    // Formats the 8-digit hexadecimal text of a response for a display type.
    static QString FormatResult(const QString& hexText, TResultType type);

private:
    QString m_result;
    QString m_nextChallenge;
};
