#pragma once
// The serial port through which the token initializer talks to the reader:
// opens "COMn" (mapped to a device, see ComPortMap), writes text or bytes and
// reads a response, either what is waiting or up to a terminator within the
// response time. Waits go through the clock and keep the events flowing.
#include "SerialLine.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class T_QCCom32 : public QObject {
    Q_OBJECT
public:
    explicit T_QCCom32(QObject* owner = nullptr);
    ~T_QCCom32() override;

    bool Open();
    void Close();
    bool Write(const QByteArray& text);
    bool WriteBuffer(const char* bytes, int count);
    // Sets text to the response; with an empty EndOfResponse, what is waiting.
    void Read(QByteArray& text);
    int InCount();
    void Purge();
    // The port dialog; OK sets Port (reopening an open port), Cancel changes nothing.
    void PickPort();
    // The reader's control lines. A device without modem control (a
    // pseudo-terminal) is logged and otherwise ignored, as is any failure:
    // the reader then simply stays in the state it was in.
    void SetRTS(bool on) { setModemLine(SerialLine::ModemLine::Rts, on); }
    void SetDTR(bool on) { setModemLine(SerialLine::ModemLine::Dtr, on); }

    int ResponseTime() const { return m_responseTimeMs; }
    void setResponseTime(int ms);  // 0 to 2147483647; anything else is refused
    bool TimedOut() const { return m_timedOut; }
    int Baud() const { return m_baud; }
    void setBaud(int baud);
    int Port() const { return m_port; }
    void setPort(int port);
    QByteArray EndOfResponse;
    bool ShowErrors = true;
    bool Opened() const { return m_line && m_line->isOpen(); }
    bool InUse() const { return m_inUse; }
    int CommHandle() const { return Opened() ? m_line->handle() : -1; }
    // The last failure's text (opening, configuring, writing), for the log.
    QString LastError() const { return m_lastError; }

    std::function<void(T_QCCom32* sender)> OnTimeout;
    // The device of a port number; by default the registry's port map.
    std::function<QString(int port)> DeviceOf;
    // The port dialog: the chosen port, or 0 when cancelled. Installed by the
    // window module; without one PickPort does nothing.
    static std::function<int(int current)> PortChooser;

private:
    void TimerExpired();
    void setModemLine(SerialLine::ModemLine line, bool on);
    void applyLineSettings();
    void reopen();

    std::unique_ptr<SerialLine> m_line;
    int m_port = 1;
    int m_baud = 9600;
    int m_responseTimeMs = 1000;
    bool m_timedOut = false;
    bool m_inUse = false;
    bool m_noModemControlLogged = false;
    QString m_lastError;
};
