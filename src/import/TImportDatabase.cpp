/*
 * Does a user import's database work through THstmt statements. Each is created and prepared on
 * its first execution, bound once to buffers inside its Statement, and made again when its handle
 * is no longer active. Callers fill the buffers and call execute, or run for look-ups that read
 * one row. fail turns every failure into ERadiusError. Inside a batch, a failure sets m_broken
 * unless Savepoints mode undid just that statement. Attribute and value look-ups are cached,
 * misses included.
 */
#include "TImportDatabase.h"

#include "ERadiusError.h"
#include "RadiusSchema.h"
#include "SqlText.h"
#include "TDbcTransaction.h"
#include "THdbc.h"
#include "THstmt.h"
#include "TODBCError.h"

#include <sqlext.h>

#include <cstring>
#include <functional>

namespace S = RadiusSchema;

namespace {
const QString kOwner = QStringLiteral("ConvertFrm");
const char kRowInsert[] = "INSERT INTO ATTUSEDB (LOGONNAME, ATTID, ATTValue, AttOrder, ATTRequired) VALUES (?, ?, ?, ?, ?)";
const char kSavepoint[] = "SAVEPOINT qrs_import_item";
const char kRelease[] = "RELEASE SAVEPOINT qrs_import_item";
const char kRollbackTo[] = "ROLLBACK TO SAVEPOINT qrs_import_item";
// One byte more than the longest stored text, for the NUL that putText writes after it.
constexpr int TextBytes = TImportDatabase::MaxStoredLength + 1;
// Longest password (UTF-8 bytes) whose stored form fits ATTValue.
constexpr int MaxPasswordBytes = TImportDatabase::MaxStoredLength / 16 * 8;

// UTF-8 takes at most three bytes per UTF-16 unit: most texts need no count.
bool fits(const QString& text)
{
    // 85 UTF-16 units pass without encoding (85 * 3 = 255). A text of 100 units is encoded and
    // passes only if it is at most 255 UTF-8 bytes.
    return text.size() * 3 <= TImportDatabase::MaxStoredLength ||
           text.toUtf8().size() <= TImportDatabase::MaxStoredLength;
}

// A NUL cannot be stored in a text column and would end the bound text early.
void putText(char* buffer, const QString& text)
{
    QByteArray b = text.toUtf8();
    b.replace('\0', QByteArray());
    // Every caller checks fits first, so stored text is never cut here. The bound keeps the copy
    // inside the TextBytes buffer.
    const int n = std::min(int(b.size()), TImportDatabase::MaxStoredLength);
    std::memcpy(buffer, b.constData(), size_t(n));
    buffer[n] = '\0';
}
}  // namespace

// Each Statement is held by unique_ptr and never moves, so the parameter buffers it contains stay
// at the addresses bound to the driver.
struct TImportDatabase::Statement {
    THdbc* hdbc = nullptr;
    QString sql;
    std::unique_ptr<THstmt> st;
    bool prepared = false;
    // Which parameter uses which text or number slot is fixed by each statement's bind function.
    char text[2][TextBytes] = {};
    SQLINTEGER number[3] = {};
    SQLUSMALLINT vendor = 0;
    // Called after every Prepare, because a newly made handle needs its parameters bound again.
    std::function<void(Statement&)> bind;
};

TImportDatabase::TImportDatabase(THdbc* radius, THdbc* logonNames, const Settings& settings)
    : m_radius(radius), m_logonNames(logonNames), m_settings(settings), m_storedForm(settings.encryptionPassword)
{
    const auto text = [](Statement& s, SQLUSMALLINT n, int i) {
        // The column size is MaxStoredLength; the buffer is one byte longer for the terminating
        // NUL.
        s.st->BindParam(n, SQL_C_CHAR, s.text[i], SQL_VARCHAR, MaxStoredLength, 0);
    };
    const auto number = [](Statement& s, SQLUSMALLINT n, int i) {
        s.st->BindParam(n, SQL_C_SLONG, &s.number[i], SQL_INTEGER, 0, 0);
    };
    m_logonInsert = std::make_unique<Statement>();
    // Table and column names cannot be bound as parameters, so the configured ones go through
    // SqlText::identifier.
    prepare(*m_logonInsert, m_logonNames,
            QStringLiteral("INSERT INTO ") + SqlText::identifier(settings.nameTable) + QStringLiteral(" (") +
                SqlText::identifier(settings.nameCol) + QStringLiteral(") VALUES (?)"));
    m_logonInsert->bind = [text](Statement& s) { text(s, 1, 0); };

    m_rowInsert = std::make_unique<Statement>();
    prepare(*m_rowInsert, m_radius, QLatin1String(kRowInsert));
    // In kRowInsert's order: LOGONNAME text[0], ATTID number[0], ATTValue text[1], AttOrder
    // number[1], ATTRequired number[2].
    m_rowInsert->bind = [text, number](Statement& s) {
        text(s, 1, 0);
        number(s, 2, 0);
        text(s, 3, 1);
        number(s, 4, 1);
        number(s, 5, 2);
    };

    m_attributeLookup = std::make_unique<Statement>();
    prepare(*m_attributeLookup, m_radius, QLatin1String(S::AttributeLookup));
    m_attributeLookup->bind = [text](Statement& s) {
        s.st->BindParam(1, SQL_C_USHORT, &s.vendor, SQL_SMALLINT, 0, 0);
        text(s, 2, 0);
    };
    m_nameMap = std::make_unique<Statement>();
    prepare(*m_nameMap, m_radius, QLatin1String(S::NameMap));
    m_nameMap->bind = [text](Statement& s) { text(s, 1, 0); };
    m_valueLookup = std::make_unique<Statement>();
    prepare(*m_valueLookup, m_radius, QLatin1String(S::ValueByName));
    m_valueLookup->bind = [text](Statement& s) { text(s, 1, 0); };

    m_savepoint = std::make_unique<Statement>();
    prepare(*m_savepoint, m_radius, QLatin1String(kSavepoint));
    m_release = std::make_unique<Statement>();
    prepare(*m_release, m_radius, QLatin1String(kRelease));
    m_rollbackTo = std::make_unique<Statement>();
    prepare(*m_rollbackTo, m_radius, QLatin1String(kRollbackTo));
}

