// The mail client: the wire dialogue and the header block against Debian's
// aiosmtpd, the faults against scripted peers on loopback.
#include "Clock.h"
#include "ScriptedSmtpPeer.h"
#include "SmtpSink.h"
#include "SocketErrorText.h"
#include "TSMTP.h"
#include "TestEnv.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {
// Not in the services database, so DefaultPort is the port used.
const QString UnlistedService = QStringLiteral("qrs-test-unlisted-smtp");

void aimAt(TSMTP& m, quint16 port)
{
    m.Server = QStringLiteral("127.0.0.1");
    m.ServiceName = UnlistedService;
    m.DefaultPort = port;
}

// What SendMail raised: its message, or empty on success.
QString sendError(TSMTP& m)
{
    // Only EMailError is caught. Any other exception leaves the test, so an unexpected kind of
    // failure shows up as a test error rather than as a wrong message.
    try {
        m.SendMail();
        return QString();
    } catch (const EMailError& e) {
        return e.message();
    }
}

// A clock that jumps a second ahead every 10 ms of real time, so a 30 s
// step time-out is reached at once without the test waiting for it.
struct FastClock {
    // Installed as the process clock while this object lives. The destructor clears it again, so a
    // FastClock must not outlive the test that relies on it.
    ManualClock clock;
    QTimer ticker;
    FastClock()
    {
        Clock::setInstance(&clock);
        // Each tick adds 1000 ms, so a 30 s time-out is reached after about 30 ticks, roughly 300
        // ms of real time. The ticks fire only while the Qt event loop runs.
        QObject::connect(&ticker, &QTimer::timeout, [this] { clock.advance(1000); });
        ticker.start(10);
    }
    ~FastClock() { Clock::setInstance(nullptr); }
};
}  // namespace

TEST(SmtpHeaders, BlockLineByLine)
{
    TSMTP m;
    // The part after '|' is the display name, copied as written. Its trailing space is the only
    // space before '<' in the expected From line; the CC names without one run straight into the
    // bracket.
    m.From = QStringLiteral("alarm@example.org|RADIUS Alarm ");
    m.Recipient = QStringLiteral("admin@example.org");
    // Three CC entries become one CC header continued on two indented lines, each but the last
    // ending with a comma. An entry without '|' gets only the bracketed address.
    m.CC = QStringList{QStringLiteral("a@example.org|A"), QStringLiteral("b@example.org"), QStringLiteral("c@example.org|C")};
    // The BCC address appears nowhere in the expected block.
    m.BCC = QStringList{QStringLiteral("hidden@example.org")};
    // Adds a Return-Receipt-To line carrying the sender's address.
    m.ReturnReceipt = true;
    // High priority gives X-Priority 1; the low priority set further down gives 5.
    m.Priority = TSMTP::ptHigh;
    m.Subject = QStringLiteral("ALERT, RADIUS SERVER DOWN!");
    // A fixed time with a 3600 s offset makes the Date line fully predictable, shown as +0100.
    const QDateTime date(QDate(2026, 12, 13), QTime(13, 40, 5), Qt::OffsetFromUTC, 3600);
    const QStringList expected{
        QStringLiteral("From:     RADIUS Alarm <alarm@example.org>"),
        QStringLiteral("To:       <admin@example.org>"),
        QStringLiteral("CC:       A<a@example.org>,"),
        QStringLiteral("          <b@example.org>,"),
        QStringLiteral("          C<c@example.org>"),
        QStringLiteral("Date: Sun, 13 Dec 2026 13:40:05 +0100"),
        QStringLiteral("Message-ID: <1.2@example.org>"),
        QStringLiteral("Return-Receipt-To: <alarm@example.org>"),
        QStringLiteral("X-Priority: 1"),
        QStringLiteral("Subject:  ALERT, RADIUS SERVER DOWN!"),
        QStringLiteral("Mime-Version: 1.0"),
        QStringLiteral("Content-Type: text/plain; charset=\"us-ascii\""),
        QStringLiteral("Content-Transfer-Encoding: 7bit"),
    };
    // The Message-ID is inserted exactly as passed, brackets included. With the third argument
    // false and the default character set, the block ends with single-part text/plain us-ascii,
    // 7bit headers.
    EXPECT_EQ(m.HeaderBlock(date, QStringLiteral("<1.2@example.org>"), false), expected);

    m.Priority = TSMTP::ptLow;
    // ISO-8859 switches the text part to charset iso-8859-1 with quoted-printable transfer
    // encoding.
    m.SetCharSet(TSMTP::csISO8859);
    const QStringList iso = m.HeaderBlock(date, QStringLiteral("<x@y>"), true);
    EXPECT_TRUE(iso.contains(QStringLiteral("X-Priority: 5")));
    // Only the tail from Mime-Version on is compared, so the address lines before it need not be
    // repeated.
    const int at = int(iso.indexOf(QStringLiteral("Mime-Version: 1.0")));
    ASSERT_GE(at, 0);
    // With the third argument true, the block turns multipart/mixed. A preamble line sits between
    // blank lines, then the opening delimiter ("--" plus the boundary), then the text part's own
    // headers.
    const QStringList mime{
        QStringLiteral("Mime-Version: 1.0"),
        QStringLiteral("Content-Type: multipart/mixed; boundary=\"%1\"").arg(m.Boundary()),
        QStringLiteral("X-Encoding: MIME"), QString(),
        QStringLiteral("This is a multi-part message in MIME format."), QString(),
        QStringLiteral("--") + m.Boundary(),
        QStringLiteral("Content-Type: text/plain; charset=\"iso-8859-1\""),
        QStringLiteral("Content-Transfer-Encoding: quoted-printable"),
    };
    EXPECT_EQ(iso.mid(at), mime);
    // The boundary is exactly eight characters, each a digit from 0 to 8.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-8]{8}$")).match(m.Boundary()).hasMatch());

    // UU: the character set follows, and only attachments get a header.
    m.SetEncoding(TSMTP::etUU);
    // Choosing UU encoding forces US-ASCII, and a later SetCharSet does not change it.
    EXPECT_EQ(m.CharSet(), TSMTP::csUSASCII);
    m.SetCharSet(TSMTP::csISO8859);
    EXPECT_EQ(m.CharSet(), TSMTP::csUSASCII);
    // With UU and no attachments the block stops at Subject, with no MIME lines. With attachments
    // it ends with the X-Encoding line.
    EXPECT_EQ(m.HeaderBlock(date, QStringLiteral("<x@y>"), false).last(), QStringLiteral("Subject:  ALERT, RADIUS SERVER DOWN!"));
    EXPECT_EQ(m.HeaderBlock(date, QStringLiteral("<x@y>"), true).last(), QStringLiteral("X-Encoding:      UUENCODE"));
}

