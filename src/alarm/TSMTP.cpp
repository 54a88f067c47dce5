/*
 * Sends one mail over SMTP on top of TMailBase. SendMail runs the exchange in a fixed order:
 * greeting, HELO, encoding of attachments, MAIL FROM, one RCPT TO per recipient, DATA, header
 * block, body, attachments, the closing dot and QUIT. readReply checks each reply and raises on
 * any code other than 2xx or 354. Encoding and character set decide the format: UU sends plain
 * text with uuencoded files, while MIME sends multipart mail with base64 files and, for
 * ISO-8859-1, quoted-printable body lines. The status and progress signals follow these steps.
 */
#include "TSMTP.h"

#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QLocale>
#include <QRandomGenerator>

namespace {
// Limit of one encoded line, including its soft-break "=".
constexpr int QuotedPrintableLineMax = 76;
// 57 bytes make 19 groups of three, which base64 writes as 76 characters.
constexpr int Base64LineBytes = 57;  // 76 characters of base64
// A full line of 45 bytes gets the count character 'M' (45 + 32).
constexpr int UULineBytes = 45;

QByteArray latin1(const QString& s) { return s.toLatin1(); }

bool hasLineBreak(const QString& s) { return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')); }

// One body line may hold several once split at embedded line breaks.
QStringList splitLines(const QStringList& lines)
{
    QStringList out;
    for (const QString& l : lines) {
        QString t = l;
        // CR LF and lone CR both become LF before the split, so "a\r\nb\rc" gives "a", "b", "c".
        t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        out << t.split(QLatin1Char('\n'));
    }
    return out;
}

// "Sun, 13 Dec 2026 13:40:00 +0100", in English whatever the locale.
QString mailDate(const QDateTime& date)
{
    // The offset is in minutes: +3600 s gives 60, written "+0100"; -19800 s gives "-0530".
    const int offset = date.offsetFromUtc() / 60;
    const int a = qAbs(offset);
    return QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss "))
           + QStringLiteral("%1%2%3")
                 .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                 .arg(a / 60, 2, 10, QLatin1Char('0'))
                 .arg(a % 60, 2, 10, QLatin1Char('0'));
}

QString angle(const TSMTP::Address& a) { return a.name + QLatin1Char('<') + a.address + QLatin1Char('>'); }

QString uuLine(const QByteArray& chunk)
{
    // A value of 0 is written as a backquote instead of a space, the same character as the line
    // that ends the data.
    auto enc = [](int v) { return QLatin1Char(v ? char(v + 32) : '`'); };
    QString line(enc(int(chunk.size())));
    // Three bytes make four six-bit characters, and a short last group is padded with zero bytes:
    // "Cat" (67, 97, 116) gives 16, 54, 5, 52, i.e. "0V%T", so the whole line is "#0V%T".
    for (int i = 0; i < chunk.size(); i += 3) {
        const unsigned b0 = quint8(chunk[i]);
        const unsigned b1 = i + 1 < chunk.size() ? quint8(chunk[i + 1]) : 0;
        const unsigned b2 = i + 2 < chunk.size() ? quint8(chunk[i + 2]) : 0;
        line += enc(int(b0 >> 2));
        line += enc(int(((b0 << 4) | (b1 >> 4)) & 63));
        line += enc(int(((b1 << 2) | (b2 >> 6)) & 63));
        line += enc(int(b2 & 63));
    }
    return line;
}
}  // namespace

TSMTP::TSMTP(QObject* parent) : TMailBase(parent)
{
    ServiceName = QStringLiteral("smtp");
    DefaultPort = 25;
    // A boundary of eight random decimal digits, chosen once per object and reused by every mail
    // it sends.
    for (int i = 0; i < 8; ++i) m_boundary += QChar(QLatin1Char(char('0' + QRandomGenerator::global()->bounded(9))));
}

void TSMTP::SetEncoding(TEncoding e)
{
    m_encoding = e;
    // UU mail carries no character set header, so it is fixed to US-ASCII.
    if (e == etUU) m_charSet = csUSASCII;
}

void TSMTP::SetCharSet(TCharSet c)
{
    // Ignored unless MIME is already chosen, so SetEncoding has to come first.
    if (m_encoding == etMIME) m_charSet = c;
}

QString TSMTP::StatusText(int status)
{
    static const char* const texts[] = {"",
                                        "Connecting to Server",
                                        "Logging In",
                                        "Logging Out",
                                        "Sending headers",
                                        "Sending commands",
                                        "Sending message body",
                                        "Sending attachment(s)",
                                        "Canceled",
                                        "Encoding the attachment(s)"};
    // Codes outside 0 to 9 give empty text.
    return status >= 0 && status <= 9 ? QString::fromLatin1(texts[status]) : QString();
}

TSMTP::Address TSMTP::SplitAddress(const QString& text)
{
    const int bar = text.indexOf(QLatin1Char('|'));
    // Text before the first bar fills the first field and text after it the second; without a bar,
    // the whole text fills the first and the second is empty.
    if (bar < 0) return {text, QString()};
    return {text.left(bar), text.mid(bar + 1)};
}

void TSMTP::setStatus(int s)
{
    if (m_status == s) return;
    m_status = s;
    emit statusChanged(s);
}

void TSMTP::setProgress(int p, bool notify)
{
    m_progress = p;
    if (notify) emit progressChanged(p);
}

void TSMTP::Cancel()
{
    TMailBase::Cancel();
    setStatus(Canceled);
    // Progress is zeroed without a progressChanged signal.
    m_progress = 0;
}

QStringList TSMTP::QuotedPrintable(const QString& line)
{
    const QByteArray bytes = line.toLatin1();
    QStringList out;
    QString current;
    auto push = [&](const QString& piece) {
        // A soft break ("=") keeps each encoded line within the limit.
        if (current.size() + piece.size() > QuotedPrintableLineMax - 1) {
            out << current + QLatin1Char('=');
            current.clear();
        }
        current += piece;
    };
    for (int i = 0; i < bytes.size(); ++i) {
        const quint8 c = quint8(bytes[i]);
        const bool last = i == bytes.size() - 1;
        // Printable ASCII other than "=" passes unchanged, as do space and tab unless they end the
        // line: "a b " becomes "a b=20", and "x=1" becomes "x=3D1".
        const bool plain = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last);
        push(plain ? QString(QLatin1Char(char(c))) : QStringLiteral("=%1").arg(c, 2, 16, QLatin1Char('0')).toUpper());
    }
    out << current;
    return out;
}

