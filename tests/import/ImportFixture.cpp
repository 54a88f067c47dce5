/*
 * Writes test input files into the work directory, reads back the conversion log, and gives
 * ImportFixture one TImportDatabase at a time plus queries on ATTUSEDB and LOGONAME made through
 * the fixture's scalar and count helpers. Each call to database() destroys the earlier import
 * object before it makes a new one. TearDown drops the last import object before the seeded
 * database fixture runs its own teardown.
 */
#include "ImportFixture.h"

#include "SqlText.h"
#include "THdbc.h"

#include <QFile>

QString writeTestFile(const QString& name, const QByteArray& bytes)
{
    const QString path = TestEnv::workDir() + "/" + name;
    QFile f(path);
    // Truncate makes a name reused within one test hold only the new bytes, with nothing left over
    // from a longer earlier write.
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

QByteArray conversionLog()
{
    QFile f(qEnvironmentVariable("QRS_INSTANCE_DIR") + "/cvtlog.txt");
    // An absent file gives the text "(missing)", so a test that expects an empty log fails visibly
    // instead of matching an empty read.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

void ImportFixture::TearDown()
{
    // The import object goes first, while the base fixture's connection it was built on still
    // exists.
    db.reset();
    SeededDatabaseFixture::TearDown();
}

TImportDatabase& ImportFixture::database(const QString& encryptionPassword)
{
    // The old object is destroyed before the new one is constructed on the same connection.
    db.reset();
    TImportDatabase::Settings settings;
    settings.encryptionPassword = encryptionPassword;
    db = std::make_unique<TImportDatabase>(Hdbc1, Hdbc1, settings);
    return *db;
}

QStringList ImportFixture::rowsOf(const QString& user)
{
    // SQLite joins the rows with group_concat and the other driver with string_agg, both using '~'
    // as the separator.
    const QString agg = driver == TestDriver::SQLite ? QStringLiteral("group_concat(x, '~')")
                                                     : QStringLiteral("string_agg(x, '~')");
    const QString n = QStringLiteral("CAST(%1 AS VARCHAR(12))");
    // Each number is cast to text before being joined with ||; for example, ATTID 2, order 0,
    // required 1 and value x gives "2 0 1 x".
    const QString all = scalar(QStringLiteral("SELECT %1 FROM (SELECT %2 || ' ' || %3 || ' ' || %4 || ' ' || ATTValue AS x "
                                              "FROM ATTUSEDB WHERE LOGONNAME = %5 ORDER BY ATTID, AttOrder) t")
                                   .arg(agg, n.arg("ATTID"), n.arg("AttOrder"), n.arg("ATTRequired"), SqlText::quote(user)));
    // A user with no rows aggregates to nothing, and both an empty result and the text NULL are
    // read as that case, giving an empty list instead of one empty item.
    if (all.isEmpty() || all == QLatin1String("NULL")) return {};
    return all.split(QLatin1Char('~'));
}

QString ImportFixture::valueOf(const QString& user, int attId, int order)
{
    return scalar(QStringLiteral("SELECT ATTValue FROM ATTUSEDB WHERE LOGONNAME = %1 AND ATTID = %2 AND AttOrder = %3")
                      .arg(SqlText::quote(user))
                      .arg(attId)
                      .arg(order));
}

bool ImportFixture::userExists(const QString& user)
{
    // count receives the table and its WHERE clause as one string. Only exactly one row counts as
    // existing, so a duplicated name reads as false.
    return count(QStringLiteral("LOGONAME WHERE LOGONNAME = %1").arg(SqlText::quote(user))) == 1;
}
