/*
 * Runs the serial dialogue that programs a token. Run detects the token and wakes it, then sends
 * the options block, each key and its check, the user ID if required and the initial PIN, and
 * always ends the session, even when a step throws. Most steps hand the port a text to wait for
 * and a time limit before reading. The Status, KeyGenerated and Store callbacks report progress,
 * new keys and the final result.
 */
#include "TTokenDialogue.h"

#include "Clock.h"
#include "EConvertError.h"
#include "EInitError.h"
#include "RandomTokenKey.h"
#include "TDescrypt.h"
#include "TTokenPrompts.h"
#include "T_QCCom32.h"

#include <QCoreApplication>

namespace {
constexpr char kPresencePoll = 0x02;
constexpr char kWakeUp = 0x60;
constexpr char kWakeUpSecond = 0x61;
constexpr char kLastWakeUp = 0x64;
constexpr char kEndOfEntry = 0x0C;
constexpr char kEndOfGroup = 0x0B;
constexpr char kEndOfRun = 0x08;
constexpr char kCancel = 0x10;
const QByteArray kAccessSequence = QByteArray::fromHex("289064642697");

constexpr int kDetectMs = 8000;
constexpr int kPromptMs = 2000;
constexpr int kKeyMs = 20000;
constexpr int kWakeUpPauseMs = 1000;
constexpr int kKeyPauseMs = 1000;
// Between presence polls and between looks for a reply: a real line needs
// a few milliseconds per byte anyway, and polls flooding the reader would
// come back as stale answers to the wake-up steps.
constexpr int kPollGapMs = 20;
constexpr int kKeyCheckBytes = 8;
}  // namespace

std::optional<TTokenDialogue::ParameterProblem> TTokenDialogue::CheckParameters(const TTokenRunSettings& s)
{
    // Problems are returned with the index of the offending field: 0 for the PIN, 1 to 3 for a
    // key.
    if (s.InitialPin.size() < s.MinimumPinLength()) return ParameterProblem{QStringLiteral("Initial PIN is Invalid"), 0};
    // Keys are generated during the run, so nothing typed needs checking.
    if (s.RandomKeys) return std::nullopt;
    const int keys = s.KeyCount();
    // At most the first three keys are checked, whatever KeyCount says.
    for (int n = 1; n <= keys && n <= 3; ++n) {
        const QString& key = s.Keys[n - 1];
        if (key.size() < 16)
            return ParameterProblem{
                QStringLiteral("DES Key -%1- too short, Must be 16 Hexadecimal characters").arg(n), n};
        if (!s.WeakKeys) continue;
        TDesBlock bytes{};
        // Reads the first 16 characters as hex and throws EConvertError if they are not hex.
        const QByteArray raw = KeyBytes(key);
        std::copy(raw.begin(), raw.end(), bytes.begin());
        if (TDescrypt::IsWeakKey(bytes))
            return ParameterProblem{
                QStringLiteral("DES Key -%1- is a weak DES key, Must be changed or Stop On Weak Keys turned off").arg(n), n};
    }
    return std::nullopt;
}

// Takes the settings by non-const reference because random keys are written back into s.Keys.
void TTokenDialogue::Run(TTokenRunSettings& s)
{
    status(QStringLiteral(" Please Insert Card..."));
    // Every run ends the reader's session, however it ends.
    struct Finish {
        TTokenDialogue& d;
        ~Finish() { d.FinishSession(); }
    } finish{*this};
    DetectToken();
    status(QStringLiteral(" Sending Options..."));
    SendOptions(s);
    status(QStringLiteral(" Sending Keys..."));
    const int keys = s.KeyCount();
    for (int n = 1; n <= keys; ++n) SendKey(s, n);
    status(QStringLiteral(" Sending ID..."));
    SendUserID(s);
    status(QStringLiteral(" Sending PIN..."));
    SendPIN(s);
    status(QStringLiteral(" Done, please remove card.  If Random Keys were used please note new Key."));
    // With random keys, Keys[0] is the key generated during the run, not the one typed.
    if (Store) Store(s.Keys[0], s.OptionsCode());
    status(QStringLiteral(" Done, Key and Token options stored in Users database"));
}

