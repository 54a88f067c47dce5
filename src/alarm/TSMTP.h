#pragma once
// The SMTP client that sends the alarm mail: one SendMail per message, with
// the envelope (MAIL FROM, RCPT TO for the recipient, CC and BCC), the header
// block, the body and optional attachments. Addresses are "address" or
// "address|display name". Body lines are dot-stuffed and the headers carry
// Date and Message-ID, so every line given arrives and servers accept the mail.
#include "TMailBase.h"

#include <QDateTime>
#include <QStringList>

class TSMTP : public TMailBase {
    Q_OBJECT
public:
    enum TEncoding { etUU, etMIME };
    enum TCharSet { csUSASCII, csISO8859 };
    enum TPriority { ptLow, ptNormal, ptHigh };
    enum Status {
        Idle = 0, Connecting, LoggingIn, LoggingOut, SendingHeaders, SendingCommands,
        SendingBody, SendingAttachments, Canceled, EncodingAttachments
    };

    explicit TSMTP(QObject* parent = nullptr);

    QStringList Attachments;  // file names
    QString From;
    QString Recipient;
    QStringList CC;
    QStringList BCC;
    QString Subject;
    QStringList Body;
    TPriority Priority = ptNormal;
    bool ReturnReceipt = false;
    bool UseDomainAddress = true;

    TEncoding Encoding() const { return m_encoding; }
    // etUU also sets the character set to US-ASCII.
    void SetEncoding(TEncoding e);
    TCharSet CharSet() const { return m_charSet; }
    // Changes the character set only while the encoding is MIME.
    void SetCharSet(TCharSet c);

    // The whole transaction; the EMailError family on failure. The
    // connection is closed in every case.
    void SendMail();
    void Cancel() override;

    int CurrentStatus() const { return m_status; }
    int Progress() const { return m_progress; }
    QString Boundary() const { return m_boundary; }

    // What the settings window shows for a status (empty above 9).
    static QString StatusText(int status);
    // "address|name" -> {address, name}.
    struct Address {
        QString address, name;
    };
    static Address SplitAddress(const QString& text);
    // The header lines sent after DATA, with the given date and message id
    // ("<...@...>"); attachments as prepared (only their presence matters).
    QStringList HeaderBlock(const QDateTime& date, const QString& messageId, bool withAttachments) const;
    // RFC 1521 quoted-printable of one line of Latin-1 text (soft breaks at 76).
    static QStringList QuotedPrintable(const QString& line);

signals:
    void statusChanged(int status);
    void progressChanged(int percent);

private:
    void setStatus(int s);
    void setProgress(int p, bool notify);
    // Reads one reply; EMailError with the server's text unless 2xx or 354.
    void readReply();
    void command(const QString& line);
    void sendLines(const QStringList& lines, bool record);
    void prepareAttachments();
    QString messageId() const;

    TEncoding m_encoding = etMIME;
    TCharSet m_charSet = csUSASCII;
    int m_status = Idle;
    int m_progress = 0;
    QString m_boundary;
    bool m_error = false;
    QList<QStringList> m_prepared;  // the encoded lines of each attachment
};
