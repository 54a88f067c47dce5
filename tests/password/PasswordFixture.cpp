/*
 * Builds and queries a fresh RADIUS database for each password test. setUpDatabase must run first:
 * it makes a new data source with the schema installed, creates Henv1 and Hdbc1 under one owning
 * QObject, binds Hdbc1 to that source and clears the encryption password in the AuthService
 * registry; tearDownDatabase releases the owner. The row helpers insert into and read from
 * ATTGRPDT and ATTUSEDB through exec and scalar, quoting every text with SqlText::quote. allRows
 * flattens both tables into strings a test can compare, and the two password methods write and
 * read one registry value.
 */
#include "PasswordFixture.h"

#include "TEncryptionPasswordStore.h"

#include "ConfigValues.h"
#include "SchemaInstaller.h"
#include "SqlText.h"
#include "TNewReg.h"

void PasswordFixture::setUpDatabase(TestDriver d)
{
    // The counter gives each setup its own source name, RADIUS1, RADIUS2 and so on, across all
    // tests in the process.
    static int serial = 0;
    driver = d;
    dsn = TestEnv::makeDsn(d, QStringLiteral("RADIUS%1").arg(++serial));
    SchemaInstaller installer;
    // On failure the ASSERT returns from this function, leaving the handles and the password reset
    // undone.
    ASSERT_TRUE(installer.installOnDataSource(dsn, QString(), QString()))
        << installer.errorText().toStdString();
    // Both handles get dataModule as their parent, so resetting it in tearDownDatabase is what
    // ends them.
    dataModule = std::make_unique<QObject>();
    Henv1 = new THenv(dataModule.get());
    Hdbc1 = new THdbc(dataModule.get());
    Hdbc1->SetDataSource(dsn);
    // An empty password is written so every test starts from the same registry value.
    setStoredPassword(QString());
    TEncryptionPasswordStore::DropPending();
}

void PasswordFixture::tearDownDatabase() { dataModule.reset(); }

void PasswordFixture::addGroupRow(int groupId, int attId, const QString& stored, int order)
{
    // ATTRequired is always 1; the stored text goes through SqlText::quote, while the numbers are
    // inserted as they are.
    exec(QStringLiteral("INSERT INTO ATTGRPDT (GroupID, ATTID, ATTValue, AttOrder, ATTRequired) "
                        "VALUES (%1, %2, %3, %4, 1)")
             .arg(groupId)
             .arg(attId)
             .arg(SqlText::quote(stored))
             .arg(order));
}

void PasswordFixture::addGroupNull(int groupId, int attId)
{
    // Inserts an SQL NULL at order 0, which allRows shows as "<null>".
    exec(QStringLiteral("INSERT INTO ATTGRPDT (GroupID, ATTID, ATTValue, AttOrder, ATTRequired) "
                        "VALUES (%1, %2, NULL, 0, 1)")
             .arg(groupId)
             .arg(attId));
}

void PasswordFixture::addUserRow(const QString& logon, int attId, const QString& stored, int order)
{
    exec(QStringLiteral("INSERT INTO ATTUSEDB (LOGONNAME, ATTID, ATTValue, AttOrder, ATTRequired) "
                        "VALUES (%1, %2, %3, %4, 1)")
             .arg(SqlText::quote(logon))
             .arg(attId)
             .arg(SqlText::quote(stored))
             .arg(order));
}

QString PasswordFixture::groupValue(int groupId, int attId, int order)
{
    return scalar(QStringLiteral("SELECT ATTValue FROM ATTGRPDT WHERE GroupID = %1 AND ATTID = %2 AND AttOrder = %3")
                      .arg(groupId)
                      .arg(attId)
                      .arg(order));
}

QString PasswordFixture::userValue(const QString& logon, int attId, int order)
{
    return scalar(QStringLiteral("SELECT ATTValue FROM ATTUSEDB WHERE LOGONNAME = %1 AND ATTID = %2 AND AttOrder = %3")
                      .arg(SqlText::quote(logon))
                      .arg(attId)
                      .arg(order));
}

QStringList PasswordFixture::allRows()
{
    // One text per table through plain ODBC; the separators cannot occur in test values.
    const QString concat = driver == TestDriver::SQLite ? QStringLiteral("group_concat(x, '~')")
                                                        : QStringLiteral("string_agg(x, '~')");
    // Each group row becomes "G|group|attribute|order|value", so group 3, attribute 2, order 0 and
    // value "abc" give "G|3|2|0|abc"; user rows start with "U|" and the logon name.
    const QString groups = scalar(
        QStringLiteral("SELECT %1 FROM (SELECT 'G|' || CAST(GroupID AS VARCHAR(10)) || '|' || "
                       "CAST(ATTID AS VARCHAR(10)) || '|' || CAST(AttOrder AS VARCHAR(10)) || '|' || "
                       "COALESCE(ATTValue, '<null>') AS x FROM ATTGRPDT ORDER BY GroupID, ATTID, AttOrder) t")
            .arg(concat));
    const QString users = scalar(
        QStringLiteral("SELECT %1 FROM (SELECT 'U|' || LOGONNAME || '|' || CAST(ATTID AS VARCHAR(10)) || '|' || "
                       "CAST(AttOrder AS VARCHAR(10)) || '|' || COALESCE(ATTValue, '<null>') AS x FROM ATTUSEDB "
                       "ORDER BY LOGONNAME, ATTID, AttOrder) t")
            .arg(concat));
    // SkipEmptyParts drops the empty piece that a table without rows yields, so an empty database
    // gives an empty list.
    QStringList rows = groups.split('~', Qt::SkipEmptyParts);
    rows += users.split('~', Qt::SkipEmptyParts);
    return rows;
}

// Refuses each UPDATE of an ATTUSEDB row whose old logon name is the given one, raising "row
// refused by the test"; other rows stay writable. The objects are named refuse_update, so this is
// called once per database.
void PasswordFixture::rejectUpdatesOf(const QString& logon)
{
    if (driver == TestDriver::SQLite) {
        exec(QStringLiteral("CREATE TRIGGER refuse_update BEFORE UPDATE ON ATTUSEDB WHEN OLD.LOGONNAME = %1 "
                            "BEGIN SELECT RAISE(ABORT, 'row refused by the test'); END")
                 .arg(SqlText::quote(logon)));
    } else {
        // A PostgreSQL trigger calls a function, so the plpgsql function that raises is created
        // first.
        exec(QStringLiteral("CREATE FUNCTION refuse_update() RETURNS trigger AS $$ BEGIN "
                            "RAISE EXCEPTION 'row refused by the test'; END $$ LANGUAGE plpgsql"));
        exec(QStringLiteral("CREATE TRIGGER refuse_update BEFORE UPDATE ON ATTUSEDB FOR EACH ROW "
                            "WHEN (OLD.LOGONNAME = %1) EXECUTE FUNCTION refuse_update()")
                 .arg(SqlText::quote(logon)));
    }
}

void PasswordFixture::setStoredPassword(const QString& password)
{
    TNewReg reg(ConfigFamily::AuthService);
    reg.WriteString(ConfigValues::EncryptionPassword.sectionName(), ConfigValues::EncryptionPassword.identName(),
                    password);
}

QString PasswordFixture::storedPassword()
{
    TNewReg reg(ConfigFamily::AuthService);
    // Reads the same EncryptionPassword section and name that setStoredPassword writes.
    return reg.ReadString(ConfigValues::EncryptionPassword);
}