void TTokenDialogue::DetectToken()
{
    // Cleared so that this read is not held up waiting for any text; it takes whatever arrives
    // after the purge.
    m_port.EndOfResponse.clear();
    m_port.setResponseTime(kDetectMs);
    m_port.Purge();
    QByteArray text;
    m_port.Read(text);

    Clock& clock = Clock::instance();
    const qint64 deadline = clock.nowMs() + kDetectMs;
    for (;;) {
        send(QByteArray(1, kPresencePoll));
        m_port.Read(text);
        const char first = text.isEmpty() ? '\0' : text.at(0);
        // Polling stops on a reply whose first byte has bit 0 set, or once the 8000 ms deadline
        // passes. An empty reply counts as '\0' and keeps the loop going.
        if ((first & 1) || clock.nowMs() > deadline) break;
        clock.sleep(kPollGapMs);
    }
    if (clock.nowMs() > deadline) throw EInitError(QStringLiteral("Timed Out looking for Token, or wrong Comm Port"));
    status(QStringLiteral(" Initializing Token..."));

    m_port.Purge();
    clock.sleep(kWakeUpPauseMs);
    send(QByteArray(1, kWakeUp));
    // Each wait for a reply is bounded by the response time still in force, 8000 ms from the
    // setting at the top.
    waitForAnyReply();

    m_port.Purge();
    send(QByteArray(1, kWakeUpSecond));
    waitForAnyReply();

    m_port.Purge();
    clock.sleep(kWakeUpPauseMs);
    send(QByteArray(1, kWakeUp));
    waitForAnyReply();

    m_port.Purge();
    m_port.SetRTS(false);
    // Waits for the prompt text, at most 2000 ms.
    waitFor(TTokenPrompts::Blanks(), kPromptMs);

    m_port.Purge();
    sendAndWaitFor(kAccessSequence, TTokenPrompts::Locked(), kPromptMs);

    m_port.SetRTS(true);
    m_port.Purge();
    send(QByteArray(1, kLastWakeUp));
    waitForAnyReply();
    m_port.SetRTS(false);
}

void TTokenDialogue::SendOptions(const TTokenRunSettings& s)
{
    const QByteArray block = s.OptionBlock();
    sendAndWaitFor(QByteArray(1, kEndOfEntry), TTokenPrompts::Options(), kPromptMs);
    m_port.Purge();
    send(block);
}

void TTokenDialogue::SendKey(TTokenRunSettings& s, int n)
{
    if (s.RandomKeys) GenerateRandomKey(s, n);
    // Only the first 16 characters (8 key bytes) are sent and checked.
    const QString keyText = s.Keys[n - 1].left(16);
    waitFor(TTokenPrompts::KeyPrompt(n, s.LanguageNumber()), kKeyMs);
    m_port.Purge();
    send(OctalGroupEntry(KeyBytes(keyText)));
    Clock::instance().sleep(kKeyPauseMs);
    waitFor(TTokenPrompts::KeyCheck(), kKeyMs);

    // The check value follows "8888 " unterminated: wait for its 8 bytes,
    // bounded by the response time in force; fewer never match.
    m_port.EndOfResponse.clear();
    Clock& clock = Clock::instance();
    // With the 20000 ms set by the key-check wait above, the bytes have up to 20 s to arrive.
    const qint64 deadline = clock.nowMs() + m_port.ResponseTime();
    while (m_port.InCount() < kKeyCheckBytes && clock.nowMs() < deadline) clock.sleep(kPollGapMs);
    QByteArray reply;
    m_port.Read(reply);
    // The entry is closed before verifying, so a bad check value still leaves the token past this
    // prompt.
    send(QByteArray(1, kEndOfEntry));
    VerifyKeyCheck(s, keyText, reply);
}

void TTokenDialogue::VerifyKeyCheck(const TTokenRunSettings& s, const QString& keyText, const QByteArray& reply)
{
    m_des.DESKey = keyText;
    m_des.ZeroBlock = true;
    // The low two bits of the options code choose the result form the token is expected to show.
    m_des.ResultType = TResultType(s.OptionsCode() & 3);
    m_des.Calculate();
    // A reply shorter than 8 bytes can never equal the 8-character result and fails here.
    if (reply.left(8) != m_des.Result().toLatin1())
        throw EInitError(QStringLiteral("Card Returned Bad Response to Challenge"));
}

void TTokenDialogue::SendUserID(const TTokenRunSettings& s)
{
    if (!s.IdRequired) return;
    // The ID is cut to 8 characters and space-padded: "ab" becomes "ab" followed by six spaces.
    // The same 8 bytes are the text awaited in the echo.
    const QByteArray id = s.UserId.left(8).toLatin1().leftJustified(8, ' ');
    waitFor(TTokenPrompts::PromptText(TPrompt::UserId, s.LanguageNumber()), kPromptMs);
    sendAndWaitFor(OctalGroupEntry(id), id, kPromptMs);
    send(QByteArray(1, kEndOfEntry));
}

