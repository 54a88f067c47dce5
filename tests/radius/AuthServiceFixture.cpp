/*
 * For each driver parameter, creates a fresh RADIUS database behind a new ODBC data source, starts
 * the service manager, and writes the service's registry settings and a loopback NAS before any
 * test body runs. Tests then seed rows with sql, addNas and addUser over the fixture's own
 * connection. startService, startAccounting and startDebugRun first call shareDatabase so the
 * services' account can open the files. Tests talk to the services with radclient or with raw
 * datagrams through exchange. TearDown ends a debug run, then stops the manager, then drops the
 * connection before its environment.
 */
#include "AuthServiceFixture.h"

#include "ConfigValues.h"
#include "RadiusSchema.h"
#include "SchemaInstaller.h"
#include "StoredForm.h"
#include "THdbc.h"
#include "THenv.h"
#include "THstmt.h"
#include "TNewReg.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QRegularExpression>
#include <QUdpSocket>

#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString Auth = QStringLiteral("RADIUS Authentication");
const QString Acct = QStringLiteral("RADIUS Accounting");
// Incremented before use, so the data sources are named AUTH1, AUTH2 and so on, and no name
// repeats within one test process.
int g_serial = 0;
}  // namespace

// Matches a line that starts with whitespace, then the escaped name, then " = ". The first match
// is trimmed and loses one pair of surrounding double quotes, so the line `  Reply-Message = "Hi"`
// yields Hi. An absent attribute gives a null QString.
QString RadclientResult::attribute(const QString& name) const
{
    const QRegularExpression re(QStringLiteral("^\\s+%1 = (.*)$").arg(QRegularExpression::escape(name)),
                                QRegularExpression::MultilineOption);
    // Searching only from the first "Received " keeps attributes that radclient echoes from the
    // request it sent out of the match.
    const QString received = output.mid(output.indexOf(QStringLiteral("Received ")));
    const auto m = re.match(received);
    if (!m.hasMatch()) return QString();
    QString v = m.captured(1).trimmed();
    if (v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))) v = v.mid(1, v.size() - 2);
    return v;
}

void AuthServiceFixture::SetUp()
{
    // A SQLite database lives in the instance directory, which the manager
    // shares with the services' account, as an installation keeps it.
    QMap<QString, QString> options = dsnOptions();
    // Only SQLite gets a Database key; the other drivers get just the options from dsnOptions.
    if (GetParam() == TestDriver::SQLite) options.insert(QStringLiteral("Database"), databaseFile());
    dsn = TestEnv::makeDsn(GetParam(), QStringLiteral("AUTH%1").arg(++g_serial), options);
    SchemaInstaller installer;
    // The schema must be in place before the manager starts; a failed ASSERT here ends the test
    // before its body runs.
    ASSERT_TRUE(installer.installOnDataSource(dsn, QString(), QString())) << installer.errorText().toStdString();
    QString error;
    ASSERT_TRUE(mgr.start(&error)) << error.toStdString();

    // The environment is handed to the connection before the data source is named. sql and
    // shareDatabase both work through this connection.
    env = std::make_unique<THenv>();
    conn = std::make_unique<THdbc>();
    conn->SetHenv(env.get());
    conn->SetDataSource(dsn);

    port = SvcMgrHarness::freeUdpPort();
    mgr.setUdpPort(true, port);
    // The accounting port is drawn again until it differs from the authentication port, so the two
    // services never share one.
    do acctPort = SvcMgrHarness::freeUdpPort();
    while (acctPort == port);
    mgr.setUdpPort(false, acctPort);
    setValue("ODBC", "NameDS", dsn);
    // Both data-source keys name the same DSN, so every lookup reads the one fresh database.
    setValue("ODBC", "RADIUSDS", dsn);
    // The same password is used by addUser to encrypt stored values, so the service can decrypt
    // what the fixture wrote.
    setValue("Security", "Password", QString::fromLatin1(EncryptionPassword));
    setValue("MISC", "Welcome Message", QString::fromLatin1(Welcome));
    for (const char* log : {"Log Errors", "Log Accepts", "Log Requests", "Log Challenge"}) setValue("MISC", log, "1");
    // The same path that writeBlockedFile writes.
    setValue("MISC", "BlockedIPFile", mgr.instanceDir() + QStringLiteral("/blocked.txt"));
    // Registers the loopback address with the fixture Secret, so requests from radclient and
    // exchange come from a known NAS.
    addNas(QStringLiteral("127.0.0.1"), QString::fromLatin1(Secret));
}

void AuthServiceFixture::TearDown()
{
    // A debug run is ended before the manager stops. The connection is reset before the
    // environment its handle was given.
    if (debugRun.state() != QProcess::NotRunning) endDebugRun();
    mgr.stop();
    conn.reset();
    env.reset();
}

void AuthServiceFixture::setValue(const char* section, const char* ident, const QString& value)
{
    // Each call opens the authentication service's registry family; services started afterwards
    // read the value.
    TNewReg reg(ConfigFamily::AuthService);
    reg.WriteString(QString::fromLatin1(section), QString::fromLatin1(ident), value);
}