QStringList TSMTP::HeaderBlock(const QDateTime& date, const QString& messageId, bool withAttachments) const
{
    QStringList h;
    h << QStringLiteral("From:     ") + angle(SplitAddress(From));
    h << QStringLiteral("To:       ") + angle(SplitAddress(Recipient));
    // The first CC line carries the label, and later ones are indented by its ten characters;
    // every entry except the last ends in a comma.
    for (int i = 0; i < CC.size(); ++i) {
        const QString entry = angle(SplitAddress(CC[i])) + (i + 1 < CC.size() ? QStringLiteral(",") : QString());
        h << (i == 0 ? QStringLiteral("CC:       ") : QString(10, QLatin1Char(' '))) + entry;
    }
    // Required by the mail format; servers mark or refuse mail without them.
    h << QStringLiteral("Date: ") + mailDate(date);
    h << QStringLiteral("Message-ID: ") + messageId;
    if (ReturnReceipt) h << QStringLiteral("Return-Receipt-To: <") + SplitAddress(From).address + QLatin1Char('>');
    if (Priority == ptLow) h << QStringLiteral("X-Priority: 5");
    if (Priority == ptHigh) h << QStringLiteral("X-Priority: 1");
    if (!Subject.isEmpty()) h << QStringLiteral("Subject:  ") + Subject;
    // UU mail ends after the plain headers, adding only a marker when files follow.
    if (m_encoding == etUU) {
        if (withAttachments) h << QStringLiteral("X-Encoding:      UUENCODE");
        return h;
    }
    h << QStringLiteral("Mime-Version: 1.0");
    if (withAttachments) {
        // The multipart header, the preamble and the first boundary come before the text part's
        // own headers.
        h << QStringLiteral("Content-Type: multipart/mixed; boundary=\"%1\"").arg(m_boundary)
          << QStringLiteral("X-Encoding: MIME") << QString()
          << QStringLiteral("This is a multi-part message in MIME format.") << QString()
          << QStringLiteral("--") + m_boundary;
    }
    if (m_charSet == csUSASCII)
        h << QStringLiteral("Content-Type: text/plain; charset=\"us-ascii\"")
          << QStringLiteral("Content-Transfer-Encoding: 7bit");
    else
        h << QStringLiteral("Content-Type: text/plain; charset=\"iso-8859-1\"")
          << QStringLiteral("Content-Transfer-Encoding: quoted-printable");
    return h;
}

