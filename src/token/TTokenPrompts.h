#pragma once
// The texts a token shows during initialization, each exactly 8 bytes in the
// token's own single-byte character set, by display language (0 to 7).
#include <QByteArray>

enum class TPrompt { FirstKey, SecondKey, ThirdKey, Pin, Verify, CardAccepted, NewPin, UserId };

class TTokenPrompts {
public:
    static constexpr int kLanguages = 8;
    // Padded with blanks to 8 bytes; an unknown language gives English 1.
    static QByteArray PromptText(TPrompt prompt, int language);
    static QByteArray KeyPrompt(int keyNumber, int language);  // 1 to 3

    static QByteArray Blanks() { return QByteArray(8, ' '); }
    static QByteArray Locked() { return QByteArrayLiteral("Locked  "); }
    static QByteArray Options() { return QByteArrayLiteral("Options?"); }
    static QByteArray KeyCheck() { return QByteArrayLiteral("8888 "); }
};
