/*
 * Holds the console's single ODBC environment and shared connection, and loads the data source
 * settings from the authentication service key. The constructor links the connection to the
 * environment and, when asked, runs loadSteps through DataModule3Create, which turns any thrown
 * failure into a message box and a false result. loadSteps points the shared connection at the
 * logon-name data source just long enough to ask its catalogue for a description column. It then
 * leaves the connection released and set for the RADIUS data source. Each Set method writes its
 * value to the ODBC section before keeping it in the field.
 */
#include "TRadOEDM.h"

#include "ConfigValues.h"
#include "Dialogs.h"
#include "ODBCError.h"
#include "ODBCInvalidHandle.h"
#include "ODBCOther.h"
#include "THstmt.h"
#include "TNewReg.h"
#include "TODBCError.h"

#include <memory>

namespace {
TRadOEDM* g_instance = nullptr;
const char* const kOdbcSection = "ODBC";
}  // namespace

TRadOEDM::TRadOEDM(QObject* owner, bool loadSettings) : QObject(owner)
{
    setObjectName(QStringLiteral("RadOEDM"));
    Henv1 = new THenv(this);
    Henv1->setObjectName(QStringLiteral("Henv1"));
    Hdbc1 = new THdbc(this);
    Hdbc1->setObjectName(QStringLiteral("Hdbc1"));
    Hdbc1->SetHenv(Henv1);
    // The design-time data source; loading the settings replaces it.
    Hdbc1->SetDataSource(QStringLiteral("RADIUSParadoxODBC"));
    // Only the first module created becomes instance(); any later one leaves it alone, and only
    // that first one clears it on destruction.
    if (!g_instance) g_instance = this;
    if (loadSettings) DataModule3Create();
}

TRadOEDM::~TRadOEDM()
{
    if (g_instance == this) g_instance = nullptr;
}

TRadOEDM* TRadOEDM::instance() { return g_instance; }

bool TRadOEDM::DataModule3Create()
{
    try {
        loadSteps();
        return true;
    } catch (const std::exception& e) {
        // The driver's diagnostic tells the administrator more than "ODBC Error".
        Henv1->Error()->ShowException(e);
        // Whatever step failed, the shared connection is left for the RADIUS
        // data source, never on the logon names' one.
        try {
            // A second failure while releasing is swallowed, so the RADIUS settings below are
            // still put back.
            Hdbc1->Release();
        } catch (const std::exception&) {
        }
        // If the failure came before the credentials were read, these are still the earlier
        // values, empty for a fresh module.
        Hdbc1->SetUserName(DSUserName);
        Hdbc1->SetPassword(DSPassword);
        Hdbc1->SetDataSource(RADIUSDS);
    }
    return false;
}

void TRadOEDM::loadSteps()
{
    auto reg = std::make_unique<TNewReg>(ConfigFamily::AuthService);
    std::unique_ptr<THstmt> stmt(new THstmt(nullptr));
    stmt->SetOwnerName(QStringLiteral("RadOEDM"));

    NameDS = reg->ReadString(ConfigValues::NameDS);
    NameTable = reg->ReadString(ConfigValues::NameTable);
    NameCol = reg->ReadString(ConfigValues::NameCol);
    RADIUSDS = reg->ReadString(ConfigValues::RADIUSDS);

    // Released first, so that the Connect below uses the credentials and data source set in
    // between.
    Hdbc1->Release();
    DSUserName = reg->ReadString(ConfigValues::RADIUSDSUserName);
    DSPassword = reg->ReadString(ConfigValues::RADIUSDSPassword);
    Hdbc1->SetUserName(DSUserName);
    Hdbc1->SetPassword(DSPassword);

    // The logon-name data source is opened with the same RADIUS user name and password.
    Hdbc1->SetDataSource(NameDS);
    stmt->SetHdbc(Hdbc1);
    Hdbc1->Connect();

    // The catalogue tells whether the logon-name table has a description column.
    NameDescCol.clear();
    const QByteArray table = NameTable.toUtf8();
    // Catalog, schema and column pattern are left null, so every column of the named table is
    // listed; column 4 of the result is COLUMN_NAME.
    const SQLRETURN rc = SQLColumns(stmt->Handle(), nullptr, 0, nullptr, 0,
                                    (SQLCHAR*)table.constData(), SQLSMALLINT(table.size()),
                                    nullptr, 0);
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
        while (stmt->FetchNext()) {
            const QString column = stmt->ColString(4);
            // Case is ignored for the match but the column's own spelling is kept, e.g.
            // "NameDescription" gives ", NameDescription".
            if (column.toUpper() == QLatin1String("NAMEDESCRIPTION")) {
                NameDescCol = QStringLiteral(", ") + column;
                break;
            }
        }
    } else {
        // A refused catalogue call is passed with its statement to the environment's Error, which
        // reads the driver's diagnostic.
        Henv1->Error()->Check(stmt.get(), rc);
    }
    // The statement is freed before the connection it was made on is released.
    stmt.reset();

    Hdbc1->Release();
    Hdbc1->SetUserName(DSUserName);
    Hdbc1->SetPassword(DSPassword);
    Hdbc1->SetDataSource(RADIUSDS);
}

void TRadOEDM::setOdbcValue(const char* ident, QString TRadOEDM::*field, const QString& value)
{
    TNewReg reg(ConfigFamily::AuthService);
    reg.WriteString(QString::fromLatin1(kOdbcSection), QString::fromLatin1(ident), value);
    // field is a pointer to member, so one helper serves every setter, e.g. SetNameCol keeps v in
    // NameCol.
    this->*field = value;
}

void TRadOEDM::SetNameDS(const QString& v) { setOdbcValue("NameDS", &TRadOEDM::NameDS, v); }
void TRadOEDM::SetNameTable(const QString& v) { setOdbcValue("NameTable", &TRadOEDM::NameTable, v); }
void TRadOEDM::SetNameCol(const QString& v) { setOdbcValue("NameCol", &TRadOEDM::NameCol, v); }
void TRadOEDM::SetRADIUSDS(const QString& v) { setOdbcValue("RADIUSDS", &TRadOEDM::RADIUSDS, v); }
// The key and the field differ here: the RADIUSDSUserName key is kept in DSUserName, as
// RADIUSDSPassword is in DSPassword.
void TRadOEDM::SetRADIUSDSUserName(const QString& v)
{
    setOdbcValue("RADIUSDSUserName", &TRadOEDM::DSUserName, v);
}
void TRadOEDM::SetRADIUSDSPassword(const QString& v)
{
    setOdbcValue("RADIUSDSPassword", &TRadOEDM::DSPassword, v);
}