QString TSMTP::messageId() const
{
    // The domain is the part after the first "@" of From's address, then the local host name, then
    // "localhost".
    QString domain = SplitAddress(From).address.section(QLatin1Char('@'), 1);
    if (domain.isEmpty()) domain = QHostInfo::localHostName();
    if (domain.isEmpty()) domain = QStringLiteral("localhost");
    return QStringLiteral("<%1.%2@%3>")
        .arg(QDateTime::currentMSecsSinceEpoch())
        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))
        .arg(domain);
}

void TSMTP::readReply()
{
    QByteArray data;
    while (true) {
        data += Receive();
        // A reply is read only once the data ends in LF; partial reads keep collecting.
        if (!data.endsWith('\n')) continue;
        QList<QByteArray> lines = data.split('\n');
        lines.removeLast();  // after the final LF
        for (QByteArray& l : lines)
            if (l.endsWith('\r')) l.chop(1);
        const QByteArray& last = lines.last();
        // A last line of four characters or fewer, or one with "-" after the code, is not the end
        // of a multi-line reply: "250-first" keeps reading, and "250 ok" ends it.
        if (last.size() <= 4 || last[3] == '-') continue;
        for (const QByteArray& l : lines) Record(QString::fromLatin1(l));
        // 2xx and 354 (the answer to DATA) mean success; anything else raises with the text after
        // the code, so "550 no user" gives " no user".
        if (last[0] == '2' || last.startsWith("354")) return;
        m_error = true;
        throw EMailError(QString::fromLatin1(last.mid(3)));
    }
}

void TSMTP::command(const QString& line)
{
    SendLine(latin1(line));
    readReply();
}

void TSMTP::sendLines(const QStringList& lines, bool record)
{
    const int lastIndex = int(lines.size()) - 1;
    for (int i = 0; i <= lastIndex; ++i) {
        QByteArray l = latin1(lines[i]);
        // A line of the text that starts with "." would otherwise end the mail early.
        if (l.startsWith('.')) l.prepend('.');
        SendLine(l, record);
        if (m_status == SendingBody || m_status == SendingAttachments) {
            // Percent of the lines sent: 21 lines give steps of 5, and only multiples of 10 are
            // signalled.
            const int p = lastIndex > 0 ? i * 100 / lastIndex : 0;
            setProgress(p, p % 10 == 0);
        }
    }
}