TImportDatabase::~TImportDatabase()
{
    m_batch.reset();  // rolls back what was not committed
}

void TImportDatabase::prepare(Statement& s, THdbc* hdbc, const QString& sql)
{
    // Only records the connection and text; no database work happens until the first execute, so
    // construction needs no connection.
    s.hdbc = hdbc;
    s.sql = sql;
}

[[noreturn]] void TImportDatabase::fail(THdbc* hdbc, const std::exception& e)
{
    // An ERadiusError passes through unchanged. Any other exception becomes DatabaseFailure, with
    // the connection's diagnostic when GetErrorFor finds one, else e.what().
    if (auto* r = dynamic_cast<const ERadiusError*>(&e)) throw *r;
    TODBCError* err = hdbc ? hdbc->Error() : nullptr;
    throw ERadiusError(err && err->GetErrorFor(e) ? err->ErrorMsg : QString::fromStdString(e.what()),
                       ERadiusError::DatabaseFailure);
}

void TImportDatabase::execute(Statement& s)
{
    try {
        // A connection released (a refused rollback) takes its statements along.
        if (!s.st || !s.st->Active()) {
            s.st = std::make_unique<THstmt>(nullptr);
            s.st->SetHdbc(s.hdbc);
            s.st->SetOwnerName(kOwner);
            s.prepared = false;
        }
        if (!s.prepared) {
            s.st->SetSQL(s.sql);
            s.st->Prepare();
            if (s.bind) s.bind(s);
            s.prepared = true;
        }
    } catch (const std::exception& e) {
        // A failure before execution breaks the batch even in Savepoints mode, since no savepoint
        // has been set yet.
        if (m_batch) m_broken = true;
        fail(s.hdbc, e);
    }
    // The three savepoint statements are excluded, or guarding them would recurse without end.
    const bool guarded = m_batch && m_careful && &s != m_savepoint.get() && &s != m_release.get() &&
                         &s != m_rollbackTo.get();
    if (guarded) execute(*m_savepoint);
    try {
        s.st->Execute();
    } catch (const std::exception& e) {
        if (!guarded) {
            if (m_batch) m_broken = true;
            fail(s.hdbc, e);
        }
        // The diagnostic is read before the savepoint statements replace it.
        try {
            // Raised and caught at once to build the error from the failed statement. The later
            // throw re-raises that error, even when the savepoint statements fail as well.
            fail(s.hdbc, e);
        } catch (const ERadiusError&) {
            try {
                // Undoes only this statement and drops its savepoint. m_broken stays false, so the
                // batch keeps the other lines' rows and can continue.
                execute(*m_rollbackTo);
                execute(*m_release);
            } catch (const ERadiusError&) {
                // The driver ended the transaction itself (its savepoint with it).
                m_savepointsHold = false;
            }
            throw;
        }
    }
    if (guarded) execute(*m_release);
}

bool TImportDatabase::run(Statement& s)
{
    execute(s);
    try {
        // Only the first row is read. SQL_CLOSE closes the cursor but keeps the statement prepared
        // and bound for the next run.
        const bool found = s.st->FetchNext();
        SQLFreeStmt(s.st->Handle(), SQL_CLOSE);
        return found;
    } catch (const std::exception& e) {
        if (m_batch) m_broken = true;
        fail(s.hdbc, e);
    }
}

