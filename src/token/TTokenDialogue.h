#pragma once
// One initialization of a token through its reader: detection and wake-up,
// the option block, one to three DES keys each checked by the value the token
// shows, the user ID and the initial PIN; the key and options code are then
// handed on to be stored. No window: the initializer window supplies the
// settings and shows the status texts, keys and failures.
#include "TTokenRunSettings.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class T_QCCom32;
class TDescrypt;

class TTokenDialogue {
public:
    TTokenDialogue(T_QCCom32& port, TDescrypt& des) : m_port(port), m_des(des) {}

    // A parameter the run cannot start with: the text for the box, and where
    // the window puts the focus (the initial PIN, or a key field 1 to 3).
    struct ParameterProblem {
        QString text;
        int keyField = 0;  // 0: the initial PIN
    };
    // Nothing when the run may start; EConvertError for a list without a selection.
    static std::optional<ParameterProblem> CheckParameters(const TTokenRunSettings& s);

    // From detection to storing; FinishSession runs however it ends. Throws
    // EInitError, ECommError, EConvertError, ECryptError.
    void Run(TTokenRunSettings& s);

    void DetectToken();
    void SendOptions(const TTokenRunSettings& s);
    void SendKey(TTokenRunSettings& s, int n);
    void SendUserID(const TTokenRunSettings& s);
    void SendPIN(const TTokenRunSettings& s);
    void VerifyKeyCheck(const TTokenRunSettings& s, const QString& keyText, const QByteArray& reply);
    // A random key for field n, never a weak or semi-weak one.
    void GenerateRandomKey(TTokenRunSettings& s, int n);
    void FinishSession();
    // The window's Cancel: the reader abandons what it is doing.
    void Cancel();

    // 8 groups of three octal digits and 0B, then 0C: 33 bytes.
    static QByteArray OctalGroupEntry(const QByteArray& values);
    // One byte per digit, then 0C.
    static QByteArray DigitEntry(const QString& digits);
    // The 8 key bytes of a key text of 16 hexadecimal characters.
    static QByteArray KeyBytes(const QString& keyText);

    std::function<void(const QString& text)> Status;
    std::function<void(int n, const QString& key)> KeyGenerated;
    std::function<void(const QString& key, int optionsCode)> Store;

private:
    // Waits for a text within ms; ECommError when it does not come.
    void waitFor(const QByteArray& text, int ms);
    // Sends bytes, then waits for a text; the terminator is set first, so a
    // fast reply is not lost.
    void sendAndWaitFor(const QByteArray& bytes, const QByteArray& text, int ms);
    // Repeats reading what is waiting until something came, within the
    // response time in force; EInitError when nothing does.
    QByteArray waitForAnyReply();
    void send(const QByteArray& bytes);
    void status(const QString& text);

    T_QCCom32& m_port;
    TDescrypt& m_des;
};
