/*
 * Drives a serial port on a remote server over one TCP connection, using Telnet option negotiation
 * and the COM-PORT option. open negotiates the options and waits for the server's DO for COM-PORT;
 * configure, purge and setModemLine send subnegotiations through sendCommand, and write sends data
 * with IAC doubled. Every incoming byte goes through pump into the parse state machine, which
 * sorts it into data (m_in), option verbs (negotiate) and subnegotiations (subnegotiation, which
 * records answers in m_answers). All waits poll pump in slices of at most 50 ms, so none lasts
 * without a bound.
 */
#include "Rfc2217Line.h"

#include <QElapsedTimer>
#include <QTcpSocket>

namespace {
// IAC starts every Telnet command, which is why a data byte equal to IAC has to travel doubled.
constexpr quint8 IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr quint8 kBinary = 0, kSuppressGoAhead = 3, kComPort = 44;
// Client commands of the COM-PORT option; the server answers with code + 100.
constexpr quint8 kSetBaudRate = 1, kSetDataSize = 2, kSetParity = 3, kSetStopSize = 4, kSetControl = 5,
                 kPurgeData = 12;
// A server code minus this gives the command it answers, e.g. 101 answers kSetBaudRate.
constexpr quint8 kServerOffset = 100;
constexpr quint8 kParityNone = 1, kOneStopBit = 1, kNoFlowControl = 1;
// Values of kSetControl: the one command sets flow control, DTR and RTS, told apart by its value.
constexpr quint8 kDtrOn = 8, kDtrOff = 9, kRtsOn = 11, kRtsOff = 12;
constexpr quint8 kPurgeServerReceive = 1;

constexpr int kConnectMs = 5000;
constexpr int kAnswerMs = 2000;

QByteArray bytes(std::initializer_list<quint8> list)
{
    QByteArray out;
    for (quint8 b : list) out += char(b);
    return out;
}

// Any other option is refused with DONT or WONT in negotiate.
bool wanted(quint8 option) { return option == kBinary || option == kSuppressGoAhead || option == kComPort; }
}  // namespace

Rfc2217Line::Rfc2217Line(const QUrl& url) : m_url(url) {}

Rfc2217Line::~Rfc2217Line() { close(); }

// Example: 41 FF becomes 41 FF FF, and parse folds it back on the way in; sendCommand also uses it
// for values, where a speed byte could equal IAC.
QByteArray Rfc2217Line::escaped(const QByteArray& data)
{
    QByteArray out;
    out.reserve(data.size());
    for (char c : data) {
        out += c;
        if (quint8(c) == IAC) out += c;
    }
    return out;
}

bool Rfc2217Line::open(QString* error)
{
    // Clears the parser state and the negotiation sets of any earlier connection.
    close();
    m_socket = std::make_unique<QTcpSocket>();
    if (m_url.host().isEmpty() || m_url.port() <= 0) {
        if (error) *error = name() + QStringLiteral(": no host and port");
        m_socket.reset();
        return false;
    }
    m_socket->connectToHost(m_url.host(), quint16(m_url.port()));
    if (!m_socket->waitForConnected(kConnectMs)) {
        if (error) *error = name() + QStringLiteral(": ") + m_socket->errorString();
        m_socket.reset();
        return false;
    }
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Recorded before sending, so negotiate does not repeat these when the server's matching DO or
    // WILL arrives.
    m_sentWill = {kComPort, kBinary, kSuppressGoAhead};
    m_sentDo = {kBinary, kSuppressGoAhead};
    sendRaw(bytes({IAC, WILL, kComPort, IAC, WILL, kBinary, IAC, DO, kBinary, IAC, WILL, kSuppressGoAhead, IAC, DO,
                   kSuppressGoAhead}));
    QElapsedTimer t;
    t.start();
    // Ends on the server's DO or DONT for COM-PORT, after kAnswerMs, or when pump reports the
    // connection gone.
    while (!m_comPortAgreed && !m_comPortRefused && t.elapsed() < kAnswerMs && pump(50)) {}
    if (!m_comPortAgreed) {
        if (error) *error = name() + QStringLiteral(": the server does not offer serial port control (RFC 2217)");
        close();
        return false;
    }
    return true;
}