TEST(SmtpHeaders, QuotedPrintableAndStatusTexts)
{
    // Each case maps one input line to the lines QuotedPrintable returns. Non-ASCII characters and
    // '=' become =XX hex (é gives =E9, '=' gives =3D), and a trailing space becomes =20. An
    // 80-character line is split after 75 characters plus a soft-break '=', making a 76-character
    // first line and a 5-character second.
    struct Case {
        QString in;
        QStringList out;
    } cases[] = {
        {QStringLiteral("plain text"), {QStringLiteral("plain text")}},
        {QString::fromLatin1("caf\xe9 = 1"), {QStringLiteral("caf=E9 =3D 1")}},
        {QStringLiteral("trailing "), {QStringLiteral("trailing=20")}},
        {QString(80, QLatin1Char('x')), {QString(75, QLatin1Char('x')) + QLatin1Char('='), QString(5, QLatin1Char('x'))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(TSMTP::QuotedPrintable(c.in), c.out);
    }
    // Both ends of the range 1..9 are checked; 0 and 10, just outside it, give empty text.
    EXPECT_EQ(TSMTP::StatusText(0), QString());
    EXPECT_EQ(TSMTP::StatusText(1), QStringLiteral("Connecting to Server"));
    EXPECT_EQ(TSMTP::StatusText(9), QStringLiteral("Encoding the attachment(s)"));
    EXPECT_EQ(TSMTP::StatusText(10), QString());
    // A known errno reads as the C library's own message in the local encoding. An unknown number
    // falls back to a fixed text that contains the number.
    EXPECT_EQ(SocketErrorText::text(ECONNREFUSED), QString::fromLocal8Bit(std::strerror(ECONNREFUSED)));
    EXPECT_EQ(SocketErrorText::text(99999), QStringLiteral("Winsock Error No. 99999"));
}

TEST(SmtpServer, MailWithCcAndBccArrivesWithTheExactHeaderBlock)
{
    SmtpSink sink;
    QString error;
    // start reports its reason through error; nothing can be sent without the sink, so the test
    // stops here.
    ASSERT_TRUE(sink.start(&error)) << error.toStdString();

    TSMTP m;
    aimAt(m, sink.port());
    m.From = QStringLiteral("alarm@example.org|Alarm");
    m.Recipient = QStringLiteral("admin@example.org");
    m.CC = QStringList{QStringLiteral("ops@example.org|Ops")};
    m.BCC = QStringList{QStringLiteral("hidden@example.org")};
    m.Subject = QStringLiteral("ALERT, RADIUS SERVER DOWN!");
    // A line of one "." and one starting with "." must arrive as written.
    m.Body = QStringList{QStringLiteral("first"), QStringLiteral("."), QStringLiteral(".hidden"), QStringLiteral("last")};
    QList<int> statuses;
    // Collects every status change in the order emitted.
    QObject::connect(&m, &TSMTP::statusChanged, [&](int s) { statuses << s; });
    ASSERT_EQ(sendError(m), QString());
    // The statuses must come in exactly this order, ending with 0, whose StatusText is empty.
    EXPECT_EQ(statuses, (QList<int>{1, 2, 5, 4, 6, 3, 0}));

    SmtpSink::Message got;
    // message returns false when message number 1 is not available, which stops the test.
    ASSERT_TRUE(sink.message(1, &got));
    // The envelope lists the sender, then the To, CC and BCC recipients in that order. The BCC
    // address travels only on the envelope.
    EXPECT_EQ(got.envelope, (QStringList{QStringLiteral("alarm@example.org"), QStringLiteral("admin@example.org"),
                                          QStringLiteral("ops@example.org"), QStringLiteral("hidden@example.org")}));
    const QString text = QString::fromLatin1(got.data);
    // The first blank line ends the headers; the body starts four characters after it.
    const int split = int(text.indexOf(QStringLiteral("\r\n\r\n")));
    ASSERT_GT(split, 0);
    QStringList headers = text.left(split).split(QStringLiteral("\r\n"));
    const QRegularExpression date(QStringLiteral("^Date: [A-Z][a-z]{2}, \\d{2} [A-Z][a-z]{2} \\d{4} \\d{2}:\\d{2}:\\d{2} [+-]\\d{4}$"));
    const QRegularExpression id(QStringLiteral("^Message-ID: <[0-9a-f.]+@example\\.org>$"));
    // Nine header lines are expected. Date and Message-ID change on every run, so they are matched
    // by pattern at positions 3 and 4 and then dropped, leaving seven lines for exact comparison.
    ASSERT_EQ(headers.size(), 9) << text.toStdString();
    EXPECT_TRUE(date.match(headers[3]).hasMatch()) << headers[3].toStdString();
    EXPECT_TRUE(id.match(headers[4]).hasMatch()) << headers[4].toStdString();
    // Index 4 is removed first, so that index 3 still holds the Date line when it is removed.
    headers.removeAt(4);
    headers.removeAt(3);
    // With ReturnReceipt and Priority left as they were, neither Return-Receipt-To nor X-Priority
    // appears.
    EXPECT_EQ(headers, (QStringList{QStringLiteral("From:     Alarm<alarm@example.org>"),
                                    QStringLiteral("To:       <admin@example.org>"),
                                    QStringLiteral("CC:       Ops<ops@example.org>"),
                                    QStringLiteral("Subject:  ALERT, RADIUS SERVER DOWN!"),
                                    QStringLiteral("Mime-Version: 1.0"),
                                    QStringLiteral("Content-Type: text/plain; charset=\"us-ascii\""),
                                    QStringLiteral("Content-Transfer-Encoding: 7bit")}));
    // The receiving server removes the added dots, so "." and ".hidden" come back unchanged. Every
    // line, the last one too, ends with CRLF.
    EXPECT_EQ(text.mid(split + 4), QStringLiteral("first\r\n.\r\n.hidden\r\nlast\r\n"));
    // The BCC address must not appear anywhere in the delivered text.
    EXPECT_FALSE(text.contains(QStringLiteral("hidden@example.org")));
}

TEST(SmtpPeer, DialogueOfAnAddressWithoutDomainAndAMultiLineReply)
{
    ScriptedSmtpPeer peer;
    // A reply with continuation lines: the client has to read on until the line whose code is
    // followed by a space.
    peer.replies["HELO"] = "250-peer greets you\r\n250-SIZE 1000\r\n250 HELP\r\n";
    TSMTP m;
    aimAt(m, peer.port());
    // Addresses without a domain are sent bracketed as given.
    m.From = m.Recipient = QStringLiteral("admin");
    m.Body = QStringList{QStringLiteral("."), QStringLiteral("two\nlines")};
    ASSERT_EQ(sendError(m), QString());
    // At least the four commands checked below plus the final QUIT.
    ASSERT_GE(peer.received.size(), 5);
    // Here HELO goes out with nothing after its space.
    EXPECT_EQ(peer.received.mid(0, 4), (QList<QByteArray>{"HELO ", "MAIL FROM:<admin>", "RCPT TO:<admin>", "DATA"}));
    EXPECT_EQ(peer.received.last(), QByteArray("QUIT"));
    // Dot-stuffed on the wire; an embedded line break makes two lines.
    const int blank = int(peer.dataLines.indexOf(QByteArray()));
    // After the blank line that ends the headers, the lone "." is sent doubled and "two\nlines" is
    // sent as two separate lines.
    EXPECT_EQ(peer.dataLines.mid(blank + 1), (QList<QByteArray>{"..", "two", "lines"}));
    // The transcript keeps server replies, continuation lines included.
    EXPECT_TRUE(m.Transcript().contains(QStringLiteral("250-SIZE 1000")));
    EXPECT_FALSE(m.Transcript().contains(QStringLiteral("..")));  // body lines stay out of it
}

TEST(SmtpPeer, Faults)
{
    // Each case sets the peer's greeting and, when verb is non-empty, the reply to that one
    // command. error is the expected message: for a rejection, the reply text after its
    // three-digit code, leading space kept. A reply of only three characters, a silent greeting
    // and no answer after the closing "." all end in the step time-out. In none of these cases is
    // QUIT sent.
    struct Case {
        const char* name;
        QByteArray greeting;
        QByteArray verb, reply;
        QString error;
        bool quitSent;
    } cases[] = {
        {"554 greeting", "554 No service here\r\n", "", "", QStringLiteral(" No service here"), false},
        {"rejected recipient", "220 hi\r\n", "RCPT", "550 5.1.1 No such user\r\n", QStringLiteral(" 5.1.1 No such user"), false},
        {"3-character reply", "220 hi\r\n", "HELO", "250\r\n", QStringLiteral("Operation timed out"), false},
        {"stalled greeting", "", "", "", QStringLiteral("Operation timed out"), false},
        {"no answer to the data", "220 hi\r\n", ".", "", QStringLiteral("Operation timed out"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created inside the loop, so each case gets a fresh clock, and the clock is cleared again
        // when the case ends.
        FastClock fast;
        ScriptedSmtpPeer peer;
        peer.greeting = c.greeting;
        // An empty verb leaves every reply at the peer's default.
        if (!c.verb.isEmpty()) peer.replies[c.verb] = c.reply;
        TSMTP m;
        aimAt(m, peer.port());
        // Thirty seconds, which FastClock reaches after about 30 ticks.
        m.TimeOut = 30;
        m.From = m.Recipient = QStringLiteral("admin@example.org");
        m.Body = QStringList{QStringLiteral("x")};
        EXPECT_EQ(sendError(m), c.error);
        EXPECT_EQ(peer.received.contains("QUIT"), c.quitSent);
    }
}

TEST(SmtpPeer, RefusedConnectionIsReportedAtOnce)
{
    // A 30 s time-out passes in a moment: a refusal reported only by the
    // time-out shows as "Operation timed out".
    FastClock fast;
    quint16 closed;
    {
        // Listening on port 0 takes a free port from the system. The server closes when this block
        // ends, leaving a port with no listener.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closed = probe.serverPort();
    }
    TSMTP m;
    aimAt(m, closed);
    m.TimeOut = 30;
    m.From = m.Recipient = QStringLiteral("admin@example.org");
    // The refusal text itself must come back, not the time-out text.
    EXPECT_EQ(sendError(m), QString::fromLocal8Bit(std::strerror(ECONNREFUSED)));
}

TEST(SmtpPeer, CancelEndsTheWait)
{
    ScriptedSmtpPeer peer;
    // An empty greeting keeps the peer silent, so the client stays waiting for the greeting.
    peer.greeting.clear();
    TSMTP m;
    aimAt(m, peer.port());
    m.From = m.Recipient = QStringLiteral("admin@example.org");
    // Uses m as the timer's context, so the timer is dropped if m goes first. It can fire only
    // while SendMail's wait runs the event loop.
    QTimer::singleShot(50, &m, [&] { m.Cancel(); });
    EXPECT_EQ(sendError(m), QStringLiteral("Operation has been canceled"));
    // The status stays Canceled after SendMail returns.
    EXPECT_EQ(m.CurrentStatus(), TSMTP::Canceled);
}

TEST(SmtpPeer, LineBreakInAnAddressIsRefusedBeforeConnecting)
{
    ScriptedSmtpPeer peer;
    TSMTP m;
    aimAt(m, peer.port());
    m.From = QStringLiteral("admin@example.org");
    // Written out as is, this recipient would add a second RCPT command to the dialogue.
    m.Recipient = QStringLiteral("admin@example.org>\r\nRCPT TO:<victim@example.org");
    EXPECT_EQ(sendError(m), QStringLiteral("Line breaks are not allowed in addresses or the subject"));
    // Nothing reached the peer: the address is checked before any connection is made.
    EXPECT_TRUE(peer.received.isEmpty());
}

TEST(SmtpPeer, ServicesDatabaseDecidesThePort)
{
    // Debian lists smtp as 25; an unlisted name falls back to DefaultPort.
    EXPECT_EQ(TMailBase::LookupService(QStringLiteral("smtp")), 25);
    // An unknown service name gives 0.
    EXPECT_EQ(TMailBase::LookupService(UnlistedService), 0);
}

TEST(SmtpPeer, AttachmentsAndOneThatCannotBeRead)
{
    const QString file = TestEnv::workDir() + QStringLiteral("/report.bin");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Eight bytes including a NUL and 0xFF. The length is passed explicitly because a plain
        // char pointer would stop at the NUL.
        f.write(QByteArray("\x00\x01hello\xff", 8));
    }
    ScriptedSmtpPeer peer;
    TSMTP m;
    aimAt(m, peer.port());
    m.From = m.Recipient = QStringLiteral("admin@example.org");
    m.Body = QStringList{QStringLiteral("see attached")};
    m.Attachments = QStringList{file};
    QList<int> statuses;
    QObject::connect(&m, &TSMTP::statusChanged, [&](int s) { statuses << s; });
    ASSERT_EQ(sendError(m), QString());
    // With an attachment, status 9 (encoding the attachments) follows 2, and 7 comes before 3.
    EXPECT_EQ(statuses, (QList<int>{1, 2, 9, 5, 4, 6, 7, 3, 0}));
    const QList<QByteArray>& d = peer.dataLines;
    const QByteArray boundary = m.Boundary().toLatin1();
    EXPECT_TRUE(d.contains("Content-Type: multipart/mixed; boundary=\"" + boundary + "\""));
    EXPECT_TRUE(d.contains("Content-Disposition: attachment; filename=\"report.bin\""));
    // The file is short enough that its whole Base64 form is one line.
    EXPECT_TRUE(d.contains(QByteArray("\x00\x01hello\xff", 8).toBase64()));
    // The closing delimiter is the last line of the data.
    EXPECT_EQ(d.last(), "--" + boundary + "--");

    // An attachment that cannot be read: the mail goes without it, saying so.
    ScriptedSmtpPeer second;
    // The same client object is reused; only its port changes.
    aimAt(m, second.port());
    // The file does not exist, yet the mail is still sent, ending with a notice instead of the
    // attachment.
    m.Attachments = QStringList{TestEnv::workDir() + QStringLiteral("/missing.bin")};
    ASSERT_EQ(sendError(m), QString());
    EXPECT_EQ(second.dataLines.mid(second.dataLines.size() - 3),
              (QList<QByteArray>{"", "**1 file(s) were attached to this",
                                 "**message.  They could not be sent due to error during encoding"}));
    // No multipart header using the first mail's boundary appears in the second mail.
    EXPECT_FALSE(second.dataLines.contains("Content-Type: multipart/mixed; boundary=\"" + boundary + "\""));
}
