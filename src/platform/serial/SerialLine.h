#pragma once
// One serial line as the console's serial port sees it: a local device on
// termios or a port shared over the network (RFC 2217). Raw 8N1 at a given
// speed without flow control; reads never block, they take what is waiting.
#include <QByteArray>
#include <QString>

#include <memory>

class SerialLine {
public:
    enum class ModemLine { Rts, Dtr };

    virtual ~SerialLine() = default;

    // Opens for exclusive use; on failure error holds the system's text.
    virtual bool open(QString* error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Speed, 8 data bits, no parity, one stop bit, raw, no flow control.
    virtual bool configure(int baud, QString* error) = 0;
    // Bytes that can be read now without waiting (negative: the line failed).
    virtual int bytesWaiting() = 0;
    // At most count bytes of what is waiting.
    virtual QByteArray read(int count) = 0;
    // Writes all bytes; the count actually written (less on a failure).
    virtual qint64 write(const QByteArray& bytes, QString* error) = 0;
    // Waits until what was written has left, then drops what came in. What
    // was written is never discarded: on a pseudo-terminal an output flush
    // would take it from the peer before the peer has read it.
    virtual void purge() = 0;
    // Sets or clears RTS or DTR. False with the system's text on failure;
    // notSupported is set when the device has no modem-control lines at all.
    virtual bool setModemLine(ModemLine line, bool on, QString* error, bool* notSupported) = 0;
    // The device name or address, for messages.
    virtual QString name() const = 0;
    // A number that identifies the open line (a descriptor); -1 when closed.
    virtual int handle() const = 0;

    // "rfc2217://host:port" or a device path.
    static std::unique_ptr<SerialLine> create(const QString& device);
};