void Rfc2217Line::close()
{
    if (m_socket) {
        m_socket->abort();
        m_socket.reset();
    }
    m_in.clear();
    // A new connection must not start inside a half-read IAC sequence.
    m_parse = Parse::Data;
    m_sentWill.clear();
    m_sentDo.clear();
    m_answers.clear();
    m_comPortAgreed = m_comPortRefused = m_purging = false;
}

bool Rfc2217Line::isOpen() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }

int Rfc2217Line::handle() const { return isOpen() ? int(m_socket->socketDescriptor()) : -1; }

bool Rfc2217Line::configure(int baud, QString* error)
{
    if (!isOpen()) return false;
    QByteArray rate(4, '\0');
    // Most significant byte first: 9600 = 0x00002580 gives 00 00 25 80.
    for (int i = 0; i < 4; ++i) rate[i] = char((quint32(baud) >> (24 - 8 * i)) & 0xFF);
    sendCommand(kSetBaudRate, rate);
    sendCommand(kSetDataSize, QByteArray(1, 8));
    sendCommand(kSetParity, QByteArray(1, char(kParityNone)));
    sendCommand(kSetStopSize, QByteArray(1, char(kOneStopBit)));
    sendCommand(kSetControl, QByteArray(1, char(kNoFlowControl)));
    // The speed is what matters to the reader: wait until the server has set it.
    if (!waitForAnswer(kSetBaudRate, kAnswerMs)) {
        if (error) *error = name() + QStringLiteral(": no answer to the speed setting");
        return false;
    }
    return true;
}

int Rfc2217Line::bytesWaiting()
{
    // Without a socket nothing is buffered; with one, bytes already parsed stay readable even
    // after the connection drops.
    if (!m_socket) return 0;
    pump(0);
    return int(m_in.size());
}

QByteArray Rfc2217Line::read(int count)
{
    pump(0);
    const QByteArray out = m_in.left(count);
    m_in.remove(0, out.size());
    return out;
}

qint64 Rfc2217Line::write(const QByteArray& bytes, QString* error)
{
    if (!isOpen()) return 0;
    // The count returned is the caller's, not the longer escaped length.
    if (!sendRaw(escaped(bytes))) {
        if (error) *error = name() + QStringLiteral(": ") + m_socket->errorString();
        return 0;
    }
    return bytes.size();
}

void Rfc2217Line::purge()
{
    if (!isOpen()) return;
    // Everything that arrives before the server's answer to the purge is
    // older than the purge and is dropped with what is already here.
    m_in.clear();
    // Data bytes are dropped in parse while this is set, but commands are still handled, so the
    // answer is recognised.
    m_purging = true;
    m_answers.remove(kPurgeData);
    sendCommand(kPurgeData, QByteArray(1, char(kPurgeServerReceive)));
    // The result is ignored: after kAnswerMs without an answer data is accepted again anyway.
    waitForAnswer(kPurgeData, kAnswerMs);
    m_purging = false;
}

bool Rfc2217Line::setModemLine(ModemLine line, bool on, QString* error, bool* notSupported)
{
    if (notSupported) *notSupported = false;
    if (!isOpen()) return false;
    const quint8 value = line == ModemLine::Rts ? (on ? kRtsOn : kRtsOff) : (on ? kDtrOn : kDtrOff);
    sendCommand(kSetControl, QByteArray(1, char(value)));
    // Only the write to the socket is awaited, not the server's answer; since waitForBytesWritten
    // is also false when nothing was queued, failure needs bytes still pending.
    if (!m_socket->waitForBytesWritten(kAnswerMs) && m_socket->bytesToWrite() > 0) {
        if (error) *error = name() + QStringLiteral(": ") + m_socket->errorString();
        return false;
    }
    return true;
}

bool Rfc2217Line::pump(int waitMs)
{
    if (!m_socket) return false;
    // Waits only when nothing is buffered, so pump(0) never blocks.
    if (m_socket->bytesAvailable() == 0) m_socket->waitForReadyRead(waitMs);
    const QByteArray got = m_socket->readAll();
    for (char c : got) parse(quint8(c));
    return isOpen();
}

