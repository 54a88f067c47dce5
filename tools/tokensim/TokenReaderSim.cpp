/*
 * Plays the reader one byte at a time: feed moves a state machine from idle through the wake-up
 * bytes, the access sequence, the option block, each key, an optional user ID and the PIN pair,
 * and returns what the reader would send at once. The only timed output is the repeated blanks,
 * which tick and msToNextTick schedule through m_nextBlanksMs. Feed arms that schedule on the
 * third wake byte and clears it on access, Cancel and end of run. Every prompt goes through show,
 * so the stall name suppresses that prompt wherever it comes up. End of run and Cancel are checked
 * before the state switch, so they act in every state.
 */
#include "TokenReaderSim.h"

#include "TDescrypt.h"
#include "TTokenPrompts.h"

namespace {
// The reader's answers that the initializer leaves open, in one place:
// - a poll (02) is answered with one byte whose lowest bit tells whether a
//   token is inserted: 01 present, 00 absent;
// - the wake-up bytes 60, 61, 60 and the last one 64 are each answered with
//   06, which the initializer takes as "any reply";
// - digits of the PIN are not echoed: the display changes at prompts only;
// - the key check value follows "8888 " directly, 8 bytes, no terminator;
// - the eight blanks are repeated every kBlanksRepeatMs while the token waits
//   for the access sequence: a real reader shows them when RTS drops, which a
//   pseudo-terminal cannot carry, and a repeat also survives the purge the
//   initializer does just before it looks for them;
// - after Cancel (10) the card counts as out until the run ends (08).
constexpr char kPresent = 0x01;
constexpr char kAbsent = 0x00;
constexpr char kWakeReply = 0x06;
constexpr int kBlanksRepeatMs = 100;

constexpr quint8 kPoll = 0x02, kWake = 0x60, kWakeSecond = 0x61, kLastWake = 0x64;
constexpr quint8 kEndOfEntry = 0x0C, kEndOfGroup = 0x0B, kEndOfRun = 0x08, kCancel = 0x10;
const QByteArray kAccess = QByteArray::fromHex("289064642697");

// Uppercase hex with spaces between bytes, for transcript lines.
QString hex(const QByteArray& b) { return QString::fromLatin1(b.toHex(' ').toUpper()); }
}  // namespace