void TImportDatabase::Connect()
{
    for (THdbc* hdbc : {m_radius, m_logonNames}) {
        try {
            hdbc->Connect();
        } catch (const std::exception& e) {
            fail(hdbc, e);
        }
    }
}

void TImportDatabase::InsertLogonName(const QString& name)
{
    if (!fits(name))
        throw ERadiusError(
            QStringLiteral("The logon name is too long: at most %1 characters can be stored.").arg(MaxStoredLength));
    // The statement's buffer is filled in place; its binding reads it at execute.
    putText(m_logonInsert->text[0], name);
    execute(*m_logonInsert);
}

void TImportDatabase::InsertImportRow(const QString& user, int attId, int order, int required, const QString& value)
{
    QString stored = value;
    if (S::isEncryptedAttribute(attId) && m_storedForm.HasPassword()) {
        // MaxPasswordBytes is 255 / 16 * 8 = 120. The encrypted form is still checked against the
        // column below.
        if (value.toUtf8().size() > MaxPasswordBytes)
            throw ERadiusError(
                QStringLiteral("The password is too long: at most %1 characters can be stored.").arg(MaxPasswordBytes));
        stored = m_storedForm.Encrypt(value);
    }
    if (!fits(user))
        throw ERadiusError(
            QStringLiteral("The logon name is too long: at most %1 characters can be stored.").arg(MaxStoredLength));
    if (!fits(stored))
        throw ERadiusError(QStringLiteral("The value is too long: at most %1 characters can be stored.").arg(MaxStoredLength));
    Statement& s = *m_rowInsert;
    putText(s.text[0], user);
    putText(s.text[1], stored);
    // The numbers are bound by address, so assigning them before execute is all that is needed.
    s.number[0] = attId;
    s.number[1] = order;
    s.number[2] = required;
    execute(s);
}

std::optional<TImportDatabase::Attribute> TImportDatabase::findAttribute(const QString& name)
{
    if (!fits(name)) return std::nullopt;
    Statement& s = *m_attributeLookup;
    s.vendor = S::StandardVendor;
    putText(s.text[0], name);
    if (!run(s)) return std::nullopt;
    Attribute a{s.st->ColString(1).toInt(), s.st->ColString(2)};
    return a;
}

std::optional<QString> TImportDatabase::mappedName(const QString& name)
{
    if (!fits(name)) return std::nullopt;
    putText(m_nameMap->text[0], name);
    if (!run(*m_nameMap)) return std::nullopt;
    return m_nameMap->st->ColString(1);
}

TImportDatabase::Attribute TImportDatabase::LookupAttribute(const QString& name)
{
    auto known = m_attributes.constFind(name);
    if (known == m_attributes.constEnd()) {
        std::optional<Attribute> found = findAttribute(name);
        if (!found) {
            // The mapped name is looked up once; a mapping is not followed further.
            if (const std::optional<QString> newName = mappedName(name)) found = findAttribute(*newName);
        }
        // Cached under the name as written, a miss too, so an unknown name is queried once and
        // raises from the cache after that.
        known = m_attributes.insert(name, found);
    }
    if (!*known)
        throw ERadiusError(QStringLiteral("UNIX file contained bad Attribute Name."), ERadiusError::UnknownAttribute);
    return **known;
}

QString TImportDatabase::ValueByName(const QString& text)
{
    auto known = m_values.constFind(text);
    if (known != m_values.constEnd()) return *known;
    // The fallback also applies to a text too long to look up, and it is cached like a found
    // value.
    QString value = QStringLiteral("1");
    if (fits(text)) {
        putText(m_valueLookup->text[0], text);
        if (run(*m_valueLookup)) value = m_valueLookup->st->ColString(1);
    }
    m_values.insert(text, value);
    return value;
}

void TImportDatabase::BeginBatch(Batch mode)
{
    m_broken = false;
    // Recorded even when no transaction starts; it has effect only while m_batch exists.
    m_careful = mode == Batch::Savepoints;
    // Separate connections or Statements mode: no transaction is begun, and m_batch stays empty.
    if (!CanBatch() || mode == Batch::Statements) return;
    try {
        m_batch = std::make_unique<TDbcTransaction>(m_radius, kOwner);
    } catch (const std::exception& e) {
        fail(m_radius, e);
    }
}

void TImportDatabase::CommitBatch()
{
    if (!m_batch) return;
    try {
        m_batch->Commit();
    } catch (const std::exception& e) {
        // The transaction stays open and m_batch is kept, so RollbackBatch can still end it; the
        // reset below runs only after a commit.
        m_broken = true;
        fail(m_radius, e);
    }
    m_batch.reset();
}

void TImportDatabase::RollbackBatch()
{
    // A refused rollback releases the connection; execute then makes new handles for statements
    // whose handle is no longer active.
    if (m_batch) m_batch->Rollback();
    m_batch.reset();
    m_broken = false;
}