void TTokenDialogue::SendPIN(const TTokenRunSettings& s)
{
    const int language = s.LanguageNumber();
    waitFor(TTokenPrompts::PromptText(TPrompt::NewPin, language), kPromptMs);
    const QByteArray pin = DigitEntry(s.InitialPin);
    // The PIN is entered twice: once at the new-PIN prompt, then again to answer the verify
    // prompt.
    sendAndWaitFor(pin, TTokenPrompts::PromptText(TPrompt::Verify, language), kPromptMs);
    sendAndWaitFor(pin, TTokenPrompts::PromptText(TPrompt::CardAccepted, language), kPromptMs);
    sendAndWaitFor(QByteArray(1, kEndOfEntry), TTokenPrompts::PromptText(TPrompt::Pin, language), kPromptMs);
}

void TTokenDialogue::GenerateRandomKey(TTokenRunSettings& s, int n)
{
    QString key;
    TDesBlock bytes{};
    do {
        // Retries until the generated key is not a weak DES key.
        key = RandomTokenKey();
        const QByteArray raw = KeyBytes(key);
        std::copy(raw.begin(), raw.end(), bytes.begin());
    } while (TDescrypt::IsWeakKey(bytes));
    s.Keys[n - 1] = key;
    if (KeyGenerated) KeyGenerated(n, key);
}

void TTokenDialogue::FinishSession()
{
    m_port.EndOfResponse.clear();
    m_port.SetRTS(true);
    send(QByteArray(1, kEndOfRun));
}

void TTokenDialogue::Cancel()
{
    m_port.SetRTS(true);
    send(QByteArray(1, kCancel));
}

QByteArray TTokenDialogue::OctalGroupEntry(const QByteArray& values)
{
    QByteArray entry;
    for (int i = 0; i < 8; ++i) {
        // Exactly 8 values are always sent; shorter input is padded with 0 and longer input is
        // cut. Each value becomes three digits, high to low: 0xA5 (165) gives 2, 4, 5. The result
        // is 8 × 4 + 1 = 33 bytes.
        const quint8 v = i < values.size() ? quint8(values.at(i)) : 0;
        entry += char(v >> 6);
        entry += char((v >> 3) & 7);
        entry += char(v & 7);
        entry += kEndOfGroup;
    }
    entry += kEndOfEntry;
    return entry;
}

QByteArray TTokenDialogue::DigitEntry(const QString& digits)
{
    QByteArray entry;
    // Non-digit characters are dropped: "12a3" becomes the values 1, 2, 3 followed by the
    // end-of-entry byte.
    for (QChar c : digits)
        if (c.isDigit()) entry += char(c.digitValue());
    entry += kEndOfEntry;
    return entry;
}

QByteArray TTokenDialogue::KeyBytes(const QString& keyText)
{
    QByteArray bytes;
    for (int i = 0; i < 8; ++i) {
        const QString pair = keyText.mid(2 * i, 2);
        bool ok = false;
        const int v = pair.toInt(&ok, 16);
        // The size test also rejects a key shorter than 16 characters, where the last pair comes
        // out short or empty.
        if (!ok || pair.size() != 2) throw EConvertError::notAnInteger(pair);
        bytes += char(v);
    }
    return bytes;
}

void TTokenDialogue::waitFor(const QByteArray& text, int ms)
{
    m_port.EndOfResponse = text;
    m_port.setResponseTime(ms);
    QByteArray got;
    m_port.Read(got);
}

void TTokenDialogue::sendAndWaitFor(const QByteArray& bytes, const QByteArray& text, int ms)
{
    m_port.EndOfResponse = text;
    m_port.setResponseTime(ms);
    send(bytes);
    QByteArray got;
    m_port.Read(got);
}

QByteArray TTokenDialogue::waitForAnyReply()
{
    m_port.EndOfResponse.clear();
    Clock& clock = Clock::instance();
    const qint64 deadline = clock.nowMs() + m_port.ResponseTime();
    QByteArray text;
    for (;;) {
        m_port.Read(text);
        if (!text.isEmpty()) return text;
        // The deadline comes from the response time in force when the wait began.
        if (clock.nowMs() >= deadline)
            throw EInitError(QStringLiteral("The token reader did not answer within %1 ms").arg(m_port.ResponseTime()));
        clock.sleep(kPollGapMs);
    }
}

void TTokenDialogue::send(const QByteArray& bytes)
{
    m_port.Write(bytes);
}

void TTokenDialogue::status(const QString& text)
{
    if (Status) Status(text);
    // Lets the event loop run so that the status text can be painted while the dialogue blocks the
    // thread.
    QCoreApplication::processEvents();
}