QByteArray TokenReaderSim::feed(quint8 byte)
{
    // End of run clears the cancel mark too, so the next run's polls see the card again.
    if (byte == kEndOfRun) {
        log(QStringLiteral("end"));
        m_state = State::Idle;
        m_cancelled = false;
        m_nextBlanksMs = -1;
        return {};
    }
    // Unlike end of run, Cancel leaves m_cancelled set, so until 08 polls get 00 and a wake byte
    // gets no reply.
    if (byte == kCancel) {
        log(QStringLiteral("cancel"));
        m_state = State::Idle;
        m_cancelled = true;
        m_nextBlanksMs = -1;
        return {};
    }
    switch (m_state) {
    case State::Idle:
        // Polls are answered only in Idle; in any other state 02 is taken as that state's data,
        // for example as a byte of the option block.
        if (byte == kPoll) return QByteArray(1, m_faults.noCard || m_cancelled ? kAbsent : kPresent);
        if (byte == kWake && !m_faults.noCard && !m_cancelled) {
            log(QStringLiteral("wake 60"));
            m_state = State::Woken1;
            return QByteArray(1, kWakeReply);
        }
        return {};
    case State::Woken1:
        // A wrong byte is ignored and the state is kept, rather than falling back to Idle.
        if (byte != kWakeSecond) return {};
        log(QStringLiteral("wake 61"));
        m_state = State::Woken2;
        return QByteArray(1, kWakeReply);
    case State::Woken2:
        if (byte != kWake) return {};
        log(QStringLiteral("wake 60"));
        m_state = State::Blank;
        m_accessMatched = 0;
        // tick's clock values are never below 0, so the first tick after this sends blanks at
        // once.
        m_nextBlanksMs = 0;  // the next tick
        return QByteArray(1, kWakeReply);
    case State::Blank:
        // A byte that breaks the match still restarts it when it equals the first access byte:
        // after three matched bytes, such a byte gives 1, not 0.
        m_accessMatched = byte == quint8(kAccess.at(m_accessMatched)) ? m_accessMatched + 1
                          : byte == quint8(kAccess.at(0))              ? 1
                                                                       : 0;
        if (m_accessMatched < kAccess.size()) return {};
        log(QStringLiteral("access"));
        m_state = State::Locked;
        m_nextBlanksMs = -1;
        return show(QStringLiteral("locked"), TTokenPrompts::Locked());
    case State::Locked:
        if (byte != kLastWake) return {};
        log(QStringLiteral("wake 64"));
        m_state = State::Unlocked;
        return QByteArray(1, kWakeReply);
    case State::Unlocked:
        if (byte != kEndOfEntry) return {};
        m_state = State::OptionEntry;
        m_entry.clear();
        return show(QStringLiteral("options"), TTokenPrompts::Options());
    case State::OptionEntry: {
        m_entry += char(byte);
        // The option block is 13 bytes: groups closed by 0B at offsets 3, 7 and 11, and 0C at 12.
        if (m_entry.size() < 13) return {};
        log(QStringLiteral("options ") + hex(m_entry));
        const QByteArray& o = m_entry;
        // A malformed block is only logged; its values are still taken.
        if (o.at(3) != kEndOfGroup || o.at(7) != kEndOfGroup || o.at(11) != kEndOfGroup || o.at(12) != kEndOfEntry)
            log(QStringLiteral("options malformed"));
        m_displayFormat = o.at(1);
        m_telephone = o.at(2) != 0;
        m_idRequired = o.at(4) & 1;
        m_language = o.at(9);
        // Key count is clamped: 0 gives 1 key, 5 gives 3.
        m_keys = qBound(1, int(o.at(10)), 3);
        m_state = State::KeyEntry;
        m_key = 1;
        m_entry.clear();
        return show(QStringLiteral("key1"), TTokenPrompts::KeyPrompt(1, m_language));
    }
    case State::KeyEntry: {
        m_entry += char(byte);
        // A key is 33 bytes: eight groups of three digits and 0B, then a closing 0C, decoded into
        // 8 bytes.
        if (m_entry.size() < 33) return {};
        bool ok = false;
        const QByteArray key = decodeOctalEntry(m_entry, &ok);
        log(QStringLiteral("key%1 %2 = %3%4").arg(m_key).arg(hex(m_entry), QString::fromLatin1(key.toHex().toUpper()),
                                                   ok ? QString() : QStringLiteral(" malformed")));
        m_state = State::KeyShown;
        m_entry.clear();
        // A malformed key still gets a check value, computed from whatever bytes were decoded.
        return show(QStringLiteral("keycheck"), TTokenPrompts::KeyCheck() + keyCheckValue(key));
    }
    case State::KeyShown:
        if (byte != kEndOfEntry) return {};
        // Each 0C after a check value asks for the next key until m_keys keys are in; m_entry was
        // already cleared when the check value was shown.
        if (m_key < m_keys) {
            ++m_key;
            m_state = State::KeyEntry;
            return show(QStringLiteral("key%1").arg(m_key), TTokenPrompts::KeyPrompt(m_key, m_language));
        }
        return afterKeys();
    case State::IdEntry: {
        m_entry += char(byte);
        if (m_entry.size() < 33) return {};
        bool ok = false;
        const QByteArray id = decodeOctalEntry(m_entry, &ok);
        log(QStringLiteral("userid %1 = \"%2\"").arg(hex(m_entry), QString::fromLatin1(id)));
        m_state = State::IdShown;
        m_entry.clear();
        // The decoded ID bytes are shown back as the display text.
        return show(QStringLiteral("userid-echo"), id);
    }
    case State::IdShown:
        if (byte != kEndOfEntry) return {};
        m_state = State::PinEntry;
        return show(QStringLiteral("newpin"), TTokenPrompts::PromptText(TPrompt::NewPin, m_language));
    case State::PinEntry:
    case State::PinVerify:
        // PIN digits of any length accumulate silently until 0C; the 0C is logged but not stored.
        if (byte != kEndOfEntry) {
            m_entry += char(byte);
            return {};
        }
        log(QStringLiteral("pin %1").arg(hex(m_entry + char(kEndOfEntry))));
        if (m_state == State::PinEntry) {
            m_pin = m_entry;
            m_entry.clear();
            m_state = State::PinVerify;
            return show(QStringLiteral("verify"), TTokenPrompts::PromptText(TPrompt::Verify, m_language));
        }
        // On a mismatch the dialog goes back to the first PIN prompt, and the next first entry
        // replaces m_pin.
        if (m_entry != m_pin) {
            m_entry.clear();
            m_state = State::PinEntry;
            return show(QStringLiteral("newpin"), TTokenPrompts::PromptText(TPrompt::NewPin, m_language));
        }
        m_entry.clear();
        m_state = State::PinAccepted;
        return show(QStringLiteral("cardok"), TTokenPrompts::PromptText(TPrompt::CardAccepted, m_language));
    case State::PinAccepted:
        if (byte != kEndOfEntry) return {};
        m_state = State::Done;
        log(QStringLiteral("initialized"));
        return show(QStringLiteral("pin"), TTokenPrompts::PromptText(TPrompt::Pin, m_language));
    // Everything is ignored here except 08 and 10, which are handled before the switch.
    case State::Done: return {};
    }
    return {};
}