void TSMTP::prepareAttachments()
{
    m_prepared.clear();
    if (Attachments.isEmpty()) return;
    setStatus(EncodingAttachments);
    try {
        for (const QString& name : Attachments) {
            QFile f(name);
            if (!f.open(QIODevice::ReadOnly)) throw EMailError(f.errorString());
            const QByteArray content = f.readAll();
            const QString base = QFileInfo(name).fileName();
            QStringList lines;
            if (m_encoding == etUU) {
                lines << QStringLiteral("begin 600 ") + base;
                // Each file is a begin line, then lines of at most 45 bytes, then the backquote
                // line and "end".
                for (int i = 0; i < content.size(); i += UULineBytes) lines << uuLine(content.mid(i, UULineBytes));
                lines << QStringLiteral("`") << QStringLiteral("end");
            } else {
                lines << QStringLiteral("--") + m_boundary
                      << QStringLiteral("Content-Type: application/octet-stream; name=\"%1\"").arg(base)
                      << QStringLiteral("Content-Transfer-Encoding: base64")
                      << QStringLiteral("Content-Disposition: attachment; filename=\"%1\"").arg(base) << QString();
                for (int i = 0; i < content.size(); i += Base64LineBytes)
                    lines << QString::fromLatin1(content.mid(i, Base64LineBytes).toBase64());
            }
            m_prepared << lines;
        }
        // The closing boundary follows the last file only.
        if (m_encoding == etMIME) m_prepared.last() << QString() << QStringLiteral("--") + m_boundary + QStringLiteral("--");
    } catch (const ECanceledError&) {
        throw;
    } catch (const std::exception&) {
        m_prepared.clear();
        Body << QString() << QStringLiteral("**%1 file(s) were attached to this").arg(Attachments.size())
             << QStringLiteral("**message.  They could not be sent due to error during encoding");
    }
}

void TSMTP::SendMail()
{
    // Text that becomes a command or a header line must stay one line.
    QStringList single{From, Recipient, Subject};
    // CC and BCC entries are checked as well.
    single << CC << BCC;
    for (const QString& s : single)
        if (hasLineBreak(s)) throw EMailError(QStringLiteral("Line breaks are not allowed in addresses or the subject"));

    m_error = false;
    setProgress(0, false);
    setStatus(Connecting);
    struct Closer {
        TSMTP& m;
        // Disconnects on every exit from SendMail, including a thrown failure.
        ~Closer() { m.Disconnect(); }
    } closer{*this};
    Connect();

    setStatus(LoggingIn);
    // The server's greeting.
    readReply();
    const Address from = SplitAddress(From);
    // HELO with the domain of From's address, or a bare HELO.
    command(UseDomainAddress ? QStringLiteral("HELO ") + from.address.section(QLatin1Char('@'), 1)
                             : QStringLiteral("HELO"));

    prepareAttachments();
    QStringList body = splitLines(Body);
    if (m_charSet == csISO8859) {
        QStringList encoded;
        for (const QString& l : body) encoded << QuotedPrintable(l);
        body = encoded;
    }

    setStatus(SendingCommands);
    // MAIL FROM is skipped when From has no address part.
    if (!from.address.isEmpty()) command(QStringLiteral("MAIL FROM:<") + from.address + QLatin1Char('>'));
    QStringList recipients{Recipient};
    recipients << CC << BCC;
    // BCC recipients get a RCPT TO but appear in no header.
    for (const QString& r : recipients) command(QStringLiteral("RCPT TO:<") + SplitAddress(r).address + QLatin1Char('>'));
    command(QStringLiteral("DATA"));

    setStatus(SendingHeaders);
    sendLines(HeaderBlock(QDateTime::currentDateTime(), messageId(), !m_prepared.isEmpty()), true);

    setStatus(SendingBody);
    // The empty line ends the headers; body and attachment lines are kept out of the transcript.
    SendLine(QByteArray(), false);
    sendLines(body, false);

    if (!m_prepared.isEmpty()) {
        setStatus(SendingAttachments);
        for (const QStringList& a : m_prepared) {
            SendLine(QByteArray(), false);
            sendLines(a, false);
        }
    }

    // The lone dot ends the data, and the reply to it says whether the server took the mail.
    SendLine(".");
    readReply();
    setProgress(0, true);

    setStatus(LoggingOut);
    command(QStringLiteral("QUIT"));
    setStatus(Idle);
    setProgress(0, false);
}
