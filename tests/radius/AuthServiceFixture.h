#pragma once
// The authentication service started through a real service manager on a
// free loopback port, reading a fresh RADIUS database on one of the drivers.
// Rows are written with bound parameters through the ODBC layer, password
// values in the console's stored form.
#include "SvcMgrHarness.h"
#include "THdbc.h"
#include "THenv.h"
#include "TestEnv.h"

#include <QHostAddress>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>
#include <optional>


struct RadclientResult {
    QString reply;     // "Access-Accept", "Access-Reject", "Access-Challenge", "Accounting-Response", or "" for none
    QString output;    // everything radclient printed
    QString attribute(const QString& name) const;  // the value text of a received attribute
};

class AuthServiceFixture : public ::testing::TestWithParam<TestDriver> {
protected:
    static constexpr const char* Secret = "t3sting-secret";
    static constexpr const char* EncryptionPassword = "db-encryption-pw";
    static constexpr const char* Welcome = "Welcome aboard";

    void SetUp() override;
    // Keys that replace the fresh data source's own (another server, say).
    virtual QMap<QString, QString> dsnOptions() const { return {}; }
    void TearDown() override;

    // Registry values the service reads; call before startService.
    void setValue(const char* section, const char* ident, const QString& value);
    void writeBlockedFile(const QStringList& lines);
    void startService();
    // The accounting service too, on a port of its own (acctPort).
    void startAccounting();
    void stopAccounting();
    // authsvc (or acctsvc) -debug as an ordinary process, as the console's debug start runs it.
    void startDebugRun(const QString& program = QStringLiteral("authsvc"));
    // Starts program -debug in p with env and returns what it printed up to
    // the line saying it runs (or until it gave up).
    static QString startDebugProcess(QProcess& p, const QString& program,
                                     const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
    // Ends it (SIGTERM) and returns all it printed.
    QString endDebugRun();
    QString databaseFile() const;
    void shareDatabase();
    void stopService();

    void sql(const QString& statement, const QVariantList& params = {});
    QString scalar(const QString& statement) { return TestEnv::scalar(dsn, statement); }
    void addNas(const QString& address, const QString& secret);
    // A logon name with attribute rows (attId, value, required); values of
    // attributes 2, 3 and 76 are stored encrypted as the console stores them.
    struct Row {
        int attId;
        QString value;
        int required;
    };
    void addUser(const QString& name, const QList<Row>& rows);

    // radclient on the service's port with the attribute lines given
    // (command "auth", or "status" for a Status-Server; "acct" goes to the
    // accounting service). One try: the wait is long enough for a loaded
    // machine where an answer is expected; pass SilenceWait where none is.
    static constexpr int SilenceWait = 1;
    RadclientResult radclient(const QStringList& attributes, const QString& secret = QString::fromLatin1(Secret),
                              const QString& command = QStringLiteral("auth"), int waitSeconds = 10);
    // One datagram from the given local address (and port, 0: any); the
    // answer, if any, within waitMs.
    std::optional<QByteArray> exchange(const QByteArray& datagram, const QHostAddress& from = QHostAddress::LocalHost,
                                       int waitMs = 1500, quint16 fromPort = 0);
    QString serviceLog() const { return mgr.readFile(QStringLiteral("authsvc.log")); }
    QString accountingLog() const { return mgr.readFile(QStringLiteral("acctsvc.log")); }

    SvcMgrHarness mgr;
    QString dsn;
    int port = 0;
    int acctPort = 0;
    QProcess debugRun;
    QString debugOutput;
    std::unique_ptr<THenv> env;
    std::unique_ptr<THdbc> conn;
};