void AuthServiceFixture::writeBlockedFile(const QStringList& lines)
{
    QFile f(mgr.instanceDir() + QStringLiteral("/blocked.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Truncate replaces any earlier list, and each line ends in CRLF. The file is closed when f
    // leaves scope.
    for (const QString& l : lines) f.write(l.toUtf8() + "\r\n");
}

QString AuthServiceFixture::databaseFile() const
{
    // The same path that SetUp gives SQLite as its Database key.
    return mgr.instanceDir() + QStringLiteral("/radius.db");
}

void AuthServiceFixture::shareDatabase()
{
    // The test's own connection closes, so SQLite's side files go with it;
    // what stays is given to the instance directory's group, as set-up does.
    conn->Release();
    struct stat dir {};
    // If the instance directory cannot be stat'ed, nothing is regrouped.
    if (::stat(QFile::encodeName(mgr.instanceDir()).constData(), &dir) != 0) return;
    auto share = [&](const QString& file) {
        const QByteArray f = QFile::encodeName(file);
        // A uid of -1 leaves the owner unchanged, so only the group becomes the directory's. The
        // mode is set to 0660 only when that change succeeds.
        if (::chown(f.constData(), uid_t(-1), dir.st_gid) == 0) ::chmod(f.constData(), 0660);
    };
    // The driver manager opens the data source file for writing even to read it.
    share(qEnvironmentVariable("ODBCINI"));
    // The server's socket folder is open to the services' account through its group (TestAccount).
    if (GetParam() != TestDriver::SQLite) return;
    const QDir instance(mgr.instanceDir());
    // Matches the main database file plus any WAL and shared-memory side files still present after
    // the release.
    for (const QString& f : instance.entryList({QStringLiteral("*.db"), QStringLiteral("*.db-wal"), QStringLiteral("*.db-shm")}))
        share(instance.filePath(f));
}

void AuthServiceFixture::startDebugRun(const QString& program)
{
    // Files are regrouped before the child starts, so it can open them at once.
    shareDatabase();
    debugOutput = startDebugProcess(debugRun, program);
    ASSERT_TRUE(debugOutput.contains(QStringLiteral("running in debug mode"))) << debugOutput.toStdString();
}

QString AuthServiceFixture::startDebugProcess(QProcess& p, const QString& program, const QProcessEnvironment& env)
{
    // The environment must be set before start. Merged channels put stderr into the same captured
    // text.
    p.setProcessEnvironment(env);
    p.setProgram(SvcMgrHarness::bin(program));
    p.setArguments({QStringLiteral("-debug")});
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start();
    QString out;
    // If the process does not start within 5 s, the empty result fails the caller's banner check.
    if (!p.waitForStarted(5000)) return out;
    QElapsedTimer t;
    t.start();
    // Reads in 100 ms steps for up to 10 s until the banner appears. Whatever was read is returned
    // even on timeout, and the process keeps running.
    while (!out.contains(QStringLiteral("running in debug mode")) && t.elapsed() < 10000) {
        p.waitForReadyRead(100);
        out += QString::fromUtf8(p.readAll());
    }
    return out;
}

QString AuthServiceFixture::endDebugRun()
{
    // Stops the process and waits up to 20 s. The remaining output is appended to what
    // startDebugRun captured, so the result holds everything.
    debugRun.terminate();
    debugRun.waitForFinished(20000);
    debugOutput += QString::fromUtf8(debugRun.readAll());
    return debugOutput;
}

void AuthServiceFixture::startService()
{
    shareDatabase();
    // Installing must exit with 0 before the manager is asked to start the service by its display
    // name. A failed state wait prints the service log.
    ASSERT_EQ(mgr.run(QStringLiteral("authsvc"), {QStringLiteral("-install")}).exitCode, 0);
    const ProcResult r = mgr.qrssc({QStringLiteral("start"), Auth});
    ASSERT_EQ(r.exitCode, 0) << (r.out + r.err).toStdString();
    ASSERT_TRUE(mgr.waitForState(Auth, Scm::Running)) << serviceLog().toStdString();
}

void AuthServiceFixture::startAccounting()
{
    shareDatabase();
    // Same sequence as startService, for the accounting program and its log.
    ASSERT_EQ(mgr.run(QStringLiteral("acctsvc"), {QStringLiteral("-install")}).exitCode, 0);
    const ProcResult r = mgr.qrssc({QStringLiteral("start"), Acct});
    ASSERT_EQ(r.exitCode, 0) << (r.out + r.err).toStdString();
    ASSERT_TRUE(mgr.waitForState(Acct, Scm::Running)) << accountingLog().toStdString();
}

void AuthServiceFixture::stopAccounting()
{
    // The stop command's result is not checked; only reaching Stopped within 20 s is.
    mgr.qrssc({QStringLiteral("stop"), Acct});
    ASSERT_TRUE(mgr.waitForState(Acct, Scm::Stopped, 20000));
}

void AuthServiceFixture::stopService()
{
    // While a debug run is active it counts as the service, so it is ended instead of asking the
    // manager.
    if (debugRun.state() != QProcess::NotRunning) {
        endDebugRun();
        return;
    }
    mgr.qrssc({QStringLiteral("stop"), Auth});
    ASSERT_TRUE(mgr.waitForState(Auth, Scm::Stopped, 20000));
}

void AuthServiceFixture::sql(const QString& statement, const QVariantList& params)
{
    THstmt st;
    st.SetHdbc(conn.get());
    st.SetSQL(statement);
    ASSERT_TRUE(st.Prepare());
    // Both buffers are sized once and never grow, so the bound pointers stay valid until Execute.
    // Each index uses the slot of one vector only: int variants bind as SQL_INTEGER, everything
    // else as UTF-8 VARCHAR, with parameter numbers starting at 1.
    std::vector<QByteArray> texts(size_t(params.size()));
    std::vector<SQLINTEGER> ints(size_t(params.size()));
    for (int i = 0; i < params.size(); ++i) {
        if (params[i].typeId() == QMetaType::Int) {
            ints[size_t(i)] = params[i].toInt();
            st.BindParamTyped(SQLUSMALLINT(i + 1), SQL_C_SLONG, &ints[size_t(i)], SQL_INTEGER);
        } else {
            texts[size_t(i)] = params[i].toString().toUtf8();
            st.BindParamTyped(SQLUSMALLINT(i + 1), SQL_C_CHAR, texts[size_t(i)].data(), SQL_VARCHAR);
        }
    }
    ASSERT_TRUE(st.Execute()) << statement.toStdString();
}

void AuthServiceFixture::addNas(const QString& address, const QString& secret)
{
    // The vendor id 0 goes with the schema's standard vendor name, and the NAS is named "nas "
    // plus its address.
    sql(QStringLiteral("INSERT INTO NAS (NASIPAddress, NASName, Secret, NASVendorID, VendorName) VALUES (?, ?, ?, ?, ?)"),
        {address, QStringLiteral("nas ") + address, secret, 0, QString::fromLatin1(RadiusSchema::StandardVendorName)});
}

void AuthServiceFixture::addUser(const QString& name, const QList<Row>& rows)
{
    // The LOGONAME row goes in first, then one ATTUSEDB row per entry.
    sql(QStringLiteral("INSERT INTO LOGONAME (LOGONNAME) VALUES (?)"), {name});
    // Counts rows per attribute id. Two rows for attribute 2 get AttOrder 0 and 1, while a lone
    // row for attribute 3 gets 0.
    QMap<int, int> order;
    for (const Row& r : rows) {
        const QString stored = RadiusSchema::isEncryptedAttribute(r.attId)
                                   ? EncryptAttributeValue(r.value, QString::fromLatin1(EncryptionPassword))
                                   : r.value;
        sql(QStringLiteral("INSERT INTO ATTUSEDB (LOGONNAME, ATTID, ATTValue, AttOrder, ATTRequired) VALUES (?, ?, ?, ?, ?)"),
            {name, r.attId, stored, order[r.attId]++, r.required});
    }
}

RadclientResult AuthServiceFixture::radclient(const QStringList& attributes, const QString& secret,
                                              const QString& command, int waitSeconds)
{
    QProcess p;
    // -r 1 allows one attempt and -t sets its wait. Only the "acct" command goes to acctPort;
    // "auth" and "status" go to port.
    p.start(QStringLiteral("radclient"), {QStringLiteral("-x"), QStringLiteral("-r"), QStringLiteral("1"),
                                          QStringLiteral("-t"), QString::number(waitSeconds),
                                          QStringLiteral("127.0.0.1:%1").arg(command == QLatin1String("acct") ? acctPort : port),
                                          command, secret});
    // One attribute per line with a trailing newline. Closing the write channel ends radclient's
    // input.
    p.write(attributes.join(QLatin1Char('\n')).toUtf8() + '\n');
    p.closeWriteChannel();
    // Waits 20 s beyond radclient's own timeout, so a slow exit is still collected.
    p.waitForFinished((waitSeconds + 20) * 1000);
    RadclientResult r;
    // stdout followed by stderr, concatenated rather than interleaved.
    r.output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    // "Received Access-Accept Id 7" gives Access-Accept. With no match, reply stays empty, which
    // tests compare with "".
    const auto m = QRegularExpression(QStringLiteral("Received ((Access|Accounting)-[A-Za-z]+) Id")).match(r.output);
    if (m.hasMatch()) r.reply = m.captured(1);
    return r;
}

std::optional<QByteArray> AuthServiceFixture::exchange(const QByteArray& datagram, const QHostAddress& from, int waitMs,
                                                       quint16 fromPort)
{
    QUdpSocket s;
    // A fromPort of 0 lets the system choose the port; a failed bind returns nullopt without
    // sending.
    if (!s.bind(from, fromPort)) return std::nullopt;
    // Always sent to the authentication port on loopback, whatever address it is bound to.
    s.writeDatagram(datagram, QHostAddress::LocalHost, quint16(port));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < waitMs) {
        // Polls in 50 ms steps and returns the first datagram, or nullopt once waitMs has passed.
        if (s.waitForReadyRead(50) || s.hasPendingDatagrams()) return s.receiveDatagram().data();
    }
    return std::nullopt;
}
