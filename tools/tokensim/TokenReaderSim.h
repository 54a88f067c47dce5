#pragma once
// A token in its reader, as the initializer sees it over the line: it answers
// presence polls, wakes up, unlocks with the access sequence, takes the option
// block, keys, user ID and PIN, and shows its prompts. It can be told to go
// wrong (no card, a bad or short key check value, a prompt that never comes).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class TokenReaderSim {
public:
    struct Faults {
        bool noCard = false;
        bool badCheck = false;    // the key check value shown is wrong
        bool shortCheck = false;  // only 5 bytes of the key check value
        QString stall;            // a prompt that is never shown (see show())
    };

    explicit TokenReaderSim(const Faults& faults) : m_faults(faults) {}

    // One byte from the line; what the reader sends back at once.
    QByteArray feed(quint8 byte);
    // Called now and then (nowMs on any monotonic scale): the repeated display.
    QByteArray tick(qint64 nowMs);
    // Milliseconds until tick has something to send; -1 for never.
    int msToNextTick(qint64 nowMs) const;

    // One line per event, for the transcript.
    std::function<void(const QString& line)> Log;

private:
    enum class State {
        Idle, Woken1, Woken2, Blank, Locked, Unlocked, OptionEntry, KeyEntry, KeyShown,
        IdEntry, IdShown, PinEntry, PinVerify, PinAccepted, Done
    };
    QByteArray show(const QString& name, const QByteArray& text);
    QByteArray afterKeys();
    QByteArray keyCheckValue(const QByteArray& key) const;
    void log(const QString& line) { if (Log) Log(line); }
    static QByteArray decodeOctalEntry(const QByteArray& entry, bool* ok);

    Faults m_faults;
    State m_state = State::Idle;
    bool m_cancelled = false;
    int m_accessMatched = 0;
    QByteArray m_entry;
    int m_key = 0;
    QByteArray m_pin;
    qint64 m_nextBlanksMs = -1;
    // From the option block.
    int m_language = 0, m_keys = 1, m_displayFormat = 0;
    bool m_telephone = false, m_idRequired = false;
};