// The user ID is asked for only when the option block set the lowest bit of byte 4.
QByteArray TokenReaderSim::afterKeys()
{
    m_entry.clear();
    if (m_idRequired) {
        m_state = State::IdEntry;
        return show(QStringLiteral("userid"), TTokenPrompts::PromptText(TPrompt::UserId, m_language));
    }
    m_state = State::PinEntry;
    return show(QStringLiteral("newpin"), TTokenPrompts::PromptText(TPrompt::NewPin, m_language));
}

QByteArray TokenReaderSim::tick(qint64 nowMs)
{
    // The next showing is counted from nowMs, not from the due time, so a late call sends one
    // batch, not a burst: due at 0, called at 250, next due at 350.
    if (m_nextBlanksMs < 0 || nowMs < m_nextBlanksMs) return {};
    m_nextBlanksMs = nowMs + kBlanksRepeatMs;
    return show(QStringLiteral("blanks"), TTokenPrompts::Blanks());
}

int TokenReaderSim::msToNextTick(qint64 nowMs) const
{
    if (m_nextBlanksMs < 0) return -1;
    // An overdue schedule gives 0, so the caller wakes at once.
    return int(qMax<qint64>(0, m_nextBlanksMs - nowMs));
}

QByteArray TokenReaderSim::show(const QString& name, const QByteArray& text)
{
    // The caller has already advanced the state, so a stalled prompt leaves the dialog going on as
    // if it had been shown. Blanks are not logged because they would repeat every tick.
    if (m_faults.stall == name) {
        if (name != QLatin1String("blanks")) log(QStringLiteral("stalled ") + name);  // blanks repeat
        return {};
    }
    return text;
}

QByteArray TokenReaderSim::keyCheckValue(const QByteArray& key) const
{
    TDescrypt des;
    des.DESKey = QString::fromLatin1(key.toHex());
    des.ZeroBlock = true;
    // Result type from the option block: display format 2 with telephone gives 2*2+1 = 5.
    des.ResultType = TResultType(m_displayFormat * 2 + (m_telephone ? 1 : 0));
    des.Calculate();
    QByteArray value = des.Result().toLatin1();
    // The bad-check fault turns a leading '0' into '1' and any other leading character into '0'.
    if (m_faults.badCheck) value[0] = value.at(0) == '0' ? '1' : '0';
    if (m_faults.shortCheck) value.truncate(5);
    return value;
}

QByteArray TokenReaderSim::decodeOctalEntry(const QByteArray& entry, bool* ok)
{
    QByteArray values;
    *ok = entry.size() == 33 && entry.at(32) == kEndOfEntry;
    // Groups are read while a whole one is left, so a short entry yields fewer than 8 bytes.
    for (int g = 0; g < 8 && 4 * g + 3 < entry.size(); ++g) {
        const QByteArray d = entry.mid(4 * g, 4);
        if (d.at(0) > 3 || d.at(1) > 7 || d.at(2) > 7 || d.at(3) != kEndOfGroup) *ok = false;
        // Three digits make one byte: 3,7,7 gives 192+56+7 = 255 and 1,0,1 gives 65. Out-of-range
        // digits clear ok, but they are still combined.
        values += char((d.at(0) << 6) | (d.at(1) << 3) | d.at(2));
    }
    return values;
}