void Rfc2217Line::parse(quint8 byte)
{
    // The state persists between calls, so a command split across two TCP reads is still parsed.
    switch (m_parse) {
    case Parse::Data:
        if (byte == IAC) m_parse = Parse::Iac;
        else if (!m_purging) m_in += char(byte);
        return;
    case Parse::Iac:
        if (byte == IAC) {
            if (!m_purging) m_in += char(byte);
            m_parse = Parse::Data;
        } else if (byte == WILL || byte == WONT || byte == DO || byte == DONT) {
            m_verb = byte;
            m_parse = Parse::Verb;
        } else if (byte == SB) {
            m_sb.clear();
            m_parse = Parse::Sb;
        } else {
            m_parse = Parse::Data;  // NOP, GA and the like carry nothing for us
        }
        return;
    case Parse::Verb:
        negotiate(m_verb, byte);
        m_parse = Parse::Data;
        return;
    case Parse::Sb:
        if (byte == IAC) m_parse = Parse::SbIac;
        else m_sb += char(byte);
        return;
    case Parse::SbIac:
        // IAC SE ends the subnegotiation; IAC followed by any other byte keeps that byte as
        // content.
        if (byte == SE) {
            subnegotiation(m_sb);
            m_parse = Parse::Data;
        } else {
            m_sb += char(byte);  // a doubled IAC inside the subnegotiation
            m_parse = Parse::Sb;
        }
        return;
    }
}

void Rfc2217Line::negotiate(quint8 verb, quint8 option)
{
    switch (verb) {
    case WILL:
        // The sent sets make each reply go out once per option, so the server echoing our own
        // request does not start a loop of replies.
        if (!wanted(option)) sendRaw(bytes({IAC, DONT, option}));
        else if (!m_sentDo.contains(option)) {
            m_sentDo.insert(option);
            sendRaw(bytes({IAC, DO, option}));
        }
        return;
    case DO:
        if (!wanted(option)) sendRaw(bytes({IAC, WONT, option}));
        else {
            if (!m_sentWill.contains(option)) {
                m_sentWill.insert(option);
                sendRaw(bytes({IAC, WILL, option}));
            }
            // Set even when WILL went out in open, since this DO is the server's agreement.
            if (option == kComPort) m_comPortAgreed = true;
        }
        return;
    case DONT:
        if (option == kComPort) m_comPortRefused = true;
        // Forgetting the option lets a later DO be answered with WILL again.
        m_sentWill.remove(option);
        return;
    case WONT: m_sentDo.remove(option); return;
    }
}

void Rfc2217Line::subnegotiation(const QByteArray& sb)
{
    // Only COM-PORT subnegotiations that carry a code count; codes below 100 are not answers and
    // are ignored.
    if (sb.size() < 2 || quint8(sb.at(0)) != kComPort) return;
    const quint8 code = quint8(sb.at(1));
    if (code >= kServerOffset) m_answers.insert(quint8(code - kServerOffset));
}

void Rfc2217Line::sendCommand(quint8 command, const QByteArray& value)
{
    // Otherwise an answer to an earlier identical command would end waitForAnswer at once.
    m_answers.remove(command);
    QByteArray sb = bytes({IAC, SB, kComPort, command});
    // Only the value is escaped; the framing IAC SB and IAC SE must stay single.
    sb += escaped(value);
    sb += char(IAC);
    sb += char(SE);
    sendRaw(sb);
}

bool Rfc2217Line::waitForAnswer(quint8 command, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!m_answers.contains(command)) {
        const int left = ms - int(t.elapsed());
        // On timeout or a lost connection the set is checked once more, since the last pump may
        // have brought the answer.
        if (left <= 0 || !pump(qMin(left, 50))) return m_answers.contains(command);
    }
    return true;
}

bool Rfc2217Line::sendRaw(const QByteArray& bytes)
{
    if (!isOpen()) return false;
    // A short write counts as failure; flush hands the bytes to the system without waiting for
    // them to leave.
    if (m_socket->write(bytes) != bytes.size()) return false;
    m_socket->flush();
    return true;
}
